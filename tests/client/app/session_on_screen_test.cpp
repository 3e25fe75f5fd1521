// The session on screen: a stand-in server says exactly what the client receives, and the
// window's controls, the desktop lyrics line, the balloons, the panel and the cover follow.

#include "client/app/window_fixture.h"
#include "protocol/messages.h"
#include "support/gate.h"
#include "support/local_http_server.h"
#include "support/stand_in_server.h"

namespace quilla::client::testing {
namespace {

namespace p = quilla::protocol;
using quilla::testing::LocalHttpServer;
using quilla::testing::StandInServer;

// Answers for pictures; "/slow/..." waits until released (or a minute); "/missing.png" is
// not found, though its answer carries a picture.
class PictureService {
 public:
  // Each route is registered before Start so that no request can arrive at a path that has no
  // handler yet.
  PictureService() {
    http_.server().Get("/red.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(PngOf(Qt::red), "image/png");
    });
    http_.server().Get("/blue.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(PngOf(Qt::blue), "image/png");
    });
    // Blocks the server's handler thread on the gate until Release opens it. After one minute it
    // answers anyway, so a test that never releases the gate still ends.
    http_.server().Get("/slow/red.png", [this](const httplib::Request&, httplib::Response& res) {
      slow_.Wait(std::chrono::minutes(1));
      res.set_content(PngOf(Qt::red), "image/png");
    });
    // Sends a real PNG body with a 404 status. A client that drew the body would show green, so an
    // empty cover proves the client goes by the status.
    http_.server().Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(PngOf(Qt::green), "image/png");
    });
    http_.Start();
  }
  // Opens the gate before stopping the server, so that a handler still waiting in the slow route
  // can return instead of holding Stop up.
  ~PictureService() {
    Release();
    http_.Stop();
  }
  void Release() { slow_.Open(); }
  std::string Url(const std::string& path) const { return http_.Url(path); }
  // True as soon as the request has come in, even while its handler is still waiting on the gate.
  // Handled counts only the entries in the server's request log whose path matches exactly, and
  // the slow path shows up there only once it has been answered.
  bool Arrived(const std::string& path) const { return !http_.ArrivalsAt(path).empty(); }
  std::size_t Handled(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : http_.Requests()) n += r.path == path ? 1 : 0;
    return n;
  }

 private:
  quilla::testing::Gate slow_;
  LocalHttpServer http_;  // last: stopped first, while the gate lives
};

// Drives a real MainWindow against a StandInServer on a local port. Each test connects through the
// window's own controls and then broadcasts protocol messages for the window to act on.
class SessionOnScreenTest : public WindowFixture {
 protected:
  // Connects the window to the stand-in server with the button.
  void Connect() {
    // The address and port are typed into the boxes as a user would, so the connect path under
    // test is the button's path.
    c().ip_box->setText(QStringLiteral("127.0.0.1"));
    c().port_box->setText(QString::number(server_.port()));
    c().connect_button->click();
    // Waits for both signs: the button text shows the window's side of the connection, and the
    // server's join message shows that the handshake went out.
    ASSERT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "已连接"; }));
    ASSERT_TRUE(server_.WaitForMessages(p::Command::kUserJoin));
  }
  // Each string is one protocol message built by the p::Build helpers. They go to every connected
  // client in the order given, which later checks rely on.
  void Send(std::vector<std::string> blocks) { server_.Broadcast(blocks); }
  // Flattens the queue model into "title/requester" strings, for example "A/Bob", so a whole list
  // and its order can be compared at once.
  QStringList QueueRows() const {
    QStringList rows;
    const QStandardItemModel* model = window_->controls().queue_model;
    for (int r = 0; r < model->rowCount(); ++r) {
      rows << model->item(r, 0)->text() + "/" + model->item(r, 1)->text();
    }
    return rows;
  }
  // True only when all three controls agree with `enabled`. One control left over in the other
  // state makes it false.
  bool RequestControlsEnabled(bool enabled) {
    return c().result_list->isEnabled() == enabled && c().history_list->isEnabled() == enabled &&
           c().search_box->isEnabled() == enabled;
  }

  StandInServer server_;
};

