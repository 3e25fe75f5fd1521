// The window's features against the real quilla_server, headless on loopback: a listener
// searches the stand-in search service from the window, double-clicks a result, and the
// server queues and plays it while every client follows; the skip button and the voice
// group reach the server as well.

#include <QFocusEvent>

#include <algorithm>
#include <mutex>

#include "client/app/window_fixture.h"
#include "client/search/search_service.h"
#include "protocol/messages.h"
#include "settings/ini_file.h"
#include "support/free_port.h"
#include "support/local_http_server.h"
#include "support/protocol_peer.h"
#include "support/search_service_stand_in.h"
#include "support/server_process.h"
#include "support/wait_until.h"
#include "support/wav_tone.h"

namespace quilla::client::testing {
namespace {

using namespace std::chrono_literals;
using quilla::testing::ProtocolPeer;

class WindowServerFeaturesTest : public WindowFixture {
 protected:
  void SetUp() override {
    speech_.server().Get("/oauth/2.0/token", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"access_token":"tok-7","expires_in":2592000})", "application/json");
    });
    speech_.server().Get("/text2audio", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      spoken_.push_back(req.get_param_value("tex"));
      res.set_content("no audio here", "text/plain");
    });
    speech_.Start();
    song_ = quilla::testing::WavTone(60.0, 440.0, 8000);
    media_.server().Get("/song.wav", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(song_, "audio/wav");
    });
    media_.Start();
    port_ = quilla::testing::FreeLoopbackPort();
    ASSERT_TRUE(server_.StartHeadless(
        QUILLA_SERVER_BINARY, port_, server_dir_.path(),
        {{"SpeechToken", speech_.Base()}, {"SpeechAudio", speech_.Base()}}));
  }
  void TearDown() override {
    Close();
    server_.Type("quit");
    server_.Wait(10s);
  }

  void OpenAndConnect() {
    ASSERT_TRUE(
        settings::WriteProfileString(dir() / "pz.ini", "Services", "Search", service_.Base()));
    Open();
    ASSERT_NO_FATAL_FAILURE(ConnectFromPanel("Ann", port_));
    ASSERT_TRUE(server_.WaitForLine("Ann登陆点歌", 5s));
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
  bool Spoken(const std::string& text) {
    return quilla::testing::WaitUntil([&] {
      std::lock_guard lock(mutex_);
      return std::find(spoken_.begin(), spoken_.end(), text) != spoken_.end();
    });
  }

  quilla::testing::TempDir server_dir_;
  quilla::testing::LocalHttpServer speech_, media_;
  quilla::testing::SearchServiceStandIn service_;
  std::mutex mutex_;
  std::vector<std::string> spoken_;
  std::string song_;
  int port_ = 0;
  quilla::testing::ServerProcess server_;
};

TEST_F(WindowServerFeaturesTest, ASearchedSongIsRequestedPlayedAndSkippedFromTheWindow) {
  ProtocolPeer cy;
  ASSERT_TRUE(cy.Connect(port_));
  ASSERT_TRUE(cy.Join("Cy"));
  const std::vector<quilla::testing::StandInSong> found = {
      {"\\u957f\\u6b4c", "Singer 1", "[00:01.00]\\u7b2c\\u4e00\\u53e5", media_.Url("/song.wav"),
       media_.Url("/cover1.jpg")},
      {"Second Song", "Singer 2", "[00:01.00]second", media_.Url("/song.wav"),
       media_.Url("/cover2.jpg")},
  };
  service_.Answer(SearchFormBody("长歌", "qq", 1), quilla::testing::SearchAnswerJson(found));
  OpenAndConnect();

  c().search_box->setText(QStringLiteral("长歌"));
  QTest::keyClick(c().search_box, Qt::Key_Return);
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().result_model->rowCount() == 2; }));
  EXPECT_EQ(c().result_model->item(0, 1)->text(), QStringLiteral("长歌"));

  // The double-click: the server plays the song with the fields the row held.
  DoubleClickRow(0);
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().status_line->text() == QStringLiteral("点播歌曲《长歌》成功！"); }, 10s));
  const auto playing = cy.WaitFor(std::string(protocol::kSongPlaying), 10s, "长歌");
  ASSERT_FALSE(playing.command.empty());
  EXPECT_EQ(playing.payload, "Anng【*】c长歌g【*】cSinger 1g【*】c" + media_.Url("/cover1.jpg"));
  EXPECT_FALSE(cy.WaitFor(std::string(protocol::kLyricsLine), 10s, "第一句").command.empty());
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().song_caption->text() == QStringLiteral("长歌-Singer 1 (Ann)"); }, 10s));
  EXPECT_EQ(c().history_model->item(0, 0)->text(), QStringLiteral("长歌"));

  // The second waits in the server's queue, with its six fields, and in the queue mirror.
  server_.Type("interval 0");
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return window().link().state().request_interval_s == 0; }, 10s));
  DoubleClickRow(1);
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return QueueRows() == QStringList{QStringLiteral("Second Song/Ann")}; }, 10s));
  server_.Type("queue");
  EXPECT_TRUE(server_.WaitForLine("0\tAnn\tSecond Song\tSinger 2\t" + media_.Url("/song.wav") +
                                      "\t" + media_.Url("/cover2.jpg"),
                                  5s));
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌2次"));

  // 切歌 once the server allows it.
  EXPECT_FALSE(c().skip_button->isVisible());
  server_.Type("allow-skip on");
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().skip_button->isVisible(); }, 10s));
  c().skip_button->click();
  EXPECT_FALSE(cy.WaitFor(std::string(protocol::kSkipNotice), 5s, "Ann").command.empty());
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().song_caption->text() == QStringLiteral("Second Song-Singer 2 (Ann)"); },
      10s));
  EXPECT_TRUE(QueueRows().isEmpty());
}

TEST_F(WindowServerFeaturesTest, TheVoiceGroupReachesTheServersSpeechAsTyped) {
  OpenAndConnect();
  ASSERT_TRUE(c().voice_send->isEnabled());
  // The designed boxes, with the nickname on `姓名标签`.
  c().voice_send->click();
  EXPECT_TRUE(Spoken("Ann想对vu说，我爱你，如山间清爽的风，如古城温暖的光，从清晨到夜晚，由山野到书房。"));
  EXPECT_FALSE(c().voice_send->isEnabled());
}

}  // namespace
}  // namespace quilla::client::testing
