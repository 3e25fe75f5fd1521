// Each defence against slow, idle and greedy peers, with a few attackers from one loopback
// address while a well-behaved listener on another is served throughout. Deadlines are
// short here; the tests wait for the server's own counters and for the attackers' sockets
// to close, never for time to pass.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "server/http/http_server.h"
#include "support/raw_http.h"
#include "support/wait_until.h"

namespace quilla::server::http {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpConnection;
using testing::WaitUntil;

constexpr const char* kListener = "127.0.0.2";
constexpr const char* kAttacker = "127.0.0.3";
// More attackers than handler threads: with a thread per connection they would starve
// the listener.
constexpr int kAttackers = 8;
constexpr std::chrono::milliseconds kDeadline = 1500ms;

const std::string kSearch = "GET /search HTTP/1.1\r\nHost: x\r\n\r\n";

class SlowClientDefencesTest : public ::testing::Test {
 protected:
  void Start(HttpServerLimits limits) {
    limits.handler_threads = 2;
    limits.on_refused = [this](const protocol::RefusedConnections& refused) {
      std::lock_guard lock(mutex_);
      reports_.push_back(refused);
    };
    server_ = std::make_unique<HttpServer>(std::move(limits));
    server_->Get("/search", [](const Request&, Response& response) { response.body = "found"; });
    std::string error;
    ASSERT_TRUE(server_->Start("127.0.0.1", 0, &error)) << error;
  }

  // The given deadlines short, the others long enough never to end a test.
  static HttpServerLimits Short(bool head, bool body, bool idle) {
    HttpServerLimits limits;
    limits.deadlines = {.head = head ? kDeadline : 60s,
                        .body = body ? kDeadline : 60s,
                        .idle = idle ? kDeadline : 60s};
    return limits;
  }

  std::vector<std::unique_ptr<RawHttpConnection>> Attack(int count, const std::string& bytes,
                                                         const char* from = kAttacker) {
    std::vector<std::unique_ptr<RawHttpConnection>> attackers;
    for (int i = 0; i < count; ++i) {
      attackers.push_back(std::make_unique<RawHttpConnection>(server_->port(), from));
      if (!bytes.empty()) attackers.back()->Send(bytes);
    }
    return attackers;
  }

  bool WaitForOpen(std::uint64_t open) {
    return WaitUntil([&] { return server_->Counters().open == open; });
  }

  // One search on a kept-alive connection of the listener; true when it was answered.
  static bool Search(RawHttpConnection& connection) {
    connection.Send(kSearch);
    const auto answer = connection.ReadResponse();
    return answer.status == 200 && answer.body == "found";
  }

  static bool AllClosed(std::vector<std::unique_ptr<RawHttpConnection>>& connections) {
    for (auto& connection : connections) {
      if (!connection->WaitForClose(10s)) return false;
    }
    return true;
  }