TEST_F(SessionOnScreenTest, ConnectingEnablesTheRequestControlsAndPutsThePanelAway) {
  Open();
  c().nickname_box->setText(QStringLiteral("Ann"));
  Connect();
  EXPECT_FALSE(c().connect_button->isEnabled());
  EXPECT_EQ(c().status_line->text(), QStringLiteral("连接服务端成功！"));
  EXPECT_EQ(c().connection_status->text(), QStringLiteral("Quilla客户端 V3.7"));
  EXPECT_TRUE(RequestControlsEnabled(true));
  EXPECT_FALSE(c().load_more->isEnabled());  // waits for a full page of results
  EXPECT_TRUE(c().voice_send->isEnabled());
  // Either the panel is still sliding away or it has already reached x = 580. The next line then
  // waits for it to arrive.
  EXPECT_TRUE(window().panel().sliding() || c().panel->x() == 580);
  EXPECT_TRUE(PanelAt(580));
  // The join is the last message the server has received, and its first field carries the nickname
  // typed before connecting.
  const auto joins = server_.Received();
  EXPECT_EQ(p::FieldsUtf8(joins.back()).at(0), "Ann");
}

TEST_F(SessionOnScreenTest, AutoConnectJoinsAtStartWithoutAPress) {
  ProfileSettings profile;
  profile.ip = "127.0.0.1";
  profile.port = std::to_string(server_.port());
  profile.nickname = "Auto";
  profile.auto_connect = true;
  // The profile has to be on disk before Open, because the window reads it and connects during
  // start-up, without a button press.
  ASSERT_TRUE(ClientSettings(dir()).SaveProfile(profile));
  Open();
  // The start-up connect does not say "连接中...".
  EXPECT_EQ(c().connection_status->text(), QStringLiteral("Quilla客户端 V3.7"));
  // The connect button is already disabled while the start-up connect is under way, before the
  // connection is confirmed.
  EXPECT_FALSE(c().connect_button->isEnabled());
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "已连接"; }));
  ASSERT_TRUE(server_.WaitForMessages(p::Command::kUserJoin));
  EXPECT_EQ(p::FieldsUtf8(server_.Received().back()).at(0), "Auto");
  EXPECT_TRUE(c().auto_connect_box->isChecked());
}

