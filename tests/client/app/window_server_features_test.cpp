// The window's features against the real quilla_server, headless on loopback: a listener
// searches the stand-in search service from the window, double-clicks a result, and the
// server queues and plays it while every client follows; the skip button and the voice
// group reach the server as well. The voice message is spoken by a stand-in of the
// server's speech service, which records every text: the server reads the payload as GBK,
// so the text arrives intact only when the client sent exactly the GBK bytes of it.

#include <QFocusEvent>
#include <QTimer>

#include <memory>

#include "client/app/window_fixture.h"
#include "client/core/client_link.h"
#include "client/core/nickname.h"
#include "client/extras/voice_messages.h"
#include "client/search/search_service.h"
#include "protocol/messages.h"
#include "qt/gui_poster.h"
#include "settings/ini_file.h"
#include "support/headless_server.h"
#include "support/protocol_peer.h"
#include "support/search_service_stand_in.h"
#include "support/song_host.h"
#include "support/speech_service_stand_in.h"

namespace quilla::client::testing {
namespace {

using namespace std::chrono_literals;
using quilla::testing::ProtocolPeer;

class WindowServerFeaturesTest : public WindowFixture {
 protected:
  void SetUp() override {
    // The test's listeners send voice messages faster than the server's own bound of one
    // per 55 s; it is lifted for them.
    ASSERT_TRUE(settings::WriteProfileString(server_.sys_ini(), "Limits", "VoiceSeconds", "0"));
    ASSERT_TRUE(server_.Start(
        {.services = {{"SpeechToken", speech_.Base()}, {"SpeechAudio", speech_.Base()}}}))
        << server_.Transcript();
  }
  void TearDown() override {
    Close();
    bob_.reset();
    bob_poster_->Detach();
  }

  // The window's settings point its search at the stand-in (pz.ini, read at the next Open).
  void UseSearchService() {
    ASSERT_TRUE(
        settings::WriteProfileString(dir() / "pz.ini", "Services", "Search", service_.Base()));
  }
  // Opens the window and connects from the panel, as `nickname` (nullptr: the nickname box
  // as the window starts).
  void OpenAndConnect(const char* nickname, FeatureOptions features = {}) {
    Open({}, std::move(features));
    ASSERT_NO_FATAL_FAILURE(ConnectFromPanel(nickname, server_.port()));
  }
  // A second listener beside the window: its connection and session, run by the same
  // event loop the window's are.
  ClientLink& JoinBob() {
    ConnectionHost host;
    host.post = [poster = bob_poster_](std::function<void()> task) {
      poster->Post(std::move(task));
    };
    host.post_after = [this](std::chrono::milliseconds delay, std::function<void()> task) {
      QTimer::singleShot(delay, &bob_context_, std::move(task));
    };
    bob_ = std::make_unique<ClientLink>(std::move(host), LinkHooks{});
    bob_->SetNickname("Bob");
    bob_->Connect("127.0.0.1", std::to_string(server_.port()), ConnectTrigger::kButton);
    EXPECT_TRUE(
        ProcessEventsUntil([&] { return bob_->state().connect_button_caption == "已连接"; }));
    EXPECT_TRUE(server_.WaitForLine("Bob登陆点歌", 5s));
    return *bob_;
  }
  void DoubleClickRow(int row) {
    const QPoint at = c().result_list->visualRect(c().result_model->index(row, 1)).center();
    QTest::mouseClick(c().result_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(c().result_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  QStringList QueueRows() {
    QStringList rows;
    for (int r = 0; r < c().queue_model->rowCount(); ++r) {
      rows << c().queue_model->item(r, 0)->text() + "/" + c().queue_model->item(r, 1)->text();
    }
    return rows;
  }

  quilla::testing::SpeechServiceStandIn speech_;
  quilla::testing::SongHost media_;
  quilla::testing::SearchServiceStandIn service_;
  quilla::testing::HeadlessServer server_{QUILLA_SERVER_BINARY};
  QObject bob_context_;
  std::shared_ptr<qt::GuiPoster> bob_poster_ = qt::GuiPoster::Create(&bob_context_);
  std::unique_ptr<ClientLink> bob_;
};

TEST_F(WindowServerFeaturesTest, ASearchedSongIsRequestedQueuedPlayedAndSkippedFromTheWindow) {
  ProtocolPeer cy;
  ASSERT_TRUE(cy.Connect(server_.port()));
  ASSERT_TRUE(cy.Join("Cy"));
  const std::vector<quilla::testing::StandInSong> found = {
      {"\\u957f\\u6b4c", "Singer 1", "[00:01.00]\\u7b2c\\u4e00\\u53e5\\r\\n[00:02.00]two",
       media_.SongUrl(), media_.Url("/cover1.jpg")},
      {"Second Song", "Singer 2", "[00:01.00]second", media_.SongUrl(), media_.Url("/cover2.jpg")},
  };
  service_.Answer(SearchFormBody("长歌", "qq", 1), quilla::testing::SearchAnswerJson(found));
  UseSearchService();
  OpenAndConnect("Ann");
  ASSERT_TRUE(server_.WaitForLine("Ann登陆点歌", 5s));
  ClientLink& bob = JoinBob();

  c().search_box->setText(QStringLiteral("长歌"));
  QTest::keyClick(c().search_box, Qt::Key_Return);
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().result_model->rowCount() == 2; }));
  EXPECT_EQ(c().result_model->item(0, 1)->text(), QStringLiteral("长歌"));

