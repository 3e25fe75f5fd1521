// The real quilla_server, headless, with its built-in library and no outside service: a
// protocol peer learns the library's address on joining, searches it with the client's
// own search code, requests a result, and hears it; the announcements are spoken by the
// library and the radio plays the library when the queue is empty. Every address the run
// hands out is on loopback.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless_server.h"
#include "support/library_search.h"
#include "support/protocol_peer.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Fields(const std::string& payload) {
  static const std::string kSeparator = "g【*】c";
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = payload.find(kSeparator, start)) != std::string::npos;) {
    fields.push_back(payload.substr(start, at - start));
    start = at + kSeparator.size();
  }
  fields.push_back(payload.substr(start));
  return fields;
}

bool OnLoopback(const std::string& url) {
  return url.rfind("http://127.", 0) == 0;
}

void Request(ProtocolPeer& peer, const std::string& requester, const client::SongRecord& song) {
  ASSERT_TRUE(peer.Send(protocol::BuildRequestSong(
      {requester, song.title, song.artist, song.url, song.picture, song.lyrics})));
}

class LibraryPartyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home without music, so that without a folder the demo library is chosen.
    ASSERT_EQ(setenv("HOME", home_.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1), 0);
  }
  void TearDown() override { EXPECT_EQ(server_.Quit(20s), 0); }

  // No "Services" keys: the services default to the library.
  void StartServer(const std::vector<std::string>& extra) {
    ASSERT_TRUE(server_.Start({.services_from_library = true, .arguments = extra}))
        << server_.Transcript();
  }
  // Joins `peer` as `name` and returns the library address it was told.
  std::string JoinAndGetLibraryAddress(ProtocolPeer& peer, const std::string& name) {
    EXPECT_TRUE(peer.Connect(server_.port()));
    EXPECT_TRUE(peer.Join(name));
    EXPECT_FALSE(peer.WaitFor("首次获取", 5s).command.empty());
    return peer.WaitFor("曲库地址", 5s).payload;
  }
  // Every service address the server logged, checked to be on loopback.
  void ExpectServicesOnLoopback() {
    ASSERT_TRUE(server_.WaitForLine("服务地址：", 5s)) << server_.Transcript();
    for (const auto& line : server_.Lines()) {
      if (line.find("服务地址：") == std::string::npos) continue;
      for (const char* name : {"电台 ", "语音令牌 ", "语音合成 "}) {
        const auto at = line.find(name);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_TRUE(OnLoopback(line.substr(at + std::string(name).size()))) << line;
      }
    }
  }

  TempDir home_{"quilla-empty-home-"};
  HeadlessServer server_{QUILLA_SERVER_BINARY};
};

