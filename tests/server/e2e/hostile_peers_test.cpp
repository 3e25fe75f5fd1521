// Hostile and broken peers against the real server runtime over loopback (its TCP
// transport, engine and host; only the player, the speaker and the radio are recording
// fakes): each is refused as the server's rules say and told why, while a well-behaved
// listener on another loopback address is served throughout.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/message_frame.h"
#include "protocol/messages.h"
#include "protocol/server_transport.h"
#include "settings/ini_file.h"
#include "support/file_limit.h"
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
// One connection of a flood, on a plain socket (a thousand ProtocolPeers would be a
// thousand threads): it leaves from `from`, joins as `name`, and learns whether the server
// admitted it (the join state arrives) or refused it (closed at once).
class RawJoiner {
 public:
  RawJoiner(const std::string& from, int port, const std::string& name)
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in server = local;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd_ < 0 || inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
      return;
    }
    timeval patience{10, 0};  // ends a wait that would hang; an answer comes at once
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string wire;
    protocol::AppendWireMessage(wire, protocol::TagCounter::ForClient().Next(),
                                msg::BuildUserJoin(name, from));
    if (::send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(wire.size())) {
      return;
    }
    char first = 0;
    admitted_ = ::recv(fd_, &first, 1, 0) == 1;
  }
  ~RawJoiner() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawJoiner(const RawJoiner&) = delete;
  RawJoiner& operator=(const RawJoiner&) = delete;
  bool admitted() const { return admitted_; }

 private:
  int fd_;
  bool admitted_ = false;
};

class HostilePeersTest : public ::testing::Test {
 public:
  void SetUp() override {
    const auto ini = temp_.path() / "sys.ini";
    // A connection that never joins is closed after one second rather than thirty, so that
    // the table does not sit through the designed deadline.
    ASSERT_TRUE(settings::WriteProfileString(ini, "Limits", "JoinSeconds", "1"));
    server::RuntimeSettings settings;
    settings.sys_ini = ini;
    server::RuntimeStandIns stand_ins;
    // The server's monotonic clock stands still unless the test moves it (Skip): the
    // rows that count seconds count them exactly, however long the machine takes.
    stand_ins.steady_now = [this, start = std::chrono::steady_clock::now()] {
      return start + std::chrono::milliseconds(skipped_ms_.load());
    };
    server_ = std::make_unique<server::testing::RuntimeWithFakes>(settings, stand_ins);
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
    WaitUntil(
        [&] {
          Operator([&](ServerEngine& e) {
            for (const auto& u : e.users()) {
              if (u.name == name) handle = u.handle;
            }
          });
          return handle.has_value();
        },
        kWait);
    EXPECT_TRUE(handle) << name << " has no row";
    return handle.value_or(0);
  }
  // Open connections once the server has seen every close so far (the row's peer and Good
  // stay open).
  std::size_t SettledConnections(std::size_t expected) {
    const protocol::ServerTransport& transport = *server_->runtime.transport();
    WaitUntil([&] { return transport.connection_count() == expected; }, kWait);
    return transport.connection_count();
  }
  std::size_t QueueSize() {
    std::size_t size = 0;
    Operator([&](ServerEngine& e) { size = e.queue().size(); });
    return size;
  }

  static msg::SongRequest Song(const std::string& title, const std::string& requester = "Good") {
    const std::string song_url = "http://song/" + title;
    const std::string cover_url = "http://cover/" + title;
    return {requester, title, "Singer", song_url, cover_url, "[00:01.00]la"};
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

  // Moves the server's monotonic clock on by `time`, in place of waiting for it.
  void Skip(std::chrono::milliseconds time) { skipped_ms_ += time.count(); }

  TempDir temp_{"quilla-hostile-"};
  std::atomic<std::int64_t> skipped_ms_{0};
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
         EXPECT_EQ(t.Refusal(peer, msg::BuildRequestSong(Song("Second"))),
                   "点歌过快，请15秒后再点");
         t.Operator([](ServerEngine& e) { e.SetIntervalText("1"); });
       }},
      {"request at the interval minus half a second (accepted)",
       [](auto& t, ProtocolPeer& peer, auto&) {
         t.Operator([](ServerEngine& e) { e.SetIntervalText("15"); });
         JoinAndWait(peer, "Prompt");
         ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("One"))));
         ASSERT_FALSE(peer.WaitFor("歌曲增加", kWait, "One-Prompt").command.empty());
         t.Skip(13500ms);  // 13.5 s on: too early
         EXPECT_EQ(t.Refusal(peer, msg::BuildRequestSong(Song("Early"))), "点歌过快，请2秒后再点");
         t.Skip(1000ms);  // 14.5 s: within the second that clients may be early by
         ASSERT_TRUE(peer.Send(msg::BuildRequestSong(Song("Two"))));
         EXPECT_FALSE(t.good_.WaitFor("歌曲增加", kWait, "Two-Prompt").command.empty());
         EXPECT_EQ(peer.MessagesOf("切歌提示").size(), 1u);
         t.Operator([](ServerEngine& e) { e.SetIntervalText("1"); });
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
         ASSERT_TRUE(
             WaitUntil([&] { return peer.MessagesOf("切歌提示").size() == kMessages - 1; }, kWait));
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
         EXPECT_TRUE(WaitUntil(
             [&] {
               bool listed = false;
               t.Operator([&](ServerEngine& e) {
                 for (const auto& u : e.users()) listed = listed || u.handle == handle;
               });
               return !listed;
             },
             kWait));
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
      {"a flood of connections from one address",
       [](auto& t, ProtocolPeer& peer, const std::string& address) {
         JoinAndWait(peer, "Flood");
         ASSERT_EQ(t.SettledConnections(2), 2u);  // Good and this peer
         std::vector<std::unique_ptr<RawJoiner>> flood;
         std::size_t admitted = 1;  // the peer itself
         for (int i = 0; i < 40; ++i) {
           flood.push_back(
               std::make_unique<RawJoiner>(address, t.port_, "Flood" + std::to_string(i)));
           admitted += flood.back()->admitted() ? 1 : 0;
           // With the peer, the first sixteen are admitted; every one after them is refused.
           EXPECT_EQ(flood.back()->admitted(), i < 15) << i;
         }
         EXPECT_EQ(admitted, 16u);
         t.ExpectGoodServed("During the flood");
       }},
      {"the connection cap",
       [](auto& t, ProtocolPeer& peer, auto&) {
         RaiseFileLimit();  // a thousand connections, both ends in this process
         JoinAndWait(peer, "Capper");
         const std::size_t open = t.SettledConnections(2);
         ASSERT_EQ(open, 2u);
         std::vector<std::unique_ptr<RawJoiner>> crowd;
         // From addresses of their own, fifteen each, so that only the cap in all can bite.
         for (std::size_t i = 0; open + crowd.size() < 1000; ++i) {
           const std::string from = "127.0.1." + std::to_string(1 + i / 15);
           crowd.push_back(std::make_unique<RawJoiner>(from, t.port_, "Crowd" + std::to_string(i)));
           ASSERT_TRUE(crowd.back()->admitted()) << "connection " << open + crowd.size();
         }
         const RawJoiner one_more("127.0.2.1", t.port_, "One more");
         EXPECT_FALSE(one_more.admitted());
         std::size_t users = 0;
         t.Operator([&](ServerEngine& e) { users = e.users().size(); });
         EXPECT_EQ(users, 1000u);
         t.ExpectGoodServed("In a full house");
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
