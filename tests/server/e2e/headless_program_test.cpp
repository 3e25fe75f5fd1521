// quilla_server_headless, the server without a window library: its console's help, its
// log file, and its link line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/headless_server.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;

// "YYYY-MM-DD hh:mm:ss " and then the line itself.
bool IsStamped(const std::string& line) {
  // Each 'd' in the shape must be a decimal digit and every other character must match exactly, so
  // "1234-56-78 90:12:34 started" passes; the digits are not checked as a real date or time.
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd ";
  // The line must be longer than the stamp, so a bare 20-character stamp with no text after it is
  // rejected.
  if (line.size() <= kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
  }
  return true;
}

class HeadlessProgramTest : public ::testing::Test {
 protected:
  HeadlessServer server_{QUILLA_SERVER_HEADLESS_BINARY};
  // Bound to the server's folder; it works only because server_ is declared, and so built, before
  // it.
  const std::filesystem::path& dir_ = server_.config_dir();
};

TEST_F(HeadlessProgramTest, HelpListsTheCommandsAndTheLogFileGetsEveryLineWithItsTime) {
  const auto log = dir_ / "server.log";
  {
    // A line written before the run lets the test tell appending from overwriting.
    std::ofstream earlier(log);
    earlier << "an earlier run\n";
  }
  ASSERT_TRUE(server_.Start({.arguments = {"--log", log.string()}})) << server_.Transcript();

  server_.Type("help");
  // Each help entry is awaited on its own, and "kick|ban|unban" is matched as that literal text.
  for (const char* command : {"users", "kick|ban|unban", "queue", "library", "help", "quit"}) {
    EXPECT_TRUE(server_.WaitForLine(command, 10s)) << command << "\n" << server_.Transcript();
  }
  for (const auto& line : server_.Lines()) {
    EXPECT_EQ(line.find("未知命令"), std::string::npos) << line;
  }

  ASSERT_EQ(server_.Quit(), 0) << server_.Transcript();

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The earlier line plus at least two stamped lines from this run.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "an earlier run") << "the file is appended to";
  bool started = false;
  // Starts at 1 because the line written beforehand carries no stamp.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(IsStamped(lines[i])) << lines[i];
    if (lines[i].find("服务端启动成功") != std::string::npos) started = true;
  }
  EXPECT_TRUE(started) << "every log line, the start included";
}

TEST_F(HeadlessProgramTest, AnUnwritableLogFileIsReportedAndTheServerServesAnyway) {
  // The folder is never created, so the log cannot be opened, yet the test expects both the
  // complaint and the normal start line.
  ASSERT_TRUE(
      server_.Launch({.arguments = {"--log", (dir_ / "no-such-folder" / "server.log").string()}}));
  EXPECT_TRUE(server_.WaitForLine("无法写入日志文件", 10s)) << server_.Transcript();
  EXPECT_TRUE(server_.WaitForLine("服务端启动成功", 10s)) << server_.Transcript();
  EXPECT_EQ(server_.Quit(), 0);
}

}  // namespace
}  // namespace quilla::testing
