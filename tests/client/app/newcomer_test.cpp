// A newcomer's first run, as the README's first command gives it: the real quilla_server
// with its demo library (a home without music) and a client with no settings files at all.
// The client joins under a name of its own, searches the library the server announced,
// and its first double-click plays the song. And whatever the settings say of the name,
// every start joins with one.

#include <stdlib.h>

#include "client/app/window_fixture.h"
#include "client/core/nickname.h"
#include "encoding/gbk.h"
#include "settings/ini_file.h"
#include "support/free_port.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace quilla::client::testing {
namespace {

using namespace std::chrono_literals;

class NewcomerTest : public WindowFixture {
 protected:
  void SetUp() override {
    // The server finds no music in this home and serves its demo library.
    ASSERT_EQ(setenv("HOME", home_.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1), 0);
    ASSERT_EQ(unsetenv("XDG_MUSIC_DIR"), 0);
    port_ = quilla::testing::FreeLoopbackPort();
    // What scripts/demo.sh gives the server: the library on loopback, started at once.
    ASSERT_TRUE(quilla::testing::WriteLoopbackLibrarySettings(server_dir_.path() / "sys.ini"));
    ASSERT_TRUE(server_.Start(QUILLA_SERVER_BINARY,
                              {"--headless", "--start", "--port", std::to_string(port_),
                               "--config-dir", server_dir_.path().string(), "--audio-output",
                               "null"}));
    ASSERT_TRUE(server_.WaitForLine("服务端启动成功", 10s)) << server_.Transcript();
  }
  void TearDown() override {
    Close();
    server_.Type("quit");
    server_.Wait(20s);
  }

  // The window started as `quilla_client --server 127.0.0.1:PORT` starts it.
  void OpenConnected() {
    MainWindow::Options options;
    options.server = ServerAddress{"127.0.0.1", port_};
    Open(std::move(options));
  }
  void WritePz(const std::string& utf8_text) {
    quilla::testing::WriteBytes(dir() / "pz.ini", encoding::Utf8ToGbk(utf8_text));
  }
  // Runs the window's events until the server has printed `count` lines holding `text`.
  bool ServerSaid(const std::string& text, std::size_t count = 1) {
    return ProcessEventsUntil([&] { return server_.WaitForLines(text, count, 0ms); }, 10s);
  }
  int ResultRowTitled(const QString& title) {
    for (int r = 0; r < c().result_model->rowCount(); ++r) {
      if (c().result_model->item(r, 1)->text() == title) return r;
    }
    return -1;
  }

  quilla::testing::TempDir home_{"quilla-newcomer-home-"};
  quilla::testing::TempDir server_dir_{"quilla-newcomer-server-"};
  int port_ = 0;
  quilla::testing::ServerProcess server_;
};

TEST_F(NewcomerTest, TheFirstRequestWithoutSettingsPlaysUnderAName) {
  const std::string name = DefaultNickname(LoginName());
  ASSERT_FALSE(name.empty());
  OpenConnected();
  ASSERT_TRUE(ServerSaid(name + "登陆点歌")) << server_.Transcript();
  EXPECT_EQ(c().nickname_box->text().toStdString(), name);
  EXPECT_EQ(c().name_label->text().toStdString(), name);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !window().link().state().library_address.empty(); },
                                 10s));
  ASSERT_TRUE(ServerSaid("曲库：8 首歌")) << server_.Transcript();

  c().search_box->setText(QStringLiteral("yl"));
  QTest::keyClick(c().search_box, Qt::Key_Return);
  ASSERT_TRUE(ProcessEventsUntil([&] { return ResultRowTitled(QStringLiteral("月亮船")) >= 0; },
                                 10s));
  const int row = ResultRowTitled(QStringLiteral("月亮船"));
  const QPoint at = c().result_list->visualRect(c().result_model->index(row, 1)).center();
  QTest::mouseClick(c().result_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(c().result_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);

  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().status_line->text() == QStringLiteral("点播歌曲《月亮船》成功！"); }, 10s))
      << c().status_line->text().toStdString();
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌1次"));
  // It plays: the now-playing caption names the song and the name it was requested under.
  ASSERT_TRUE(ProcessEventsUntil(
      [&] {
        const QString caption = c().song_caption->text();
        return caption.startsWith(QStringLiteral("月亮船")) &&
               caption.endsWith(QString::fromStdString(" (" + name + ")"));
      },
      20s))
      << c().song_caption->text().toStdString();
  // The name is kept for the next start.
  c().close_button1->click();
  EXPECT_EQ(settings::ReadProfileString(dir() / "pz.ini", "Wind", "用户名"), name);
}

TEST_F(NewcomerTest, EveryStartJoinsWithAName) {
  const std::string login = DefaultNickname(LoginName());
  struct Case {
    const char* what;
    std::string pz;  // "" for no pz.ini at all
    std::string joined;
  } cases[] = {
      {"no pz.ini", "", login},
      {"pz.ini without the name", "[Wind]\r\nIP=127.0.0.1\r\n", login},
      {"the name empty", "[Wind]\r\n用户名=\r\n", login},
      {"the name only blanks and controls", "[Wind]\r\n用户名= \t \r\n", login},
      {"a name", "[Wind]\r\n用户名=小明\r\n", "小明"},
  };
  std::size_t joins = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Close();
    std::filesystem::remove(dir() / "pz.ini");
    if (!k.pz.empty()) WritePz(k.pz);
    OpenConnected();
    if (k.joined == login) ++joins;
    ASSERT_TRUE(ServerSaid(k.joined + "登陆点歌", k.joined == login ? joins : 1))
        << server_.Transcript();
  }

  // The box cleared before connecting gets the last name back, and the join carries it.
  Close();
  Open();
  c().nickname_box->setFocus();
  c().nickname_box->selectAll();
  QTest::keyClick(c().nickname_box, Qt::Key_Delete);
  QTest::keyClick(c().nickname_box, Qt::Key_Return);
  EXPECT_EQ(c().nickname_box->text(), QStringLiteral("小明"));
  EXPECT_EQ(window().link().state().nickname, "小明");
  c().ip_box->setText(QStringLiteral("127.0.0.1"));
  c().port_box->setText(QString::number(port_));
  c().connect_button->click();
  ASSERT_TRUE(ServerSaid("小明登陆点歌", 2)) << server_.Transcript();
}

}  // namespace
}  // namespace quilla::client::testing
