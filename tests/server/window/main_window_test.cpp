// The main window over the server as ServerRuntime builds it (a real engine on a real
// EngineHost, listening through the real transport); only the audio player, the speaker
// and the radio service are fakes.
// The scheduler's timers are not let through to the engine, so that no song starts
// unless a test starts it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolButton>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "encoding/gbk.h"
#include "protocol/messages.h"
#include "server/core/server_engine.h"
#include "server/runtime/server_runtime.h"
#include "server/window/main_window.h"
#include "server/window/voice_window.h"
#include "support/server_fakes/runtime_with_fakes.h"
#include "server/radio/web_radio_service.h"
#include "server/window/test_png.h"
#include "settings/ini_file.h"
#include "support/free_port.h"
#include "support/gate.h"
#include "support/hostile_texts.h"
#include "support/label_rendering.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/protocol_peer.h"
#include "support/qt_test_support.h"

namespace quilla::server::testing {

using quilla::testing::EnsureApplication;
using quilla::testing::ProcessEventsUntil;
namespace {

using namespace std::chrono_literals;
using quilla::testing::LocalHttpServer;
using quilla::testing::ProtocolPeer;
using quilla::testing::Received;

using quilla::testing::FreeLoopbackPort;

// Holds a port by listening on it on all addresses, as the server would.
class PortBlocker {
 public:
  // Binds port 0 on all addresses, so the system picks a free port, then reads that port back with
  // getsockname; a server later told to use it cannot bind.
  PortBlocker() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The && keeps listen from running when bind failed; either failure leaves ok_ false.
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_, 1) == 0;
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  // Closing the socket releases the port when the blocker goes out of scope.
  ~PortBlocker() { ::close(fd_); }
  bool ok() const { return ok_; }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
  bool ok_ = false;
};

// A radio service whose every answer waits at a gate, as a congested link would hold it.
struct SlowRadio {
  SlowRadio() {
    // Every request under this path waits at the gate before answering, however long the window
    // waits for it.
    host.server().Get("/dev/api/", [this](const httplib::Request&, httplib::Response& response) {
      answer.Wait();
      response.set_content("{\"id\":1,\"type\":0}", "text/html");
    });
    host.Start();
    // The service is built only after the host has started, from the host's base address.
    service.emplace(host.Base());
  }
  // Members are destroyed in reverse order, service and host before the gate, so the gate is
  // opened first to let a waiting handler return before the host goes.
  ~SlowRadio() { answer.Open(); }  // lets a held request finish before the service goes

