// The real quilla_server killed and started again on the same folder: the queue, the
// switches and the song that played (near where it stopped) come back; a damaged state
// file is set aside and the server starts empty.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/core/server_state.h"
#include "support/headless_server.h"
#include "support/local_http_server.h"
#include "support/protocol_peer.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;

constexpr double kSongSeconds = 90;

// "mm:ss | mm:ss" (position and length) -> the position in seconds.
int ShownSeconds(const std::string& time_text) {
  return std::stoi(time_text.substr(0, 2)) * 60 + std::stoi(time_text.substr(3, 2));
}

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home without music: the library scans nothing of the user's.
    ASSERT_EQ(setenv("HOME", home_.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1), 0);
    port_ = FreeLoopbackPort();
  }

  // The server on this test's folder and port; a restart is another one of these.
  HeadlessServer Server() const {
    return HeadlessServer(QUILLA_SERVER_BINARY, config_.path(), port_);
  }
  static void Start(HeadlessServer& server) {
    ASSERT_TRUE(server.Start({.arguments = {"--log-state-writes"}})) << server.Transcript();
  }
  static std::size_t CountLines(const ServerProcess& server, const std::string& text) {
    std::size_t n = 0;
    for (const auto& l : server.Lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  static std::string Times(const ProtocolPeer& peer) {
    std::string all = "times:";
    for (const auto& m : peer.MessagesOf("歌曲时间")) all += " " + m.payload;
    return all;
  }
  std::filesystem::path StateFile() const { return config_.path() / "server_state.txt"; }

  TempDir config_;
  TempDir home_;
  int port_ = 0;
};

TEST_F(RestartTest, AKilledServerComesBackWithItsQueueSwitchesAndSong) {
  TempDir music;
  std::string error;
  ASSERT_TRUE(WriteToneFile((music.path() / "tone.mp3").string(), kSongSeconds, &error)) << error;
  LocalHttpServer songs;
  songs.server().set_mount_point("/", music.path().string());
  songs.Start();

  const std::vector<std::string> titles = {"first", "二", "three", "四", "five", "六"};
  {
    HeadlessServer server = Server();
    Start(server);
    ProtocolPeer ann;
    ASSERT_TRUE(ann.Connect(port_));
    ASSERT_TRUE(ann.Join("Ann"));
    ASSERT_FALSE(ann.WaitFor("首次获取", 5s).command.empty());
    for (const auto& title : titles) {
      ASSERT_TRUE(ann.Send(protocol::BuildRequestSong(
          {"Ann", title, "歌手", songs.Url("/tone.mp3"), songs.Url("/cover/" + title),
           "[00:01.00]" + title + "\r\n[00:02.00]la"})));
    }
    // The first request starts; five stay queued.
    ASSERT_FALSE(ann.WaitFor("歌曲播放", 20s, "first").command.empty()) << server.Transcript();
    for (const char* command : {"allow-skip on", "channel 5", "voice-select 2", "random on",
                                "seek 450"}) {
      server.Type(command);
    }
    // 450/1000 of 90 s: the song is at 40 s.
    ASSERT_FALSE(ann.WaitFor("歌曲时间", 10s, "00:40 | 01:30").command.empty())
        << server.Transcript() << Times(ann);
    // The first write that begins after the seek holds it (and the row's removal).
    const std::size_t written = CountLines(server, "state-written");
    ASSERT_TRUE(server.WaitForLines("state-written", written + 1, 10s)) << server.Transcript();
    const auto saved = quilla::server::ParseServerState(ReadBytes(StateFile()));
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(saved->playing.has_value());
    EXPECT_EQ(saved->playing->song.title, "first");
    EXPECT_GE(saved->playing->position_ms, 40'000);
    EXPECT_EQ(saved->queue.size(), 5u);

    ASSERT_EQ(::kill(server.Pid(), SIGKILL), 0);
    EXPECT_NE(server.Wait(10s), 0);
    ann.Close();
  }
  const auto saved = quilla::server::ParseServerState(ReadBytes(StateFile()));
  ASSERT_TRUE(saved.has_value()) << "the kill left a damaged file";
  const double saved_seconds = static_cast<double>(saved->playing->position_ms) / 1000.0;

  HeadlessServer server = Server();
  Start(server);
  ProtocolPeer bob;
  ASSERT_TRUE(bob.Connect(port_));
  ASSERT_TRUE(bob.Join("Bob"));
  // The song resumes as a start, near where it stopped.
  ASSERT_FALSE(bob.WaitFor("歌曲播放", 20s, "first").command.empty()) << server.Transcript();
  const Received time = bob.WaitFor("歌曲时间", 10s, "| 01:30");
  ASSERT_FALSE(time.command.empty()) << server.Transcript();
  EXPECT_NEAR(ShownSeconds(time.payload), saved_seconds, 3.0) << time.payload;
  EXPECT_EQ(bob.WaitFor("切歌按钮显示", 5s).payload, "真");

  // The queue, in its order, with every field.
  server.Type("queue");
  ASSERT_TRUE(server.WaitForLine("4\tAnn\t六\t歌手\t", 10s)) << server.Transcript();
  for (std::size_t row = 0; row < 5; ++row) {
    const std::string line = std::to_string(row) + "\tAnn\t" + titles[row + 1] + "\t歌手\t" +
                             songs.Url("/tone.mp3") + "\t" + songs.Url("/cover/" + titles[row + 1]);
    EXPECT_TRUE(server.WaitForLine(line, 1s)) << line << "\n" << server.Transcript();
  }
  // The switches as they were: what the restarted server saves holds them again.
  EXPECT_EQ(server.Quit(20s), 0);
  const auto after = quilla::server::ParseServerState(ReadBytes(StateFile()));
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->random_play);
  EXPECT_EQ(after->channel_item, 5);
  EXPECT_EQ(after->voice, 2);
  EXPECT_TRUE(after->allow_skip);
  ASSERT_EQ(after->queue.size(), 5u);
  EXPECT_EQ(after->queue[0].lyrics, "[00:01.00]二\r\n[00:02.00]la");
}

TEST_F(RestartTest, ADamagedStateFileIsSetAsideAndTheServerStartsEmpty) {
  quilla::server::ServerState full;
  full.queue.push_back(quilla::server::QueuedSong{0, "Ann", "a", "s", "http://127.0.0.1:9/a", "", ""});
  const std::string whole = quilla::server::SerializeServerState(full);
  for (const std::string& damaged :
       {whole.substr(0, whole.size() / 2), std::string("\x7f" "ELF\x02\x01 garbage\0\xff", 16)}) {
    {
      std::ofstream(StateFile(), std::ios::binary) << damaged;
    }
    HeadlessServer server = Server();
    Start(server);
    EXPECT_TRUE(server.WaitForLine("状态文件已损坏", 5s)) << server.Transcript();
    EXPECT_EQ(ReadBytes(config_.path() / "server_state.txt.damaged"), damaged);
    server.Type("queue");
    server.Type("say 完");
    ASSERT_TRUE(server.WaitForLine("语音播报未开启", 5s)) << server.Transcript();
    EXPECT_EQ(CountLines(server, "\tAnn\t"), 0u) << server.Transcript();
    EXPECT_EQ(server.Quit(20s), 0);
  }
}

}  // namespace
}  // namespace quilla::testing