  std::mutex mutex_;
  std::vector<protocol::RefusedConnections> reports_;  // guarded by mutex_
  // Last, so it stops (and reports its last refusals) before what it reports to goes.
  std::unique_ptr<HttpServer> server_;
};

TEST_F(SlowClientDefencesTest, HeadsThatDoNotCompleteInTimeAreCutEvenWhileBytesTrickleIn) {
  Start(Short(true, false, false));
  auto attackers = Attack(kAttackers, "GET /search HTTP/1.1\r\n");
  ASSERT_TRUE(WaitForOpen(kAttackers));
  RawHttpConnection listener(server_->port(), kListener);
  EXPECT_TRUE(Search(listener));
  EXPECT_EQ(server_->Counters().cut_head, 0u) << "answered while the attackers were connected";

  // One more that keeps sending a header byte whenever its connection has not closed
  // within a tenth of the deadline: activity does not extend an absolute deadline.
  RawHttpConnection trickler(server_->port(), kAttacker);
  trickler.Send("GET /search HTTP/1.1\r\n");
  bool closed = false;
  for (int bytes = 0; !closed && bytes < 1000; ++bytes) {
    closed = trickler.WaitForClose(kDeadline / 10) || !trickler.Send("X");
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(AllClosed(attackers));
  EXPECT_TRUE(WaitUntil([&] { return server_->Counters().cut_head == kAttackers + 1; }));
  EXPECT_TRUE(Search(listener)) << "the listener's kept-alive connection outlived them";
}

TEST_F(SlowClientDefencesTest, BodiesThatStallAreCut) {
  Start(Short(false, true, false));
  auto attackers = Attack(kAttackers,
                          "POST /search HTTP/1.1\r\nHost: x\r\nContent-Length: 100"
                          "\r\n\r\nonly a part");
  ASSERT_TRUE(WaitForOpen(kAttackers));
  RawHttpConnection listener(server_->port(), kListener);
  EXPECT_TRUE(Search(listener));
  EXPECT_EQ(server_->Counters().cut_body, 0u);
  EXPECT_TRUE(AllClosed(attackers));
  EXPECT_TRUE(WaitUntil([&] { return server_->Counters().cut_body == kAttackers; }));
  EXPECT_EQ(server_->Counters().cut_head, 0u);
}

TEST_F(SlowClientDefencesTest, IdleKeptAliveConnectionsAreClosed) {
  Start(Short(false, false, true));
  auto idle = Attack(kAttackers, kSearch);
  for (auto& connection : idle) ASSERT_EQ(connection->ReadResponse().status, 200);
  RawHttpConnection listener(server_->port(), kListener);
  EXPECT_TRUE(Search(listener));
  EXPECT_TRUE(AllClosed(idle));
  // The listener's own connection went idle as well; a new one is served.
  EXPECT_TRUE(WaitUntil([&] { return server_->Counters().cut_idle == kAttackers + 1; }));
  RawHttpConnection again(server_->port(), kListener);
  EXPECT_TRUE(Search(again));
}

TEST_F(SlowClientDefencesTest, OneAddressGetsNoMoreThanItsShare) {
  HttpServerLimits limits;  // the real deadlines: nothing is cut for time here
  limits.per_address = 4;
  Start(limits);
  auto held = Attack(4, "");
  ASSERT_TRUE(WaitForOpen(4));
  auto refused = Attack(3, "");
  EXPECT_TRUE(AllClosed(refused));
  EXPECT_EQ(server_->Counters().refused_over_address, 3u);
  RawHttpConnection listener(server_->port(), kListener);
  EXPECT_TRUE(Search(listener));
  // A place given up is free again.
  held.pop_back();
  ASSERT_TRUE(WaitForOpen(4));  // three held, and the listener
  RawHttpConnection replacement(server_->port(), kAttacker);
  EXPECT_TRUE(Search(replacement));

  // Told at once of the first refusal, of the others only once the period has passed
  // (here: when the server stops).
  {
    std::lock_guard lock(mutex_);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].over_address, 1u);
    ASSERT_EQ(reports_[0].addresses.size(), 1u);
    EXPECT_EQ(reports_[0].addresses[0].first, kAttacker);
  }
  server_->Stop();
  std::lock_guard lock(mutex_);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].over_address, 2u);
}

TEST_F(SlowClientDefencesTest, TheTotalCapRefusesNewcomersButServesThoseIn) {
  HttpServerLimits limits;
  limits.connections = 6;
  Start(limits);
  RawHttpConnection listener(server_->port(), kListener);
  ASSERT_TRUE(Search(listener));
  auto held = Attack(5, "");
  ASSERT_TRUE(WaitForOpen(6));
  auto refused = Attack(2, "", "127.0.0.4");
  EXPECT_TRUE(AllClosed(refused));
  EXPECT_EQ(server_->Counters().refused_over_total, 2u);
  EXPECT_TRUE(Search(listener));
  EXPECT_EQ(server_->Counters().open, 6u);
}

}  // namespace
}  // namespace quilla::server::http
