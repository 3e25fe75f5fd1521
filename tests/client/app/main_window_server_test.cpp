// The main window against the real quilla_server, headless on loopback: a listener
// connects from the window and follows what a protocol peer requests and the operator
// does.

#include "client/app/list_views.h"
#include "client/app/window_fixture.h"
#include "client/ui/balloon_popup.h"
#include "protocol/messages.h"
#include "settings/ini_file.h"
#include "settings/list_view_dump.h"
#include "support/headless_server.h"
#include "support/hostile_texts.h"
#include "support/label_rendering.h"
#include "support/protocol_peer.h"
#include "support/song_host.h"

namespace quilla::client::testing {
namespace {

using namespace std::chrono_literals;
using quilla::testing::ProtocolPeer;

class MainWindowServerTest : public WindowFixture {
 protected:
  // SetUp fails the test with the server's transcript when the process does not start, so every
  // test body can count on a listening port.
  void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.Transcript(); }
  // Closing the window here happens while server_, web_ and bob_ still exist, since fixture
  // members are destroyed only after TearDown returns.
  void TearDown() override { Close(); }

  // Opens the window as "Ann" and connects with the button; waits for the join state.
  void OpenAndConnect() {
    Open();
    ASSERT_NO_FATAL_FAILURE(ConnectFromPanel("Ann", server_.port()));
    // The join is confirmed from the server's own printed line, not from the window's state, so
    // the server really has Ann as a listener.
    ASSERT_TRUE(server_.WaitForLine("Ann登陆点歌", 5s));
  }

  // Bob joins through the raw protocol peer rather than a second window, so his requests reach the
  // server like any other listener's.
  void ConnectPeer() {
    ASSERT_TRUE(bob_.Connect(server_.port()));
    ASSERT_TRUE(bob_.Join("Bob"));
  }
  // Every request names Bob as requester and "Singer" as singer, with the song host's song URL and
  // red cover; lyrics pass through as given, empty by default.
  void Request(const std::string& title, const std::string& lyrics = "") {
    ASSERT_TRUE(bob_.Send(protocol::BuildRequestSong(
        {"Bob", title, "Singer", web_.SongUrl(), web_.Url("/cover.png"), lyrics})));
  }
  // Flattens the queue model to "title/requester" strings from columns 0 and 1, so one QStringList
  // comparison checks order and requester; Bob's "Long" gives {"Long/Bob"}.
  QStringList QueueRows() {
    QStringList rows;
    for (int r = 0; r < c().queue_model->rowCount(); ++r) {
      rows << c().queue_model->item(r, 0)->text() + "/" + c().queue_model->item(r, 1)->text();
    }
    return rows;
  }
  // True only when all three controls match the wanted state at once, so a ProcessEventsUntil
  // built on it keeps waiting while any one of them lags.
  bool RequestControlsEnabled(bool enabled) {
    return c().result_list->isEnabled() == enabled && c().history_list->isEnabled() == enabled &&
           c().search_box->isEnabled() == enabled;
  }
  // The handle the operator commands ban, unban and kick take for Ann, looked up from the server.
  std::string AnnHandle() { return server_.UserHandle("Ann"); }

