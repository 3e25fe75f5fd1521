// The real quilla_server, headless, driven through its console and talked to by real
// protocol peers over loopback.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "settings/ini_file.h"
#include "support/headless_server.h"
#include "support/protocol_peer.h"
#include "support/wait_until.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;

class HeadlessServerTest : public ::testing::Test {
 protected:
  // An ASSERT in a helper returns only from the helper, so a test that calls it still goes on
  // after a failed start.
  void StartServer() { ASSERT_TRUE(server_.Start()) << server_.Transcript(); }

  HeadlessServer server_{QUILLA_SERVER_BINARY};
  const std::filesystem::path& dir_ = server_.config_dir();
};

TEST_F(HeadlessServerTest, ConsoleCommandsReachThePeers) {
  StartServer();
  // Each line gets its own ten seconds.
  for (const char* line :
       {"服务端启动中....", "服务端启动成功", "音乐系统开启中....", "音乐系统初始化成功"}) {
    EXPECT_TRUE(server_.WaitForLine(line, 10s)) << line;
  }
  // The log lines carry no CR LF of their own.
  for (const auto& l : server_.Lines()) EXPECT_EQ(l.find('\r'), std::string::npos) << l;

  ProtocolPeer ann;
  ASSERT_TRUE(ann.Connect(server_.port()));
  ASSERT_TRUE(ann.Join("Ann"));
  // The join state is the first thing awaited; its payload is the "nothing playing" text between
  // its separators.
  const Received first = ann.WaitFor("首次获取", 5s);
  EXPECT_EQ(first.payload, "g【*】c当前暂无播放歌曲g【*】c");
  // These are the values expected before the console changes anything.
  EXPECT_EQ(ann.WaitFor("时间间隔", 10s).payload, "1");
  EXPECT_EQ(ann.WaitFor("切歌按钮显示", 10s).payload, "假");
  EXPECT_TRUE(server_.WaitForLine("Ann登陆点歌", 10s));

  // An empty handle means the console listed no user named Ann.
  const std::string handle = server_.UserHandle("Ann");
  ASSERT_FALSE(handle.empty()) << server_.Transcript();

  server_.Type("allow-skip on");
  EXPECT_FALSE(ann.WaitFor("允许切歌", 5s).command.empty());
  server_.Type("interval 30");
  // The third argument asks for the payload "30", so the "时间间隔" of "1" already received does not
  // satisfy this wait.
  EXPECT_FALSE(ann.WaitFor("时间间隔", 5s, "30").command.empty());
  server_.Type("ban " + handle);
  EXPECT_FALSE(ann.WaitFor("禁止点歌", 5s).command.empty());
  // Still listed after the ban, now in the banned state.
  server_.Type("users");
  // A users line is tab-separated: handle, name, address, then the state last.
  EXPECT_TRUE(server_.WaitForLineWhere(
      [&](const std::string& line) {
        return line.starts_with(handle + "\tAnn\t127.0.0.1\t") && line.ends_with("\t禁止点歌");
      },
      5s))
      << server_.Transcript();
  server_.Type("unban " + handle);
  EXPECT_FALSE(ann.WaitFor("正常点歌", 5s).command.empty());
  server_.Type("kick " + handle);
  // The server only asks the client to go; the peer is closed below by the test itself.
  EXPECT_FALSE(ann.WaitFor("卸载", 5s).command.empty());

  server_.Type("dance");
  EXPECT_TRUE(server_.WaitForLine("未知命令：dance", 5s));

  // The client ends itself after a kick; its departure is logged by name.
  ann.Close();
  EXPECT_TRUE(server_.WaitForLine("Ann离开了", 5s));
}