  // The double-click: the server queues the song with the fields the row held and plays it.
  DoubleClickRow(0);
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().status_line->text() == QStringLiteral("点播歌曲《长歌》成功！"); }, 10s));
  EXPECT_FALSE(cy.WaitFor(std::string(protocol::kSongAdded), 5s, "长歌-Ann").command.empty());
  const auto playing = cy.WaitFor(std::string(protocol::kSongPlaying), 10s, "长歌");
  ASSERT_FALSE(playing.command.empty());
  EXPECT_EQ(playing.payload, "Anng【*】c长歌g【*】cSinger 1g【*】c" + media_.Url("/cover1.jpg"));
  // The lyrics field came along: its line of second 1 is broadcast.
  EXPECT_FALSE(cy.WaitFor(std::string(protocol::kLyricsLine), 10s, "第一句").command.empty());
  // Both listeners showed the queued row and dropped it when it started.
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        return c().song_caption->text() == QStringLiteral("长歌-Singer 1 (Ann)") &&
               bob.state().song_caption == "长歌-Singer 1 (Ann)";
      },
      10s));
  EXPECT_TRUE(QueueRows().isEmpty());
  EXPECT_TRUE(bob.state().queue_mirror.empty());
  EXPECT_EQ(c().history_model->item(0, 0)->text(), QStringLiteral("长歌"));

  // The server's interval (1 s by default) comes to the window through the session.
  server_.Type("interval 0");
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return window().link().state().request_interval_s == 0; }, 10s));
  // The second waits in the server's queue, with its six fields, and in both mirrors: the
  // first song plays for a minute.
  DoubleClickRow(1);
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().status_line->text() == QStringLiteral("点播歌曲《Second Song》成功！"); },
      10s));
  const std::vector<QueueRow> queued{{"Second Song", "Ann"}};
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        return QueueRows() == QStringList{QStringLiteral("Second Song/Ann")} &&
               bob.state().queue_mirror == queued;
      },
      10s));
  server_.Type("queue");
  EXPECT_TRUE(server_.WaitForLine(
      "0\tAnn\tSecond Song\tSinger 2\t" + media_.SongUrl() + "\t" + media_.Url("/cover2.jpg"), 5s));

  // 切歌 once the server allows it: the next song starts for everyone, and the others are
  // told who skipped.
  EXPECT_FALSE(c().skip_button->isVisible());
  server_.Type("allow-skip on");
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().skip_button->isVisible(); }, 10s));
  c().skip_button->click();
  EXPECT_EQ(window().message_box(), nullptr);
  EXPECT_FALSE(cy.WaitFor(std::string(protocol::kSkipNotice), 5s, "Ann").command.empty());
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        return c().song_caption->text() == QStringLiteral("Second Song-Singer 2 (Ann)") &&
               bob.state().song_caption == "Second Song-Singer 2 (Ann)" &&
               bob.state().status_text == "当前歌曲已被 Ann 切掉";
      },
      10s));
  EXPECT_TRUE(QueueRows().isEmpty());
  EXPECT_TRUE(bob.state().queue_mirror.empty());

  // Both requests are in the history, the newest first.
  EXPECT_EQ(c().history_model->rowCount(), 2);
  EXPECT_EQ(c().history_model->item(0, 0)->text(), QStringLiteral("Second Song"));
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌2次"));
}

TEST_F(WindowServerFeaturesTest, TheVoiceGroupReachesTheServersSpeechAsTyped) {
  FeatureOptions features;
  features.voice_periods = {std::chrono::milliseconds(300), std::chrono::milliseconds(2)};
  OpenAndConnect(nullptr, std::move(features));
  ASSERT_TRUE(c().voice_send->isEnabled());
  const std::string designed(kDesignedMessage);

  // Before any nickname is typed (no settings yet): `姓名标签` shows the name the client
  // joined with, the account's login name; the boxes hold their designed texts.
  c().voice_send->click();
  EXPECT_TRUE(speech_.WaitForText(DefaultNickname(LoginName()) + "想对vu说，" + designed));
  EXPECT_FALSE(c().voice_send->isEnabled());

  // The cool-down runs out; the label follows the nickname.
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().voice_send->isEnabled(); }));
  c().nickname_box->setText(QStringLiteral("Ann"));
  c().voice_send->click();
  EXPECT_TRUE(speech_.WaitForText("Ann想对vu说，" + designed));
  EXPECT_FALSE(c().voice_send->isEnabled());

  // New words typed into the boxes.
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().voice_send->isEnabled(); }));
  c().nickname_box->setText(QStringLiteral("阿安"));
  QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(c().voice_target, &entered);
  c().voice_target->setText(QStringLiteral("全场"));
  QCoreApplication::sendEvent(c().voice_text, &entered);
  c().voice_text->setPlainText(QStringLiteral("生日快乐，干杯！"));
  c().voice_send->click();
  EXPECT_TRUE(speech_.WaitForText("阿安想对全场说，生日快乐，干杯！"));

  // The server goes away: the next message is refused and said to be, with no cool-down.
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().voice_send->isEnabled(); }));
  EXPECT_EQ(server_.Quit(), 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "重新连接"; }));
  c().voice_send->click();
  EXPECT_EQ(c().status_line->text(),
            QString::fromUtf8(kVoiceSendFailedText.data(), kVoiceSendFailedText.size()));
  EXPECT_TRUE(c().voice_send->isEnabled());
  EXPECT_FALSE(window().voice().controller().model().cooldown_timer_running());
  EXPECT_EQ(speech_.Texts().size(), 3u);
}

}  // namespace
}  // namespace quilla::client::testing