TEST_F(LibraryPartyTest, AListenerSearchesTheFolderByPinyinAndHearsTheRequest) {
  TempDir music("quilla-small-music-");
  const std::string sky = (music.path() / "a" / "sky.mp3").string();
  std::filesystem::create_directories(music.path() / "a");
  std::string error;
  ASSERT_TRUE(WriteToneFile(sky, 3.0, &error)) << error;
  ASSERT_TRUE(WriteTags(sky, TestTags().Title("晴空").Artist("测试歌手").Album("第一张")));
  WriteBytes((music.path() / "a" / "sky.lrc").string(), "[00:00.50]晴空万里\n[00:01.50]第二句\n");
  const std::string other = (music.path() / "Other Band - Rain.mp3").string();
  ASSERT_TRUE(WriteToneFile(other, 1.0, &error)) << error;

  StartServer({"--library", music.path().string()});
  ProtocolPeer ann;
  const std::string address = JoinAndGetLibraryAddress(ann, "Ann");
  ASSERT_TRUE(OnLoopback(address)) << address;
  ASSERT_TRUE(server_.WaitForLine("曲库：2 首歌", 20s)) << server_.Transcript();

  // The newcomer only: Ann hears of it once, Bob on his own join.
  ProtocolPeer bob;
  EXPECT_EQ(JoinAndGetLibraryAddress(bob, "Bob"), address);
  EXPECT_FALSE(bob.WaitFor("首次获取", 5s).command.empty());
  EXPECT_EQ(ann.MessagesOf("曲库地址").size(), 1u);

  const auto found = SearchLibrary(address, "qk");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].title, "晴空");
  EXPECT_EQ(found[0].artist, "测试歌手");
  EXPECT_NE(found[0].lyrics.find("晴空万里"), std::string::npos);
  EXPECT_TRUE(OnLoopback(found[0].url)) << found[0].url;
  EXPECT_TRUE(OnLoopback(found[0].picture)) << found[0].picture;
  // The file-name fallback is searchable too.
  const auto rain = SearchLibrary(address, "rain");
  ASSERT_EQ(rain.size(), 1u);
  EXPECT_EQ(rain[0].artist, "Other Band");

  Request(ann, "Ann", found[0]);
  const Received playing = bob.WaitFor("歌曲播放", 10s);
  ASSERT_FALSE(playing.command.empty()) << server_.Transcript();
  EXPECT_EQ(Fields(playing.payload),
            (std::vector<std::string>{"Ann", "晴空", "测试歌手", found[0].picture}));
  // It really plays: the lyrics of its second second come in time.
  EXPECT_FALSE(bob.WaitFor("歌词变更", 5s, "第二句").command.empty());

  server_.Type("library");
  EXPECT_TRUE(server_.WaitForLine("歌曲：2 首", 5s)) << server_.Transcript();
  EXPECT_TRUE(server_.WaitForLine("曲库文件夹：" + music.path().string(), 5s));
  ExpectServicesOnLoopback();
}

TEST_F(LibraryPartyTest, TheDemoLibraryPlaysIsAnnouncedAndFillsTheSilence) {
  StartServer({});
  EXPECT_TRUE(server_.WaitForLine("演示曲库", 5s)) << server_.Transcript();
  ProtocolPeer ann;
  const std::string address = JoinAndGetLibraryAddress(ann, "Ann");
  ASSERT_TRUE(OnLoopback(address)) << address;
  ASSERT_TRUE(server_.WaitForLine("曲库：8 首歌", 30s)) << server_.Transcript();
  ExpectServicesOnLoopback();

  server_.Type("voice on");
  const auto found = SearchLibrary(address, "月亮");
  ASSERT_FALSE(found.empty());
  Request(ann, "Ann", found[0]);
  const Received playing = ann.WaitFor("歌曲播放", 10s);
  ASSERT_FALSE(playing.command.empty()) << server_.Transcript();
  EXPECT_EQ(Fields(playing.payload)[1], found[0].title);
  // The announcement was made here, by the library's speech, in a single request.
  EXPECT_TRUE(server_.WaitForLine("曲库：语音播报已合成", 30s)) << server_.Transcript();

  // With "随机播放" ticked, the radio takes library songs once the queue is empty. (The
  // playing row stays listed for a moment after its start; "clear" empties the queue at
  // once. The song is sought to its end rather than skipped: a skip on an empty queue
  // starts a radio song by itself, ticked or not, and would leave the tick untested.)
  server_.Type("clear");
  server_.Type("seek 1000");
  server_.Type("random on");
  const Received radio = ann.WaitFor("系统随机", 30s);
  ASSERT_FALSE(radio.command.empty()) << server_.Transcript();
  const auto fields = Fields(radio.payload);
  ASSERT_EQ(fields.size(), 4u) << radio.payload;
  EXPECT_EQ(fields[0], "系统随机");
  EXPECT_FALSE(SearchLibrary(address, fields[1]).empty()) << fields[1];
  EXPECT_TRUE(OnLoopback(fields[3])) << fields[3];
}

}  // namespace
}  // namespace quilla::testing