  quilla::testing::Gate answer;
  LocalHttpServer host;
  std::optional<WebRadioService> service;
};

// Overwrites the whole file with the two keys in the Wind section, GBK-encoded and with CR LF line
// ends.
void WriteSysIni(const std::filesystem::path& path, const std::string& interval,
                 const std::string& voice) {
  std::ofstream out(path, std::ios::binary);
  out << encoding::Utf8ToGbk("[Wind]\r\n时间间隔=" + interval + "\r\n是否选中=" + voice + "\r\n");
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The application object must exist before any widget is built.
  MainWindowTest() {
    EnsureApplication();
    sys_ini_ = dir_ / "sys.ini";
  }

  ~MainWindowTest() override {
    // Only a composed test has a runtime to stop; the server is stopped on the engine's thread
    // before the runtime shuts down.
    if (runtime_) {
      runtime_->host().PostAndWait([this] { engine_->StopServer(); });
      runtime_->Shutdown();
    }
    // The window is destroyed explicitly once the runtime has shut down, before the members
    // holding the runtime are released.
    window_.reset();
  }

  // Builds engine and window as the program does, starts the engine thread and runs the
  // window-creation steps; the window is shown.
  void Compose(int port) {
    RuntimeSettings settings;
    settings.port = port;
    settings.sys_ini = sys_ini_;
    settings.lan_ip = "192.168.1.20";
    RuntimeStandIns stand_ins;
    // A SlowRadio is used only when a test created it before calling Compose.
    if (slow_radio_) stand_ins.radio = &*slow_radio_->service;
    with_fakes_ = std::make_unique<RuntimeWithFakes>(settings, stand_ins);
    runtime_ = &with_fakes_->runtime;
    engine_ = &runtime_->engine();
    // The filter answers with ticks_enabled_, which no test here sets true, so scheduler ticks
    // never reach the engine and tests call ProgressTick themselves.
    runtime_->SetTickFilter([this](TimerId) { return ticks_enabled_.load(); });
    window_ = std::make_unique<MainWindow>(runtime_->host(), *engine_, sys_ini_);
    // The window's observer is added before Start, so the startup lines already reach the log box.
    runtime_->AddObserver(window_->observer());
    runtime_->Start();
    window_->show();
    // Waiting for the banner line means the window has taken in the startup notifications before
    // the test goes on.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Log().startsWith("==Quilla服务端V3.7=="); }));
  }

  template <typename W>
  W* Find(const char* name) const {
    // Widgets are found by object name; a missing one records a test failure and the call returns
    // null.
    W* widget = window_->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString Log() const { return Find<QPlainTextEdit>("日志编辑框")->toPlainText(); }

  // Runs `f` on the engine thread and returns its result: the fakes live there.
  template <typename F>
  auto OnEngine(F f) {
    using R = decltype(f());
    // A void function is posted as it is. Otherwise the result is kept in an optional, so R needs
    // no default constructor, and is read only after PostAndWait has returned.
    if constexpr (std::is_void_v<R>) {
      runtime_->host().PostAndWait(f);
    } else {
      std::optional<R> result;
      runtime_->host().PostAndWait([&] { result = f(); });
      return *result;
    }
  }

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // A whole double-click as the window system delivers it (QTest's own sends the
  // double-click event alone, which item views take for a press).
  void DoubleClick(QWidget* widget, QPoint at) {
    // Press, release, double-click and release, in that order, as the window system sends a real
    // double-click.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  }

  void StartServer() {
    Click(Find<QPushButton>("启动服务端"));
    // The stop button turning enabled is the sign that starting has finished.
    ASSERT_TRUE(
        ProcessEventsUntil([this] { return Find<QPushButton>("关闭服务端")->isEnabled(); }));
  }

  void TriggerMenuItem(const char* menu, const char* item) {
    QMenu* m = Find<QMenu>(menu);
    // The action is looked up by object name among the menu's children, not by its displayed text.
    QAction* action = m->findChild<QAction*>(QString::fromUtf8(item));
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
  }

  void AddRequest(const std::string& requester, const std::string& title,
                  const std::string& cover_url = "") {
    // Without a cover address the cover URL is built from the title, like the song URL.
    protocol::SongRequest r{requester,
                            title,
                            "Singer",
                            "http://song/" + title,
                            cover_url.empty() ? "http://cover/" + title : cover_url,
                            "[00:01.00]la"};
    // As our client does: it joins (on a connection the test makes up; a second join there
    // adds no row) and then requests.
    runtime_->host().Post([this, join = protocol::BuildUserJoin(requester, "10.0.0.9"),
                           block = protocol::BuildRequestSong(r)] {
      engine_->OnData(99, join);
      engine_->OnData(99, block);
    });
  }

  // Returns the display text of one column, top row first.
  QStringList Column(QTableView* view, int column) const {
    QStringList texts;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
      texts << view->model()->index(r, column).data().toString();
    }
    return texts;
  }

  std::vector<std::string> PlayerCalls() {
    // The player's call list is copied on the engine thread, where the player records its calls.
    return OnEngine([this] { return with_fakes_->player.calls; });
  }

  // Waits until the window has taken in every notification the engine made so far: a
  // marker line, sent on the engine thread through the same bridge after them, arrives
  // after them. What the window posted back to the engine meanwhile is queued there
  // before any later OnEngine.
  void CatchUpWithEngine() {
    // The counter makes each marker unique, so an earlier marker already in the log cannot end the
    // wait.
    const QString marker = QStringLiteral("[marker %1]").arg(++markers_);
    // The marker is delivered on the engine thread through the same observer as the engine's own
    // notifications, so it reaches the window after them.
    OnEngine([&] { window_->observer()->OnLogAppended(marker.toStdString()); });
    ASSERT_TRUE(ProcessEventsUntil([&] { return Log().contains(marker); }));
  }

  quilla::testing::TempDir temp_{"quilla_window_test_"};
  const std::filesystem::path dir_ = temp_.path();
  std::filesystem::path sys_ini_;
  std::unique_ptr<SlowRadio> slow_radio_;  // set before Compose to use it; outlives the host
  std::atomic<bool> ticks_enabled_{false};
  std::unique_ptr<RuntimeWithFakes> with_fakes_;  // player and speaker: the recording fakes
  ServerRuntime* runtime_ = nullptr;               // with_fakes_->runtime once composed
  ServerEngine* engine_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  // Counts markers so far; only CatchUpWithEngine uses it.
  int markers_ = 0;
};

TEST_F(MainWindowTest, StartAndStopSwitchTheControlsAndLogEachStep) {
  const int port = FreeLoopbackPort();
  Compose(port);
  auto* start = Find<QPushButton>("启动服务端");
  auto* stop = Find<QPushButton>("关闭服务端");
  // These controls are enabled only while the server runs; the two buttons switch the opposite
  // way.
  const std::vector<QWidget*> running_only = {
      Find<QCheckBox>("随机播放选择框"), Find<QCheckBox>("切歌选择框"),
      Find<QLineEdit>("时间间隔设置"), Find<QComboBox>("组合框2")};
  auto expect_state = [&](bool running) {
    EXPECT_EQ(start->isEnabled(), !running);
    EXPECT_EQ(stop->isEnabled(), running);
    for (QWidget* w : running_only)
      EXPECT_EQ(w->isEnabled(), running) << w->objectName().toStdString();
  };

  EXPECT_EQ(window_->windowTitle(), "Quilla服务端");
  // The compact height is 430; the settings button grows the window to 620.
  EXPECT_EQ(window_->size(), QSize(646, 430));
  EXPECT_EQ(Find<QLabel>("透明标签4")->text(), "当前局域网IP：192.168.1.20");
  EXPECT_EQ(Find<QGroupBox>("分组框1")->title(), "Quilla服务端V3.7");
  EXPECT_EQ(Find<QLineEdit>("时间间隔设置")->text(), "1");
  EXPECT_EQ(Find<QComboBox>("组合框2")->count(), 45);
  EXPECT_EQ(Find<QComboBox>("组合框1")->currentText(), "普通女声");
  EXPECT_EQ(Find<QLabel>("透明标签2")->text(), "欢迎使用本软件！");
  EXPECT_EQ(Find<QLabel>("歌曲名称")->text(), "当前暂无播放歌曲");
  EXPECT_EQ(Find<QLabel>("歌词文本")->text(), "当前暂无歌词");
  EXPECT_EQ(Find<QLabel>("歌曲时间")->text(), "00:00/00:00");
  expect_state(false);

  Click(start);
  // The final line of the start sequence marks that every start step has reached the window.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Log().endsWith("音乐系统初始化成功\n"); }));
  expect_state(true);
  EXPECT_EQ(Find<QComboBox>("组合框2")->currentText(), "热歌");
  ProtocolPeer peer;
  // A successful connect proves the server is really listening on the chosen port.
  EXPECT_TRUE(peer.Connect(port));  // really listening

  Click(stop);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Log().endsWith("音乐系统已关闭\n"); }));
  expect_state(false);
  // Every append as the engine wrote it: CR LF become line breaks, nothing is added.
  EXPECT_EQ(Log(),
            "==Quilla服务端V3.7==\n\n服务端启动中....\n服务端启动成功\n\n音乐系统开启中....\n"
            "音乐系统初始化成功\n\n\n服务端停止中....\n服务端已停止\n\n关闭音乐系统中....\n"
            "音乐系统已关闭\n");

  // Start works again after Stop.
  Click(start);
  ASSERT_TRUE(ProcessEventsUntil([&] { return stop->isEnabled(); }));
  expect_state(true);
}