  quilla::testing::HeadlessServer server_{QUILLA_SERVER_BINARY};
  // The host serves a solid red PNG at /cover.png; the cover check below compares the picture's
  // middle pixel with red.
  quilla::testing::SongHost web_{{{"/cover.png", {PngOf(Qt::red), "image/png"}}}};
  ProtocolPeer bob_;
};

TEST_F(MainWindowServerTest, TheWindowFollowsASongRequestedByAPeer) {
  OpenAndConnect();
  EXPECT_TRUE(PanelAt(580));
  EXPECT_EQ(c().song_caption->text(), QStringLiteral("当前暂无播放歌曲()"));
  ConnectPeer();

  // Two timed lines, at 0.20 s and at 50 s: within the waits below only the first line can be
  // reached.
  Request("Long", "[00:00.20]第一句歌词\r\n[00:50.00]第二句歌词");
  // The queue row can appear and vanish between two polls once playback starts, so it is latched
  // when seen while the wait itself ends on the caption.
  bool listed = false;
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        listed = listed || QueueRows() == QStringList{"Long/Bob"};
        return c().song_caption->text() == "Long-Singer (Bob)";
      },
      20s));
  EXPECT_TRUE(listed);
  // Once "Long" plays it leaves the queue, so the list empties.
  ASSERT_TRUE(ProcessEventsUntil([&] { return QueueRows().isEmpty(); }));
  // The cover, the progress, the time and the lyrics line (window and desktop) follow.
  EXPECT_TRUE(ProcessEventsUntil([&] { return !c().cover->picture().isNull(); }));
  EXPECT_EQ(Middle(c().cover->picture()), QColor(Qt::red));
  // The progress bar starts at width 0; a width of at least 3 shows playback has advanced.
  EXPECT_TRUE(ProcessEventsUntil([&] { return c().progress_bar->width() >= 3; }, 10s));
  EXPECT_NE(c().time_text->text(), QStringLiteral("00:00/00:00"));
  EXPECT_TRUE(ProcessEventsUntil([&] { return window().lyrics().text() == "第一句歌词"; }, 10s));
  EXPECT_EQ(c().lyrics_line->text(), QStringLiteral("第一句歌词"));

  // While "Long" plays, both new requests queue behind it in the order sent.
  Request("Second");
  Request("Third");
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return QueueRows() == QStringList{"Second/Bob", "Third/Bob"};
  }));
  // The operator skips: "Second" starts and leaves the list.
  server_.Type("skip");
  // The operator's skip moves on to the first queued song.
  EXPECT_TRUE(
      ProcessEventsUntil([&] { return c().song_caption->text() == "Second-Singer (Bob)"; }, 20s));
  EXPECT_TRUE(ProcessEventsUntil([&] { return QueueRows() == QStringList{"Third/Bob"}; }));
  // None of this brings up a message box.
  EXPECT_EQ(window().message_box(), nullptr);
}

TEST_F(MainWindowServerTest, TheOperatorsPermissionsToggleTheControls) {
  OpenAndConnect();
  const std::string ann = AnnHandle();
  ASSERT_FALSE(ann.empty());

  // Banning Ann disables the result list, the history and the search box together and reports it
  // on the status line.
  server_.Type("ban " + ann);
  ASSERT_TRUE(ProcessEventsUntil([&] { return RequestControlsEnabled(false); }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你已经被禁止点歌了！"));
  // "加载更多" is checked on its own because RequestControlsEnabled leaves it out.
  EXPECT_FALSE(c().load_more->isEnabled());
  server_.Type("unban " + ann);
  ASSERT_TRUE(ProcessEventsUntil([&] { return RequestControlsEnabled(true); }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你已经可以正常点歌了！"));

  // The skip button stays hidden until the operator allows skipping.
  EXPECT_FALSE(c().skip_button->isVisible());
  server_.Type("allow-skip on");
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().skip_button->isVisible(); }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你可以切歌了！"));
  server_.Type("allow-skip off");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !c().skip_button->isVisible(); }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("你的切歌功能被禁止了"));
}

TEST_F(MainWindowServerTest, TheServersStopShowsTheLostConnection) {
  OpenAndConnect();
  ConnectPeer();
  Request("Long");
  Request("Waiting");
  // "Long" starts at once, so only "Waiting" is left queued.
  ASSERT_TRUE(ProcessEventsUntil([&] { return QueueRows() == QStringList{"Waiting/Bob"}; }, 20s));

  // Stopping the server drops the connection: the queue clears, the request controls switch off
  // and the panel lies at 396, its open position.
  server_.Type("stop");
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return c().connection_status->text() == "已断开连接！"; }, 10s));
  EXPECT_EQ(c().connect_button->text(), QStringLiteral("重新连接"));
  EXPECT_TRUE(c().connect_button->isEnabled());
  EXPECT_TRUE(QueueRows().isEmpty());
  EXPECT_TRUE(RequestControlsEnabled(false));
  EXPECT_EQ(c().panel->x(), 396);

  // "重新连接" once the server is back.
  server_.Type("start");
  // The start line was already printed once at SetUp, so a count of 2 marks the restart.
  ASSERT_TRUE(server_.WaitForLines("服务端启动成功", 2, 10s));
  c().connect_button->click();
  EXPECT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "已连接"; }, 10s));
  // A second join line shows the reconnect carried the same name.
  EXPECT_TRUE(server_.WaitForLines("Ann登陆点歌", 2, 5s));
}

