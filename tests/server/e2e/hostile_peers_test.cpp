// Hostile and broken peers against the real server runtime over loopback (its TCP
// transport, engine and host; only the player, the speaker and the radio are recording
// fakes): each is refused as the server's rules say and told why, while a well-behaved
// listener on another loopback address is served throughout.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "protocol/server_transport.h"
#include "settings/ini_file.h"
#include "support/protocol_peer.h"
#include "support/server_fakes/runtime_with_fakes.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;
namespace msg = quilla::protocol;
using server::ClientHandle;
using server::ServerEngine;

constexpr auto kWait = 10s;  // ends a test that would hang; nothing waits it out

// Public: the rows of the table reach it through a reference.
class HostilePeersTest : public ::testing::Test {
 public:
  void SetUp() override {
    const auto ini = temp_.path() / "sys.ini";
    // A connection that never joins is closed after one second rather than thirty, so that
    // the table does not sit through the designed deadline.
    ASSERT_TRUE(settings::WriteProfileString(ini, "Limits", "JoinSeconds", "1"));
    server::RuntimeSettings settings;
    settings.sys_ini = ini;
    server_ = std::make_unique<server::testing::RuntimeWithFakes>(settings);
    ASSERT_TRUE(server_->StartServingWithoutSongs());
    port_ = server_->runtime.transport()->port();
    ASSERT_TRUE(good_.Connect(port_));
    ASSERT_TRUE(good_.Join("Good", "127.0.0.2"));
    ASSERT_FALSE(good_.WaitFor("首次获取", kWait).command.empty());
  }

  // Runs `task` on the engine's thread, as the operator's window does.
  void Operator(const std::function<void(ServerEngine&)>& task) {
    ServerEngine& engine = server_->runtime.engine();
    server_->runtime.host().PostAndWait([&] { task(engine); });
  }
  // The handle of the row named `name`, once it is listed.
  ClientHandle HandleOf(const std::string& name) {
    std::optional<ClientHandle> handle;
    WaitUntil([&] {
      Operator([&](ServerEngine& e) {
        for (const auto& u : e.users()) {
          if (u.name == name) handle = u.handle;
        }
      });
      return handle.has_value();
    }, kWait);
    EXPECT_TRUE(handle) << name << " has no row";
    return handle.value_or(0);
  }
  std::size_t QueueSize() {
    std::size_t size = 0;
    Operator([&](ServerEngine& e) { size = e.queue().size(); });
    return size;
  }

  static msg::SongRequest Song(const std::string& title, const std::string& requester = "Good") {
    return {requester, title, "Singer", "http://song/" + title, "http://cover/" + title,
            "[00:01.00]la"};
  }
  // Joins `peer` as `name` and waits for its join state.
  static void JoinAndWait(ProtocolPeer& peer, const std::string& name) {
    ASSERT_TRUE(peer.Join(name));
    ASSERT_FALSE(peer.WaitFor("首次获取", kWait).command.empty()) << name;
  }
  // Sends `block` and waits for the "切歌提示" that refuses it.
  static std::string Refusal(ProtocolPeer& peer, std::string block) {
    const std::size_t before = peer.MessagesOf("切歌提示").size();
    EXPECT_TRUE(peer.Send(std::move(block)));
    EXPECT_TRUE(WaitUntil([&] { return peer.MessagesOf("切歌提示").size() > before; }, kWait));
    const auto notices = peer.MessagesOf("切歌提示");
    return notices.size() > before ? notices[before].payload : std::string();
  }
  static bool WaitClosed(ProtocolPeer& peer) {
    return WaitUntil([&] { return peer.closed(); }, kWait);
  }

  // The well-behaved listener requests a song and hears it announced under its name.
  void ExpectGoodServed(const std::string& title) {
    ASSERT_TRUE(good_.Send(msg::BuildRequestSong(Song(title))));
    EXPECT_FALSE(good_.WaitFor("歌曲增加", kWait, title + "-Good").command.empty()) << title;
  }

  TempDir temp_{"quilla-hostile-"};
  std::unique_ptr<server::testing::RuntimeWithFakes> server_;
  int port_ = 0;
  ProtocolPeer good_{"127.0.0.2"};
};