TEST_F(MainWindowTest, APortInUseReportsTheFailureAndStaysStopped) {
  PortBlocker blocker;
  ASSERT_TRUE(blocker.ok());
  // The blocker keeps listening on this port for the whole test, so the server's bind fails.
  Compose(blocker.port());

  Click(Find<QPushButton>("启动服务端"));
  const QString failure = QStringLiteral("\n服务端启动失败！！！\n");
  // Waiting for the log to end with a line break makes sure the reason line is complete before it
  // is read.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Log().contains(failure) && Log().endsWith("\n"); }));
  // One line with the reason follows the failure text.
  const QString reason = Log().mid(Log().indexOf(failure) + failure.size());
  EXPECT_FALSE(reason.trimmed().isEmpty());
  EXPECT_EQ(reason.count('\n'), 1) << reason.toStdString();
  EXPECT_FALSE(Log().contains("服务端启动成功"));

  // After the failed start the window keeps the stopped state of every control.
  EXPECT_TRUE(Find<QPushButton>("启动服务端")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("关闭服务端")->isEnabled());
  EXPECT_FALSE(Find<QCheckBox>("切歌选择框")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>("组合框2")->isEnabled());
}

// Closing the window and the tray's "退出" both save "sys.ini".
class ExitTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExitTest, SavesTheIntervalAndTheVoiceSwitch) {
  Compose(FreeLoopbackPort());
  StartServer();
  auto* interval = Find<QLineEdit>("时间间隔设置");
  // Selecting all first makes the typed "15" replace the current text instead of adding to it.
  interval->selectAll();
  QTest::keyClicks(interval, "15");
  // The window passes the edit on to the engine; waiting until the engine holds "15" ensures the
  // value to be saved is in place.
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return OnEngine([this] { return engine_->controls().interval_text; }) == "15"; }));
  Click(Find<QCheckBox>("语音开启选择框"));
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return Find<QLabel>("标签3")->text() == "语音播报(双击此处)"; }));

  // The parameter chooses between closing the window and the tray menu's exit item.
  if (std::string(GetParam()) == "close") {
    window_->close();
  } else {
    TriggerMenuItem("菜单", "退出");
  }

  // The file is read right after close or the exit action returns, so saving must already be done
  // by then.
  EXPECT_EQ(settings::ReadProfileString(sys_ini_, "Wind", "时间间隔"), "15");
  EXPECT_EQ(settings::ReadProfileString(sys_ini_, "Wind", "是否选中"), "真");
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitTest, ::testing::Values("close", "tray_exit"));