TEST_F(SessionOnScreenTest, EveryServerMessageReachesItsControl) {
  MainWindow& w = Open();
  c().nickname_box->setText(QStringLiteral("Ann"));
  Connect();

  // The first-state caption has no space before the parenthesis, "Intro-Band(Bob)". A playing
  // song's caption does have one, "B-Singer (Cy)".
  Send({p::BuildFirstState("Bob", "Intro-Band", "")});
  EXPECT_TRUE(ProcessEventsUntil([&] { return c().song_caption->text() == "Intro-Band(Bob)"; }));

  // Queue entries and a song-added message both append rows, so four messages give four rows in
  // arrival order.
  Send({p::BuildQueueEntry("A", "Bob"), p::BuildQueueEntry("B", "Cy"),
        p::BuildQueueEntry("C", "Bob"), p::BuildSongAdded("D", "Di")});
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return QueueRows() == QStringList{"A/Bob", "B/Cy", "C/Bob", "D/Di"};
  }));

  // The song "B" starts: the lyrics line (window and desktop), the caption, and only the
  // matching row leaves the list.
  Send({p::BuildSongPlaying("Cy", "B", "Singer", "")});
  // Only the row whose title matches the playing song is removed. The rows around it keep their
  // order.
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return QueueRows() == QStringList{"A/Bob", "C/Bob", "D/Di"};
  }));
  EXPECT_EQ(c().song_caption->text(), QStringLiteral("B-Singer (Cy)"));
  EXPECT_EQ(c().lyrics_line->text(), QStringLiteral("B-Singer"));
  EXPECT_EQ(w.lyrics().text(), QStringLiteral("B-Singer"));
  EXPECT_FALSE(w.tray().balloon_shown());  // "是否弹窗" is not ticked

  Send({p::BuildSongProgress("200.75"), p::BuildSongTime("01:10 | 03:00"),
        p::BuildLyricsLine("第一句歌词\r\n")});  // a line comes with its line break
  EXPECT_TRUE(ProcessEventsUntil([&] { return w.lyrics().text() == "第一句歌词"; }));
  // The progress value "200.75" becomes a bar 200 pixels wide, with the fraction dropped, at a
  // fixed height of 3.
  EXPECT_EQ(c().progress_bar->width(), 200);
  EXPECT_EQ(c().progress_bar->height(), 3);
  EXPECT_EQ(c().time_text->text(), QStringLiteral("01:10 | 03:00"));
  EXPECT_EQ(c().lyrics_line->text(), QStringLiteral("第一句歌词"));

  // Each skip message toggles the button's visibility. The allow and forbid messages also write
  // the status line, while the plain shown or hidden messages do not.
  Send({p::BuildSkipAllowed()});
  EXPECT_TRUE(ProcessEventsUntil([&] { return c().skip_button->isVisible(); }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你可以切歌了！"));
  Send({p::BuildSkipButtonShown(false)});
  EXPECT_TRUE(ProcessEventsUntil([&] { return !c().skip_button->isVisible(); }));
  Send({p::BuildSkipButtonShown(true)});
  EXPECT_TRUE(ProcessEventsUntil([&] { return c().skip_button->isVisible(); }));
  Send({p::BuildSkipForbidden()});
  EXPECT_TRUE(ProcessEventsUntil([&] { return !c().skip_button->isVisible(); }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你的切歌功能被禁止了"));

  Send({p::BuildRequestsForbidden()});
  EXPECT_TRUE(ProcessEventsUntil([&] { return RequestControlsEnabled(false); }));
  // load_more is disabled together with the request controls and is enabled again on allow. This
  // differs from the connect case, where it waits for a full page of results.
  EXPECT_FALSE(c().load_more->isEnabled());
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你已经被禁止点歌了！"));
  Send({p::BuildRequestsAllowed()});
  EXPECT_TRUE(ProcessEventsUntil([&] { return RequestControlsEnabled(true); }));
  EXPECT_TRUE(c().load_more->isEnabled());
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你已经可以正常点歌了！"));

  Send({p::BuildSkipNotice("Bob"), p::BuildRequestInterval("15")});
  // Both messages arrive in one broadcast, so once the interval has been applied the notice before
  // it has been handled too. The status line still shows the notice, so the interval message
  // leaves it alone.
  EXPECT_TRUE(ProcessEventsUntil([&] { return w.link().state().request_interval_s == 15; }));
  EXPECT_EQ(c().status_line->text().toStdString(), p::SkipNoticeText("Bob"));

  // Balloons only while "是否弹窗" is ticked.
  Send({p::BuildQueueLow()});
  // The "sync" time is a marker. Messages are handled in order, so once it shows, the queue-low
  // message before it has been handled, and any balloon it could raise would already be up.
  Send({p::BuildSongTime("sync")});
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().time_text->text() == "sync"; }));
  EXPECT_FALSE(w.tray().balloon_shown());
  c().popup_box->click();
  // The radio song "C" raises the balloon now that the box is ticked, and it also takes its row
  // out of the queue.
  Send({p::BuildRadioSong("C", "Radio", "")});
  ASSERT_TRUE(ProcessEventsUntil([&] { return w.tray().balloon_shown(); }));
  EXPECT_EQ(w.tray().balloon_title(), QStringLiteral("播放歌曲通知！"));
  EXPECT_EQ(w.tray().balloon_text(), QStringLiteral("当前播放的歌曲来自系统随机点播的C"));
  EXPECT_EQ(QueueRows(), (QStringList{"A/Bob", "D/Di"}));
}

TEST_F(SessionOnScreenTest, ALostConnectionResetsThePanelAndTheQueue) {
  Open();
  Connect();
  Send({p::BuildQueueEntry("A", "Bob"), p::BuildSongPlaying("Bob", "Now", "Singer", ""),
        p::BuildSkipAllowed()});
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return c().skip_button->isVisible() && QueueRows().size() == 1; }));
  ASSERT_TRUE(PanelAt(580));

  // Stopping the server is what makes the window see the connection drop.
  server_.Stop();
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().connection_status->text() == "已断开连接！"; }));
  EXPECT_EQ(c().connect_button->text(), QStringLiteral("重新连接"));
  EXPECT_TRUE(c().connect_button->isEnabled());
  EXPECT_EQ(c().queue_model->rowCount(), 0);
  EXPECT_TRUE(RequestControlsEnabled(false));
  EXPECT_FALSE(c().load_more->isEnabled());
  // The panel is put back at x = 396 at once instead of sliding. The queue is emptied and the
  // request controls are disabled.
  EXPECT_EQ(c().panel->x(), 396);  // at once, no slide
  EXPECT_FALSE(window().panel().sliding());
  EXPECT_EQ(c().welcome_line->text(), QStringLiteral("欢迎使用本软件！"));
  // What was playing and the skip permission stay.
  EXPECT_EQ(c().song_caption->text(), QStringLiteral("Now-Singer (Bob)"));
  EXPECT_TRUE(c().skip_button->isVisible());
}