struct Row {
  std::string what;
  // `peer` has connected from an address of its own and done nothing yet.
  std::function<void(HostilePeersTest&, ProtocolPeer& peer, const std::string& address)> attack;
};

TEST_F(HostilePeersTest, EachIsRefusedWhileAWellBehavedListenerIsServed) {
  const Row rows[] = {
      {"request without joining",
       [](auto& t, ProtocolPeer& peer, auto&) {
         const std::size_t rows_before = t.QueueSize();
         EXPECT_EQ(t.Refusal(peer, msg::BuildRequestSong(Song("Sneaky"))), "请先加入点歌再点歌");
         EXPECT_EQ(t.QueueSize(), rows_before);
       }},
      {"request under another name",
       [](auto& t, ProtocolPeer& peer, auto&) {
         JoinAndWait(peer, "Mallory");
         ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("Forged", "Good"))));
         EXPECT_FALSE(t.good_.WaitFor("歌曲增加", kWait, "Forged-Mallory").command.empty());
       }},
      {"banned request",
       [](auto& t, ProtocolPeer& peer, auto&) {
         JoinAndWait(peer, "Banned");
         const ClientHandle handle = t.HandleOf("Banned");
         t.Operator([&](ServerEngine& e) { e.Ban(handle); });
         ASSERT_FALSE(peer.WaitFor("禁止点歌", kWait).command.empty());
         EXPECT_EQ(t.Refusal(peer, msg::BuildRequestSong(Song("Still"))), "你已经被禁止点歌了");
       }},
      {"banned user reconnecting",
       [](auto& t, ProtocolPeer& peer, const std::string& address) {
         JoinAndWait(peer, "Back");
         const ClientHandle first = t.HandleOf("Back");
         t.Operator([&](ServerEngine& e) { e.Ban(first); });
         ASSERT_FALSE(peer.WaitFor("禁止点歌", kWait).command.empty());
         peer.Close();
         ProtocolPeer again(address);
         ASSERT_TRUE(again.Connect(t.port_));
         ASSERT_TRUE(again.Join("Back again"));
         // The ban comes right after the join state.
         ASSERT_FALSE(again.WaitFor("禁止点歌", kWait).command.empty());
         const auto received = again.Messages();
         ASSERT_GE(received.size(), 4u);
         EXPECT_EQ(received[0].command, "首次获取");
         EXPECT_EQ(received.back().command, "禁止点歌");
         EXPECT_EQ(t.Refusal(again, msg::BuildRequestSong(Song("Again"))), "你已经被禁止点歌了");
         std::string state;
         const ClientHandle second = t.HandleOf("Back again");
         t.Operator([&](ServerEngine& e) {
           for (const auto& u : e.users()) {
             if (u.handle == second) state = u.state;
           }
         });
         EXPECT_EQ(state, "禁止点歌");
       }},
      {"too-fast request",
       [](auto& t, ProtocolPeer& peer, auto&) {
         t.Operator([](ServerEngine& e) { e.SetIntervalText("15"); });
         JoinAndWait(peer, "Hasty");
         ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("First"))));
         ASSERT_FALSE(peer.WaitFor("歌曲增加", kWait, "First-Hasty").command.empty());
         EXPECT_EQ(t.Refusal(peer, msg::BuildRequestSong(Song("Second"))), "点歌过快，请15秒后再点");
         t.Operator([](ServerEngine& e) { e.SetIntervalText("1"); });
       }},
      {"request inside the interval's second of slack (accepted)",
       [](auto& t, ProtocolPeer& peer, auto&) {
         // A 1-second interval: the next request at once is within the slack.
         JoinAndWait(peer, "Prompt");
         ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("One"))));
         ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("Two"))));
         EXPECT_FALSE(t.good_.WaitFor("歌曲增加", kWait, "Two-Prompt").command.empty());
         EXPECT_TRUE(peer.MessagesOf("切歌提示").empty());
       }},
      {"skip while forbidden",
       [](auto& t, ProtocolPeer& peer, auto&) {
         JoinAndWait(peer, "Skipper");
         EXPECT_EQ(t.Refusal(peer, msg::BuildClientSkip("Skipper")), "当前不允许切歌");
       }},
      {"voice flood",
       [](auto& t, ProtocolPeer& peer, auto&) {
         JoinAndWait(peer, "Loud");
         constexpr int kMessages = 20;
         for (int i = 0; i < kMessages; ++i) {
           ASSERT_TRUE(peer.Send(msg::BuildVoiceMessage("Loud " + std::to_string(i))));
         }
         ASSERT_TRUE(WaitUntil([&] {
           return peer.MessagesOf("切歌提示").size() == kMessages - 1;
         }, kWait));
         for (const auto& notice : peer.MessagesOf("切歌提示")) {
           EXPECT_EQ(notice.payload.rfind("语音发送过快，请", 0), 0u) << notice.payload;
         }
         std::vector<std::string> spoken;
         t.Operator([&](ServerEngine&) {
           for (const auto& [text, voice] : t.server_->speaker.spoken) spoken.push_back(text);
         });
         EXPECT_EQ(spoken, std::vector<std::string>{"Loud 0"});
       }},
      {"100,000-character name",
       [](auto& t, ProtocolPeer& peer, auto&) {
         EXPECT_EQ(t.Refusal(peer, msg::BuildUserJoin(std::string(100000, 'n'), "127.0.0.1")),
                   "名字太长了，最多64个字");
         std::size_t users = 0;
         t.Operator([&](ServerEngine& e) { users = e.users().size(); });
         EXPECT_EQ(users, 1u);  // Good alone
         // Not joined: it is closed at the join deadline.
         EXPECT_TRUE(WaitClosed(peer));
       }},
      {"CR LF in a name",
       [](auto& t, ProtocolPeer& peer, auto&) {
         JoinAndWait(peer, "Eve\r\n[12:00]Good离开了");
         t.HandleOf("Eve[12:00]Good离开了");
       }},
      {"a connection that never joins",
       [](auto&, ProtocolPeer& peer, auto&) { EXPECT_TRUE(WaitClosed(peer)); }},
      {"a kicked client that ignores \"卸载\"",
       [](auto& t, ProtocolPeer& peer, auto&) {
         JoinAndWait(peer, "Stubborn");
         const ClientHandle handle = t.HandleOf("Stubborn");
         t.Operator([&](ServerEngine& e) { e.Kick(handle); });
         ASSERT_FALSE(peer.WaitFor("卸载", kWait).command.empty());
         EXPECT_TRUE(WaitClosed(peer));
         // Its row goes with the connection.
         EXPECT_TRUE(WaitUntil([&] {
           bool listed = false;
           t.Operator([&](ServerEngine& e) {
             for (const auto& u : e.users()) listed = listed || u.handle == handle;
           });
           return !listed;
         }, kWait));
       }},
      {"a 501st queued song",
       [](auto& t, ProtocolPeer& peer, auto&) {
         t.Operator([](ServerEngine& e) { e.ClearQueue(); });
         JoinAndWait(peer, "Greedy");
         for (int i = 0; i < 500; ++i) {
           ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("Fill" + std::to_string(i)))));
         }
         ASSERT_FALSE(peer.WaitFor("歌曲增加", kWait, "Fill499-Greedy").command.empty());
         EXPECT_EQ(t.Refusal(peer, msg::BuildRequestSong(Song("Fill500"))),
                   "点歌列表已满（最多500首），请稍后再点");
         EXPECT_EQ(t.QueueSize(), 500u);
         t.Operator([](ServerEngine& e) { e.ClearQueue(); });  // room for Good again
       }},
  };
  int number = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string address = "127.0.0." + std::to_string(++number);
    {
      ProtocolPeer peer(address);
      ASSERT_TRUE(peer.Connect(port_));
      row.attack(*this, peer, address);
    }
    ExpectGoodServed("After " + row.what);
  }
  // Nothing meant for the others ever reached the well-behaved listener.
  EXPECT_FALSE(good_.closed());
  for (const char* command : {"卸载", "禁止点歌"}) {
    EXPECT_TRUE(good_.MessagesOf(command).empty()) << command;
  }
  for (const auto& notice : good_.MessagesOf("切歌提示")) ADD_FAILURE() << notice.payload;
}

}  // namespace
}  // namespace quilla::testing