TEST_F(MainWindowTest, StartDoesNotWaitForTheRadioListAndClosingStillSavesAtOnce) {
  slow_radio_ = std::make_unique<SlowRadio>();
  Compose(FreeLoopbackPort());
  // StartServer returns once the buttons switch, while the radio request is still held at the
  // gate.
  StartServer();  // the buttons switch while the radio service still holds the list
  ASSERT_TRUE(slow_radio_->answer.WaitForArrivals(1));
  auto* interval = Find<QLineEdit>("时间间隔设置");
  interval->selectAll();
  QTest::keyClicks(interval, "25");
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return OnEngine([this] { return engine_->controls().interval_text; }) == "25"; }));

  // Closing must take under a second, although the radio service still holds its answer.
  const auto asked = std::chrono::steady_clock::now();
  window_->close();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  EXPECT_EQ(settings::ReadProfileString(sys_ini_, "Wind", "时间间隔"), "25");
  // The voice switch was not touched here, so the stored value is the off value, the one
  // StoredVoiceTest reads as disabled.
  EXPECT_EQ(settings::ReadProfileString(sys_ini_, "Wind", "是否选中"), "假");
  // The gate still closed shows that close returned without waiting for the radio's answer.
  EXPECT_FALSE(slow_radio_->answer.is_open()) << "the service was still holding its answer";
}

TEST_F(MainWindowTest, ClosingWaitsForABusyEngineOnlyForAMomentAndStillSaves) {
  Compose(FreeLoopbackPort());
  StartServer();
  Click(Find<QCheckBox>("语音开启选择框"));
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return Find<QLabel>("标签3")->text() == "语音播报(双击此处)"; }));
  // Something keeps the engine thread busy, however unlikely that is.
  auto busy = std::make_shared<quilla::testing::Gate>();
  // The posted task blocks the engine thread until the gate opens, so nothing posted later can run
  // there.
  runtime_->host().Post([busy] { busy->Wait(); });
  ASSERT_TRUE(busy->WaitForArrivals(1));

  const auto asked = std::chrono::steady_clock::now();
  window_->close();
  const auto waited = std::chrono::steady_clock::now() - asked;
  // The close waits about kExitWait, allowing 50 ms less, and returns within 2 s more.
  EXPECT_GE(waited, MainWindow::kExitWait - 50ms);
  EXPECT_LT(waited, MainWindow::kExitWait + 2s);
  // The voice switch is still saved although the engine thread stayed blocked for the whole close.
  EXPECT_EQ(settings::ReadProfileString(sys_ini_, "Wind", "是否选中"), "真");
  // Opening the gate frees the engine thread, so the fixture's destructor can stop the server
  // there.
  busy->Open();
}

struct StoredVoiceCase {
  const char* stored;
  bool enabled;
};
// Gives gtest a readable parameter in its messages: the stored text alone.
void PrintTo(const StoredVoiceCase& c, std::ostream* os) {
  *os << c.stored;
}

class StoredVoiceTest : public MainWindowTest,
                        public ::testing::WithParamInterface<StoredVoiceCase> {};