// Covers are fetched off the UI thread. A result is used only if it belongs to the latest song,
// and a failed fetch leaves no picture.
TEST_F(SessionOnScreenTest, TheCoverComesFromAWorkerAndALateOneIsDropped) {
  PictureService pictures;
  MainWindow& w = Open();
  Connect();
  Send({p::BuildSongPlaying("Bob", "One", "S", pictures.Url("/slow/red.png"))});
  // Waits until the request has reached the server, so the fetch is known to be in flight while
  // the handler holds it.
  ASSERT_TRUE(ProcessEventsUntil([&] { return pictures.Arrived("/slow/red.png"); }));
  // While that picture is on its way, the window follows the server as usual.
  Send({p::BuildSongProgress("120")});
  // The progress message is applied while the cover fetch is still blocked, so the window's event
  // handling is not waiting on the fetch.
  EXPECT_TRUE(ProcessEventsUntil([&] { return c().progress_bar->width() == 120; }));
  EXPECT_TRUE(c().cover->picture().isNull());

  // The next song's cover arrives first; the old one, answered later, is dropped.
  Send({p::BuildSongPlaying("Bob", "Two", "S", pictures.Url("/blue.png"))});
  ASSERT_TRUE(ProcessEventsUntil([&] { return !c().cover->picture().isNull(); }));
  EXPECT_EQ(Middle(c().cover->picture()), QColor(Qt::blue));
  // Lets the stale red answer go out only after the blue cover is already shown.
  pictures.Release();
  ASSERT_TRUE(ProcessEventsUntil([&] { return pictures.Handled("/slow/red.png") == 1; }));
  // Once no fetcher is running, one more processEvents delivers any result still queued to the
  // window. Blue surviving that shows the late red result was dropped.
  ASSERT_TRUE(ProcessEventsUntil([&] { return qt::PictureFetcher::running() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Middle(c().cover->picture()), QColor(Qt::blue));

  // A cover that cannot be fetched leaves an empty picture, once the fetch has failed.
  Send({p::BuildSongPlaying("Bob", "Three", "S", pictures.Url("/missing.png"))});
  // The 404 answer carries a green picture, yet the cover ends up empty. The blue cover of the
  // previous song was cleared too.
  ASSERT_TRUE(ProcessEventsUntil([&] { return pictures.Handled("/missing.png") == 1; }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return qt::PictureFetcher::running() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(c().song_caption->text(), QStringLiteral("Three-S (Bob)"));
  EXPECT_TRUE(c().cover->picture().isNull());
  (void)w;
}

TEST_F(SessionOnScreenTest, ClosingNeverWaitsForACover) {
  PictureService pictures;
  Open();
  Connect();
  Send({p::BuildSongPlaying("Bob", "One", "S", pictures.Url("/slow/red.png"))});
  ASSERT_TRUE(ProcessEventsUntil([&] { return pictures.Arrived("/slow/red.png"); }));
  // The time is measured across both the window's close and the fixture's teardown.
  const auto started = std::chrono::steady_clock::now();
  window().close();
  Close();
  // The fetch would end by its own time limit after 10 s; the window is gone long before.
  EXPECT_LT(std::chrono::steady_clock::now() - started, qt::PictureFetcher::kTimeout / 4);
  // The cancelled fetch ends by itself, unanswered.
  EXPECT_TRUE(qt::PictureFetcher::WaitForFetches(qt::PictureFetcher::kTimeout / 2));
  EXPECT_EQ(pictures.Handled("/slow/red.png"), 0u);
}

}  // namespace
}  // namespace quilla::client::testing