TEST_F(HeadlessServerTest, EndOfInputKeepsServingAndTermSavesTheSettings) {
  StartServer();
  // Both commands are typed before input ends, so the server has them before the end of input.
  server_.Type("interval 12");
  server_.Type("users");
  server_.CloseInput();
  ProtocolPeer bob;
  ASSERT_TRUE(bob.Connect(server_.port()));
  ASSERT_TRUE(bob.Join("Bob"));
  // The interval set before input closed reaches a peer that joins afterwards, so the server is
  // still serving.
  EXPECT_EQ(bob.WaitFor("时间间隔", 5s, "12").payload, "12");

  // SIGTERM must end the process with status 0 and leave the interval and the "是否选中" value written
  // to sys.ini.
  EXPECT_EQ(server_.SignalAndWait(SIGTERM, 10s), 0);
  EXPECT_EQ(settings::ReadProfileString(dir_ / "sys.ini", "Wind", "时间间隔"), "12");
  EXPECT_EQ(settings::ReadProfileString(dir_ / "sys.ini", "Wind", "是否选中"), "假");
}

TEST_F(HeadlessServerTest, StopClosesEveryConnectionAndListsNobody) {
  StartServer();
  ProtocolPeer ann;
  ASSERT_TRUE(ann.Connect(server_.port()));
  ASSERT_TRUE(ann.Join("Ann"));
  ASSERT_FALSE(ann.WaitFor("首次获取", 5s).command.empty());
  server_.Type("stop");
  EXPECT_TRUE(server_.WaitForLine("服务端已停止", 10s));
  EXPECT_TRUE(server_.WaitForLine("Ann离开了", 10s));
  EXPECT_TRUE(server_.WaitForLine("音乐系统已关闭", 5s));
  EXPECT_TRUE(WaitUntil([&ann] { return ann.closed(); }, 10s));
  // The console answers in order: once "dance" is answered, "users" has listed nobody.
  server_.Type("users");
  server_.Type("dance");
  ASSERT_TRUE(server_.WaitForLine("未知命令：dance", 5s));
  // With no time to wait, this can only look at the lines already printed, which the answer to
  // "dance" has shown to be complete.
  EXPECT_FALSE(server_.WaitForLine("\tAnn\t", 0ms)) << server_.Transcript();
  server_.Type("start");
  // Two, because the first start and this restart each print it.
  EXPECT_TRUE(server_.WaitForLines("服务端启动成功", 2, 10s)) << server_.Transcript();
  ProtocolPeer bob;
  ASSERT_TRUE(bob.Connect(server_.port()));
  ASSERT_TRUE(bob.Join("Bob"));
  EXPECT_FALSE(bob.WaitFor("首次获取", 5s).command.empty()) << "serving again";
  EXPECT_EQ(server_.Quit(), 0);
}

TEST_F(HeadlessServerTest, APortInUseGivesTheFailureAndItsReason) {
  // A second server on the same folder and the same port is started first, so server_ finds the
  // port taken.
  HeadlessServer first(QUILLA_SERVER_BINARY, dir_, server_.port());
  ASSERT_TRUE(first.Start()) << first.Transcript();
  // Launch rather than Start, because this server is expected to fail to start.
  ASSERT_TRUE(server_.Launch());
  ASSERT_TRUE(server_.WaitForLine("服务端启动失败！！！", 10s)) << server_.Transcript();
  // One more line says why.
  std::string reason;
  // The result of the wait is not checked; an empty reason fails the expectation below.
  WaitUntil(
      [&] {
        const auto lines = server_.Lines();
        // Stopping at size minus one keeps lines[j + 1] in range; the last failure line found
        // wins.
        for (std::size_t j = 0; j + 1 < lines.size(); ++j) {
          if (lines[j].find("服务端启动失败！！！") != std::string::npos) reason = lines[j + 1];
        }
        return !reason.empty();
      },
      10s);
  EXPECT_NE(reason.find(std::to_string(server_.port())), std::string::npos) << server_.Transcript();
  EXPECT_EQ(server_.Quit(), 0);
  EXPECT_EQ(first.Quit(), 0);
}

}  // namespace
}  // namespace quilla::testing