TEST_P(StoredVoiceTest, TheSavedSwitchDecidesTheVoiceWindowControls) {
  // The file is written before Compose, so the window reads these values while the runtime starts.
  WriteSysIni(sys_ini_, "7", GetParam().stored);
  Compose(FreeLoopbackPort());
  // Waiting for the line that reports the settings were read ensures the controls show the stored
  // values.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Log().contains("\n读取配置文件完成\n"); }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Find<QLineEdit>("时间间隔设置")->text() == "7"; }));

  const bool enabled = GetParam().enabled;
  EXPECT_EQ(Find<QCheckBox>("语音开启选择框")->isChecked(), enabled);
  EXPECT_EQ(Find<QLabel>("标签3")->text(), enabled ? "语音播报(双击此处)" : "语音播报");
  EXPECT_EQ(Find<QPlainTextEdit>("语音播报内容")->isEnabled(), enabled);
  EXPECT_EQ(Find<QPushButton>("发送语音")->isEnabled(), enabled);
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredVoiceTest,
                         ::testing::Values(StoredVoiceCase{"真", true},
                                           StoredVoiceCase{"假", false}),
                         [](const auto& info) { return info.param.enabled ? "On" : "Off"; });

TEST_F(MainWindowTest, SettingsButtonShowsAndHidesTheOnlineUsers) {
  Compose(FreeLoopbackPort());
  auto* users = Find<QGroupBox>("在线用户列表");
  // The user list sits below the compact height of 430, so it stays hidden until the window grows.
  EXPECT_GE(users->geometry().top(), 430);
  EXPECT_LE(users->geometry().bottom(), 620);

  // The same button toggles: the first click grows the window, the second restores it.
  Click(Find<QToolButton>("设置按钮"));
  EXPECT_EQ(window_->size(), QSize(646, 620));
  Click(Find<QToolButton>("设置按钮"));
  EXPECT_EQ(window_->size(), QSize(646, 430));
}

TEST_F(MainWindowTest, TrayClickAndMenuHideAndShowTheWindow) {
  Compose(FreeLoopbackPort());
  auto* tray = window_->findChild<QSystemTrayIcon*>(QStringLiteral("托盘图标"));
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->toolTip(), "局域网点歌服务端！");
  const QStringList items = {"显示", "隐藏", "关于", "退出"};
  QStringList shown;
  for (QAction* a : tray->contextMenu()->actions()) shown << a->text();
  EXPECT_EQ(shown, items);

  // Emitting activated as a click on the tray icon hides a shown window and shows a hidden one.
  emit tray->activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(window_->isVisible());
  emit tray->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window_->isVisible());
  TriggerMenuItem("菜单", "隐藏");
  EXPECT_FALSE(window_->isVisible());
  TriggerMenuItem("菜单", "显示");
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, OperatorToolsReachTheSelectedUserOnly) {
  const int port = FreeLoopbackPort();
  Compose(port);
  StartServer();
  ProtocolPeer ann, bob;
  ASSERT_TRUE(ann.Connect(port));
  ASSERT_TRUE(bob.Connect(port));
  ASSERT_TRUE(ann.Join("Ann", "10.0.0.2"));
  // Waiting for Ann's log line before Bob joins fixes the row order as Ann, then Bob.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Log().endsWith("\nAnn登陆点歌"); }));
  ASSERT_TRUE(bob.Join("Bob", "10.0.0.3"));
  auto* view = Find<QTableView>("超级列表框1");
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->model()->rowCount() == 2; }));
  EXPECT_EQ(Column(view, 0), (QStringList{"Ann", "Bob"}));
  EXPECT_EQ(Column(view, 1), (QStringList{"10.0.0.2", "10.0.0.3"}));
  EXPECT_EQ(Column(view, 4), (QStringList{"正常点歌", "正常点歌"}));

  // Row 1 is Bob, so each operator action below must reach Bob's connection only.
  view->selectRow(1);
  TriggerMenuItem("踢人", "禁止点歌");
  EXPECT_FALSE(bob.WaitFor("禁止点歌", 3s).command.empty());
  ASSERT_TRUE(ProcessEventsUntil([&] {
    // The user's state column follows each command the operator sent.
    return Column(view, 4) == QStringList({"正常点歌", "禁止点歌"});
  }));
  TriggerMenuItem("踢人", "解除封印");
  EXPECT_FALSE(bob.WaitFor("正常点歌", 3s).command.empty());
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return Column(view, 4) == QStringList({"正常点歌", "正常点歌"});
  }));
  TriggerMenuItem("踢人", "踢出此人");
  EXPECT_FALSE(bob.WaitFor("卸载", 3s).command.empty());

  // The broadcasts of the operator controls go to everybody.
  Click(Find<QCheckBox>("切歌选择框"));
  EXPECT_FALSE(ann.WaitFor("允许切歌", 3s).command.empty());
  EXPECT_FALSE(bob.WaitFor("允许切歌", 3s).command.empty());

  for (const char* command : {"禁止点歌", "正常点歌", "卸载"}) {
    // Ann was never selected, so none of the per-user commands may have reached her.
    EXPECT_TRUE(ann.MessagesOf(command).empty()) << command;
  }

  // Bob's connection ends: his row goes and the log says so.
  bob.Close();
  // The closed connection takes its row out of the user list.
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->model()->rowCount() == 1; }));
  EXPECT_TRUE(Log().endsWith("\nBob离开了"));
}

