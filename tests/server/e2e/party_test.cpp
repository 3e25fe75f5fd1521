// A whole party on loopback: the real headless server with the null audio output, the
// stand-in media host, radio and speech service, and two protocol peers.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/headless_server.h"
#include "support/protocol_peer.h"
#include "support/stand_in_services.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Where `message` stands in what `peer` received (the order in which the server sent),
// counting from `from`; the end of the list when it never came.
std::size_t IndexOf(const ProtocolPeer& peer, const std::string& command, const std::string& text,
                    std::size_t from = 0) {
  const auto messages = peer.Messages();
  for (std::size_t i = from; i < messages.size(); ++i) {
    if (messages[i].command == command && messages[i].payload.find(text) != std::string::npos) {
      return i;
    }
  }
  return messages.size();
}

// The progress ticks `peer` received while the song stood at `position` ("mm:ss"), by the
// song's own clock: each tick's time text ("mm:ss | mm:ss") says where it was.
std::size_t TicksAt(const ProtocolPeer& peer, const std::string& position) {
  std::size_t n = 0;
  for (const auto& m : peer.MessagesOf("歌曲时间")) n += m.payload.starts_with(position + " |");
  return n;
}

class PartyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start({.services = web_.Services()})) << server_.Transcript();
    port_ = server_.port();
    ASSERT_TRUE(ann_.Connect(port_));
    ASSERT_TRUE(bob_.Connect(port_));
    ASSERT_TRUE(ann_.Join("Ann"));
    ASSERT_FALSE(ann_.WaitFor("首次获取", 5s).command.empty());
    ASSERT_TRUE(bob_.Join("Bob"));
    ASSERT_FALSE(bob_.WaitFor("首次获取", 5s).command.empty());
  }
  void RequestSong(ProtocolPeer& peer, const std::string& requester, const std::string& title,
                   const std::string& file, const std::string& lyrics) {
    protocol::SongRequest r{requester,
                            title,
                            "Singer",
                            web_.Url("/song/" + file + ".wav"),
                            web_.Url("/pic/" + title + ".jpg"),
                            lyrics};
    ASSERT_TRUE(peer.Send(protocol::BuildRequestSong(r)));
  }

  StandInServices web_{ReadBytes(QUILLA_ANNOUNCEMENT_MP3)};
  HeadlessServer server_{QUILLA_SERVER_BINARY};
  int port_ = 0;
  ProtocolPeer ann_;
  ProtocolPeer bob_;
};

TEST_F(PartyTest, RequestsPlayInOrderThenTheRadioTakesOver) {
  const auto requested = Clock::now();
  RequestSong(ann_, "Ann", "First", "a", "[00:00.50]开始\r\n[00:01.20]第二句\r\n");
  EXPECT_EQ(bob_.WaitFor("歌曲增加", 5s).payload, "First-Ann");
  const Received started = bob_.WaitFor("歌曲播放", 8s);
  ASSERT_EQ(started.payload, "Anng【*】cFirstg【*】cSingerg【*】c" + web_.Url("/pic/First.jpg"));
  EXPECT_LT(started.at - requested, 5s) << "the request timer's second, not a long wait";

  // Progress and time, ten times a second by the song's own clock: count the ticks that
  // came while it stood at second 1, once second 2 has begun. (A busy machine may make a
  // timer late, hence the slack; a tick that went out at some other pace would not fit.)
  ASSERT_FALSE(bob_.WaitFor("歌曲时间", 10s, "00:02 | 00:03").command.empty());
  const std::size_t ticks = TicksAt(bob_, "00:01");
  EXPECT_GE(ticks, 4u);
  EXPECT_LE(ticks, 16u);
  EXPECT_EQ(bob_.MessagesOf("歌曲时间").size(), bob_.MessagesOf("歌曲进度").size());
  // The lyrics line of second 1.2 comes after the ticks of second 1 have begun.
  ASSERT_FALSE(bob_.WaitFor("歌词变更", 5s, "第二句").command.empty());
  EXPECT_GT(IndexOf(bob_, "歌词变更", "第二句"), IndexOf(bob_, "歌曲时间", "00:01 | 00:03"));

  // The second request starts when the first ends, announced to everyone: the first song
  // was not cut short (it played into its last second), and no long gap followed it.
  RequestSong(bob_, "Bob", "Second", "b", "[00:01.00]x");
  const Received second = ann_.WaitFor("歌曲播放", 8s, "Second");
  ASSERT_FALSE(second.command.empty());
  const std::size_t second_at = IndexOf(ann_, "歌曲播放", "Second");
  EXPECT_LT(IndexOf(ann_, "歌曲时间", "00:02 | 00:03"), second_at);
  EXPECT_LT(second.at - started.at, 5500ms);

  // With "随机播放" ticked the radio follows the empty queue.
  server_.Type("random on");
  const Received radio = ann_.WaitFor("系统随机", 8s);
  ASSERT_EQ(radio.payload, "系统随机g【*】cRadio 101g【*】cDJg【*】c" + web_.Url("/pic/101.jpg"));
  // After the second song had played into its last second.
  EXPECT_LT(IndexOf(ann_, "歌曲时间", "00:02 | 00:03", second_at), IndexOf(ann_, "系统随机", ""));
  EXPECT_FALSE(ann_.WaitFor("歌词变更", 3s, "电台第一句").command.empty());
}

TEST_F(PartyTest, AClientSkipsToTheNextRequest) {
  RequestSong(ann_, "Ann", "Long", "long", "[00:00.50]x");
  RequestSong(ann_, "Ann", "Next", "a", "[00:00.50]y");
  ASSERT_FALSE(bob_.WaitFor("歌曲播放", 5s, "Long").command.empty());
  // Half a second into the song: its lyric line has been shown.
  ASSERT_FALSE(bob_.WaitFor("歌词变更", 5s, "x").command.empty());
  // The operator lets the listeners skip; Bob's button shows.
  server_.Type("allow-skip on");
  ASSERT_FALSE(bob_.WaitFor("允许切歌", 5s).command.empty());
  ASSERT_TRUE(bob_.Send(protocol::BuildClientSkip("Bob")));
  EXPECT_EQ(ann_.WaitFor("切歌提示", 5s).payload, "当前歌曲已被 Bob 切掉");
  EXPECT_FALSE(ann_.WaitFor("歌曲播放", 5s, "Next").command.empty());
  server_.Type("queue");
  server_.Type("users");
  EXPECT_TRUE(server_.WaitForLine("\tBob\t", 5s));
}

TEST_F(PartyTest, SongsAndMessagesAreSpokenThroughTheSpeechService) {
  server_.Type("voice on");
  server_.Type("voice-select 3");
  RequestSong(ann_, "Ann", "晴天", "a", "[00:01.00]x");
  ASSERT_FALSE(bob_.WaitFor("歌曲播放", 5s).command.empty());
  EXPECT_TRUE(web_.WaitForSpoken("即将播放的歌曲来自 Ann 点播的晴天|tok-42|3", 5s));
  server_.Type("say 大家好");
  EXPECT_TRUE(web_.WaitForSpoken("大家好|tok-42|3", 5s));
  // A client's message is spoken even with the switch off.
  server_.Type("voice off");
  ASSERT_TRUE(bob_.Send(protocol::BuildVoiceMessage("Bob想对Ann说，生日快乐")));
  EXPECT_TRUE(web_.WaitForSpoken("Bob想对Ann说，生日快乐|tok-42|3", 5s));
  server_.Type("say 不该说");
  EXPECT_TRUE(server_.WaitForLine("语音播报未开启", 5s));
}

}  // namespace
}  // namespace quilla::testing