TEST_F(MainWindowServerTest, AKickSavesAndEnds) {
  // One history row is saved before opening so the kick has a history to write back.
  SaveHistoryRows({{"晴天", "周杰伦", "http://m/1.mp3", "", "", ""}});
  OpenAndConnect();
  std::filesystem::remove(dir() / "dgjl.ini");  // read at start; the kick writes it again
  server_.Type("kick " + AnnHandle());
  // endings_ collects how the window ended; the wait ends on the first entry.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !endings_.empty(); }, 10s));
  EXPECT_EQ(endings_, std::vector{MainWindow::Ending::kKicked});
  EXPECT_FALSE(window().isVisible());
  // The kick saves like a close button: pz.ini and dgjl.ini, while e.ini and gq.ini stay absent.
  EXPECT_EQ(settings::ReadProfileString(dir() / "pz.ini", "Wind", "用户名"), "Ann");
  EXPECT_EQ(settings::LoadListView(dir() / "dgjl.ini", false).rows.size(), 1u);
  EXPECT_FALSE(Exists("e.ini"));
  EXPECT_FALSE(Exists("gq.ini"));
}

// A listener sends texts made to restyle the screens of the others through the server:
// every label shows them as the characters they are.
class HostileTextOnScreenTest : public MainWindowServerTest,
                                public ::testing::WithParamInterface<quilla::testing::HostileText> {
};

TEST_P(HostileTextOnScreenTest, LabelsShowTheCharactersSent) {
  using quilla::testing::ShowsLiterally;
  // The parameter is bound to a picture file in the test directory; sent is what Bob transmits,
  // shown and shown_as_lyrics what the labels must display.
  const auto text = quilla::testing::WithPictureFile(GetParam(), dir() / "red.png");
  const std::string& sent = text.sent;
  const QString shown = QString::fromStdString(text.shown);
  const QString lyrics = QString::fromStdString(text.shown_as_lyrics);
  OpenAndConnect();
  // Popups are switched on so the tray balloon checked below is created when the song starts.
  window().link().SetPopupsEnabled(true);
  ConnectPeer();

  // The same text goes out as title and as one lyrics line at time zero, so caption and lyrics
  // line both carry it.
  Request(sent, "[00:00.00]" + sent);
  const QString caption = shown + "-Singer (Bob)";
  // On failure the actual caption is printed beside the assertion.
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().song_caption->text() == caption; }, 20s))
      << c().song_caption->text().toStdString();
  // Beyond the text property, ShowsLiterally checks that the label renders the caption as the
  // characters it holds.
  EXPECT_TRUE(ShowsLiterally(c().song_caption, caption));
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().lyrics_line->text() == lyrics; }, 10s))
      << c().lyrics_line->text().toStdString();
  EXPECT_TRUE(ShowsLiterally(c().lyrics_line, lyrics));
  // The desktop lyrics lay their line out as text.
  EXPECT_EQ(window().lyrics().text(), lyrics);

  // The balloon that names the song.
  BalloonPopup* balloon = window().tray().popup();
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(ShowsLiterally(balloon->findChild<QLabel*>(QStringLiteral("BalloonText")),
                             QStringLiteral("当前播放的歌曲来自Bob点播的") + shown));
  // LabelsNotPlain lists the labels that are not plain text; an empty vector means every label of
  // the balloon is plain.
  EXPECT_EQ(quilla::testing::LabelsNotPlain(*balloon), std::vector<std::string>{});

  // No label of the window guesses: whatever it is given later is shown as text as well.
  EXPECT_EQ(quilla::testing::LabelsNotPlain(window()), std::vector<std::string>{});
}

// Each hostile text becomes its own test case, named by HostileTextName.
INSTANTIATE_TEST_SUITE_P(Texts, HostileTextOnScreenTest,
                         ::testing::ValuesIn(quilla::testing::HostileTexts()),
                         quilla::testing::HostileTextName());

}  // namespace
}  // namespace quilla::client::testing