TEST_F(MainWindowTest, ContextMenusOpenOnlyOverASelectedRow) {
  Compose(FreeLoopbackPort());
  AddRequest("Ann", "One");
  auto* view = Find<QTableView>("已点歌曲列表");
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->model()->rowCount() == 1; }));
  QMenu* menu = Find<QMenu>("歌曲操作");
  auto right_click = [&] {
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    // The context-menu event is sent straight to the viewport at the centre of the first row,
    // without a real mouse.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
  };

  right_click();
  // Over a row that is not selected the menu stays closed.
  EXPECT_FALSE(menu->isVisible());
  view->selectRow(0);
  right_click();
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
}

TEST_F(MainWindowTest, QueueEditingAndDoubleClickPlayGoToTheEngine) {
  Compose(FreeLoopbackPort());
  // Four requests from one user give the queue in the order A, B, C, D.
  for (const char* title : {"A", "B", "C", "D"}) AddRequest("Ann", title);
  auto* view = Find<QTableView>("已点歌曲列表");
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->model()->rowCount() == 4; }));
  EXPECT_EQ(Column(view, 1), (QStringList{"A", "B", "C", "D"}));
  EXPECT_EQ(Column(view, 3)[0], "http://song/A");

  view->selectRow(1);
  // Row 1 is "B", so deleting it leaves A, C, D.
  TriggerMenuItem("歌曲操作", "删除选中");
  ASSERT_TRUE(ProcessEventsUntil([&] { return Column(view, 1) == QStringList({"A", "C", "D"}); }));

  // A double-click below the last row plays nothing.
  const QRect last = view->visualRect(view->model()->index(2, 0));
  // Makes sure there is empty viewport below the last row to double-click on.
  ASSERT_LT(last.bottom() + 10, view->viewport()->height());
  DoubleClick(view->viewport(), QPoint(10, last.bottom() + 10));
  // Delivers anything the double-click posted before the player's calls are read.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(PlayerCalls().empty());

  // A double-click on "C" plays it and takes its row out after the short pause. It comes
  // after the one below the rows, so whatever that one started would be here first.
  DoubleClick(view->viewport(), view->visualRect(view->model()->index(1, 1)).center());
  ASSERT_TRUE(ProcessEventsUntil([&] { return Column(view, 1) == QStringList({"A", "D"}); }));
  std::vector<std::string> creates;
  for (const auto& call : PlayerCalls()) {
    if (call.starts_with("create ")) creates.push_back(call);
  }
  EXPECT_EQ(creates, (std::vector<std::string>{"create http://song/C"}));
  // The create for "C" is the player's second recorded call.
  EXPECT_EQ(PlayerCalls().at(1), "create http://song/C");
  ASSERT_TRUE(ProcessEventsUntil([&] { return Find<QLabel>("歌曲名称")->text() == "C - Singer"; }));
  EXPECT_EQ(Find<QGroupBox>("分组框3")->title(), "正在点歌播放");
  EXPECT_EQ(Find<QLabel>("透明标签2")->text(), "当前歌曲来自 Ann 点播的《C》");

  TriggerMenuItem("歌曲操作", "清空所有");
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->model()->rowCount() == 0; }));
}

TEST_F(MainWindowTest, PicShowsTheDownloadedCoverAndTheDefaultAfterStop) {
  LocalHttpServer http;
  // A red picture of 16 pixels; only its centre pixel is compared.
  const std::string png = PngOf(Qt::red, 16);
  http.server().Get("/cover.png", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(png, "image/png");
  });
  http.Start();
  Compose(FreeLoopbackPort());
  StartServer();
  auto* pic = Find<QLabel>("Pic");
  // The colour of the shown picture's centre pixel, or an invalid colour when no picture is shown.
  auto centre_colour = [&] {
    const QImage image = pic->pixmap().toImage();
    return image.isNull() ? QColor() : QColor(image.pixel(image.width() / 2, image.height() / 2));
  };
  const QColor default_colour = centre_colour();
  ASSERT_TRUE(default_colour.isValid());
  // The default picture must not be red, or the change to the downloaded cover could not be seen.
  EXPECT_NE(default_colour, QColor(Qt::red));

  AddRequest("Ann", "Red", http.Url("/cover.png"));
  OnEngine([this] { engine_->PlayRowNow(0); });
  ASSERT_TRUE(ProcessEventsUntil([&] { return centre_colour() == QColor(Qt::red); }));

  Click(Find<QPushButton>("关闭服务端"));
  // Stopping the server brings back the same default picture and the no-song text.
  ASSERT_TRUE(ProcessEventsUntil([&] { return centre_colour() == default_colour; }));
  EXPECT_EQ(Find<QLabel>("歌曲名称")->text(), "当前暂无播放歌曲");
}

TEST_F(MainWindowTest, SliderSeeksOnReleaseAndPictureButtonsFollowThePause) {
  Compose(FreeLoopbackPort());
  StartServer();
  AddRequest("Ann", "Song");
  OnEngine([this] { engine_->PlayRowNow(0); });
  const StreamHandle stream = OnEngine([this] { return engine_->current_stream(); });
  ASSERT_NE(stream, 0);
  const std::string prefix = "seek " + std::to_string(stream) + " ";

  auto* slider = Find<QSlider>("歌曲进度");
  // While the handle is held the slider position moves but no seek is sent.
  slider->setSliderDown(true);
  slider->setSliderPosition(500);
  // A tick while the operator holds the handle does not pull it away.
  OnEngine([this] { engine_->ProgressTick(ProgressMode::kRequest); });
  CatchUpWithEngine();
  EXPECT_EQ(slider->value(), 500);
  slider->setSliderDown(false);
  // The song is 3:00 long, so position 500 is half of it: 90 seconds, sent as 90 × kBytesPerSecond
  // bytes.
  const std::string seek_half = prefix + std::to_string(90 * kBytesPerSecond);
  ASSERT_TRUE(ProcessEventsUntil([&] { return PlayerCalls().back() == seek_half; }));
  // The seek's own tick shows the new place.
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return Find<QLabel>("歌曲时间")->text() == "01:30 | 03:00"; }));

  auto* pause = Find<QToolButton>("暂停播放");
  auto* resume = Find<QToolButton>("继续播放");
  // Only the pause button shows while playing; clicking it swaps the two buttons and pauses the
  // stream.
  EXPECT_FALSE(pause->isHidden());
  EXPECT_TRUE(resume->isHidden());
  Click(pause);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !resume->isHidden() && pause->isHidden(); }));
  EXPECT_EQ(PlayerCalls().back(), "pause " + std::to_string(stream));
  Click(resume);
  ASSERT_TRUE(ProcessEventsUntil([&] { return resume->isHidden() && !pause->isHidden(); }));
  EXPECT_EQ(PlayerCalls().back(), "play " + std::to_string(stream));

  // "切歌" with an empty queue asks the radio for the next song; its list is empty here.
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return Find<QTableView>("已点歌曲列表")->model()->rowCount() == 0; }));
  // The queue is empty, so the skip button asks the radio, and its empty list is reported in the
  // log.
  Click(Find<QToolButton>("切歌"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Log().contains("随机电台歌曲列表为空"); }));

  // A key moves the slider without a held handle: that seeks at once, and the snapshots
  // that follow move the slider without seeking again.
  QTest::keyClick(slider, Qt::Key_End);
  const std::string seek_end = prefix + std::to_string(180 * kBytesPerSecond);
  ASSERT_TRUE(ProcessEventsUntil([&] { return PlayerCalls().back() == seek_end; }));
  CatchUpWithEngine();
  std::vector<std::string> seeks;
  for (const auto& call : PlayerCalls()) {
    if (call.starts_with("seek ")) seeks.push_back(call);
  }
  // Exactly two seeks: the snapshots after the key move the slider without sending another seek.
  EXPECT_EQ(seeks, (std::vector<std::string>{seek_half, seek_end}));
}

TEST_F(MainWindowTest, VoiceWindowSendsOnlyWhileTheSwitchIsOn) {
  Compose(FreeLoopbackPort());
  auto* label = Find<QLabel>("标签3");
  VoiceWindow* voice = window_->voice_window();
  auto* text = Find<QPlainTextEdit>("语音播报内容");
  auto* send = Find<QPushButton>("发送语音");
  EXPECT_EQ(text->toPlainText(), "请输入你想要说的话");

  // With the switch off, a double-click on the label does not open the voice window and sending
  // stays disabled.
  DoubleClick(label, label->rect().center());
  EXPECT_FALSE(voice->isVisible());
  EXPECT_FALSE(send->isEnabled());

  Click(Find<QCheckBox>("语音开启选择框"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return label->text() == "语音播报(双击此处)"; }));
  EXPECT_TRUE(text->isEnabled());
  EXPECT_TRUE(send->isEnabled());
  DoubleClick(label, label->rect().center());
  EXPECT_TRUE(voice->isVisible());
  EXPECT_TRUE(voice->isModal());
  EXPECT_EQ(text->toPlainText(), "请输入你想要说的话");

  // Each visit to the box clears it.
  QFocusEvent focus_in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(text, &focus_in);
  EXPECT_EQ(text->toPlainText(), "");

  auto* voices = Find<QComboBox>("组合框1");
  // Three steps down from the first voice make the engine's voice 3, the number sent with the
  // text.
  for (int i = 0; i < 3; ++i) QTest::keyClick(voices, Qt::Key_Down);
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return OnEngine([this] { return engine_->controls().voice; }) == 3; }));
  text->setPlainText("大家好");
  Click(send);
  // The speaker records each text with its voice, read on the engine thread.
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return !OnEngine([this] { return with_fakes_->speaker.spoken; }).empty(); }));
  EXPECT_EQ(OnEngine([this] { return with_fakes_->speaker.spoken; }),
            (std::vector<std::pair<std::string, int>>{{"大家好", 3}}));
  EXPECT_TRUE(voice->isVisible());  // the window stays open

  // Turning the switch off disables the box and the send button, and the label drops its
  // double-click hint.
  Click(Find<QCheckBox>("语音开启选择框"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !send->isEnabled(); }));
  EXPECT_FALSE(text->isEnabled());
  EXPECT_EQ(label->text(), "语音播报");
  voice->close();
}

// A listener sends texts made to restyle the operator's screen: the now-playing labels
// show them as the characters they are.
class HostileTextTest : public MainWindowTest,
                        public ::testing::WithParamInterface<quilla::testing::HostileText> {};

TEST_P(HostileTextTest, NowPlayingLabelsShowTheCharactersSent) {
  using quilla::testing::ShowsLiterally;
  // The hostile text may refer to a picture file, which is placed as red.png in the test's
  // directory.
  const auto text = quilla::testing::WithPictureFile(GetParam(), dir_ / "red.png");
  const std::string& sent = text.sent;
  const QString shown = QString::fromStdString(text.shown);
  const QString lyrics = QString::fromStdString(text.shown_as_lyrics);
  const int port = FreeLoopbackPort();
  Compose(port);
  StartServer();
  ProtocolPeer eve;
  ASSERT_TRUE(eve.Connect(port));
  ASSERT_TRUE(eve.Join("Eve"));
  // The hostile text is sent as the song's title and as its lyric line.
  ASSERT_TRUE(eve.Send(protocol::BuildRequestSong(
      {"Eve", sent, "Singer", "http://song/1", "http://cover/1", "[00:00.00]" + sent})));
  auto* queue = Find<QTableView>("已点歌曲列表");
  ASSERT_TRUE(ProcessEventsUntil([&] { return queue->model()->rowCount() == 1; }));
  EXPECT_EQ(Column(queue, 1), QStringList{shown});

  OnEngine([this] { engine_->PlayRowNow(0); });
  // A tick after the play fills the lyric label, which the filtered scheduler would not do by
  // itself.
  OnEngine([this] { engine_->ProgressTick(ProgressMode::kRequest); });
  CatchUpWithEngine();
  EXPECT_TRUE(ShowsLiterally(Find<QLabel>("歌曲名称"), shown + " - Singer"));
  EXPECT_TRUE(ShowsLiterally(Find<QLabel>("透明标签2"),
                             QStringLiteral("当前歌曲来自 Eve 点播的《") + shown + "》"));
  EXPECT_TRUE(ShowsLiterally(Find<QLabel>("歌词文本"), lyrics));
  // No label of the window guesses: whatever it is given later is shown as text as well.
  EXPECT_EQ(quilla::testing::LabelsNotPlain(*window_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileTextTest,
                         ::testing::ValuesIn(quilla::testing::HostileTexts()),
                         quilla::testing::HostileTextName());

}  // namespace
}  // namespace quilla::server::testing
