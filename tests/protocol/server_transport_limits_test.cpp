// The server transport's connection caps over real loopback sockets: 127.0.0.2, 127.0.0.3 ...
// stand for different machines (a socket binds its local address before it connects).

#include "protocol/server_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/file_limit.h"
#include "support/wait_until.h"
#include "transport_test_support.h"

namespace quilla::protocol {
namespace {

using namespace std::chrono_literals;
using testing::RawPeer;
using testing::Recorder;
using Kind = ServerEvent::Kind;

ServerTransportOptions Capped(std::size_t in_all, std::size_t per_address) {
  ServerTransportOptions o;
  o.bind_address = "127.0.0.1";
  o.max_connections = in_all;
  o.max_connections_per_address = per_address;
  return o;
}

std::vector<ServerEvent> OfKind(const std::vector<ServerEvent>& events, Kind kind) {
  std::vector<ServerEvent> out;
  for (const auto& e : events) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

// The reports of refused connections, summed.
class RefusalLog {
 public:
  std::function<void(const RefusedConnections&)> Callback() {
    return [this](const RefusedConnections& r) { reports_.Add(RefusedConnections(r)); };
  }
  Recorder<RefusedConnections>& reports() { return reports_; }
  RefusedConnections Sum() {
    RefusedConnections sum;
    for (const auto& r : reports_.Snapshot()) {
      sum.over_total += r.over_total;
      sum.over_address += r.over_address;
      sum.elsewhere += r.elsewhere;
      for (const auto& a : r.addresses) sum.addresses.push_back(a);
    }
    return sum;
  }

 private:
  Recorder<RefusedConnections> reports_;
};

// Peers connect one after another from the listed addresses; each is either served (a
// kConnected with its address) or closed at once without any event.
TEST(ServerTransportLimitsTest, AdmitsUpToTheCapsAndClosesTheRestWithoutAnEvent) {
  struct Peer {
    const char* from;
    bool admitted;
  };
  struct Case {
    const char* name;
    std::size_t in_all, per_address;
    std::vector<Peer> peers;
    std::uint64_t over_total, over_address;
  } cases[] = {
      {"per address", 0, 2,
       {{"127.0.0.2", true}, {"127.0.0.2", true}, {"127.0.0.2", false}, {"127.0.0.3", true},
        {"127.0.0.3", true}, {"127.0.0.3", false}, {"127.0.0.4", true}},
       0, 2},
      {"in all", 3, 0,
       {{"127.0.0.2", true}, {"127.0.0.2", true}, {"127.0.0.3", true}, {"127.0.0.4", false},
        {"127.0.0.2", false}},
       2, 0},
      {"both", 4, 2,
       {{"127.0.0.2", true}, {"127.0.0.2", true}, {"127.0.0.2", false}, {"127.0.0.3", true},
        {"127.0.0.4", true}, {"127.0.0.5", false}},
       1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefusalLog refusals;
    auto options = Capped(c.in_all, c.per_address);
    options.on_refused = refusals.Callback();
    Recorder<ServerEvent> events;  // outlives the server, whose threads deliver to it
    ServerTransport server(options);
    ASSERT_TRUE(server.Start(0, events.Handler()));
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<std::string> admitted_from;
    for (const auto& p : c.peers) {
      peers.push_back(std::make_unique<RawPeer>(server.port(), p.from));
      if (p.admitted) {
        admitted_from.push_back(p.from);
        ASSERT_TRUE(events.WaitUntil([n = admitted_from.size()](const auto& e) {
          return OfKind(e, Kind::kConnected).size() == n;
        })) << p.from;
      } else {
        ASSERT_TRUE(peers.back()->WaitForClose()) << p.from << " was not refused";
      }
    }
    // The refused ones never reached the handler, and the admitted ones stay open.
    std::vector<std::string> connected_from;
    for (const auto& e : OfKind(events.Snapshot(), Kind::kConnected)) {
      connected_from.push_back(e.remote_address);
    }
    EXPECT_EQ(connected_from, admitted_from);
    EXPECT_EQ(server.connection_count(), admitted_from.size());
    server.Stop();  // reports what the first report did not
    const RefusedConnections sum = refusals.Sum();
    EXPECT_EQ(sum.over_total, c.over_total);
    EXPECT_EQ(sum.over_address, c.over_address);
    EXPECT_TRUE(OfKind(events.Snapshot(), Kind::kClosed).empty());
  }
}

// A place comes free when its connection closes, whichever side closes it.
TEST(ServerTransportLimitsTest, AClosedConnectionGivesItsPlaceBack) {
  Recorder<ServerEvent> events;  // outlives the server, whose threads deliver to it
  ServerTransport server(Capped(2, 1));
  ASSERT_TRUE(server.Start(0, events.Handler()));
  auto connected = [&](std::size_t n) {
    return events.WaitUntil([n](const auto& e) { return OfKind(e, Kind::kConnected).size() == n; });
  };
  auto closed = [&](std::size_t n) {
    return events.WaitUntil([n](const auto& e) { return OfKind(e, Kind::kClosed).size() == n; });
  };
  RawPeer a(server.port(), "127.0.0.2");
  ASSERT_TRUE(connected(1));
  RawPeer b(server.port(), "127.0.0.3");
  ASSERT_TRUE(connected(2));

  RawPeer a_again(server.port(), "127.0.0.2");  // its address is full
  EXPECT_TRUE(a_again.WaitForClose());
  a.Close();  // the peer leaves
  ASSERT_TRUE(closed(1));
  RawPeer a_third(server.port(), "127.0.0.2");
  ASSERT_TRUE(connected(3));

  RawPeer c(server.port(), "127.0.0.4");  // the server is full
  EXPECT_TRUE(c.WaitForClose());
  ASSERT_TRUE(server.Close(OfKind(events.Snapshot(), Kind::kConnected)[1].handle));  // b, kicked
  ASSERT_TRUE(closed(2));
  RawPeer c_again(server.port(), "127.0.0.4");
  ASSERT_TRUE(connected(4));
  EXPECT_EQ(OfKind(events.Snapshot(), Kind::kConnected)[3].remote_address, "127.0.0.4");
  EXPECT_EQ(server.connection_count(), 2u);
}

// One machine opening connections as fast as it can: it keeps its 16, everything beyond is
// refused and counted, and a peer on another address is served meanwhile.
TEST(ServerTransportLimitsTest, APeerElsewhereIsServedDuringAFloodFromOneAddress) {
  quilla::testing::RaiseFileLimit();
  constexpr std::size_t kPerAddress = 16;
  constexpr std::size_t kMaxFlood = 4000;  // sockets the flood may hold open
  RefusalLog refusals;
  auto options = Capped(1000, kPerAddress);
  options.on_refused = refusals.Callback();
  // Everything after the first report waits for Stop: the sum below is then exact.
  options.clock = [] { return std::chrono::steady_clock::time_point{}; };
  Recorder<ServerEvent> events;  // outlives the server, whose threads deliver to it
  ServerTransport server(options);
  ASSERT_TRUE(server.Start(0, [&](ServerEvent&& e) {
    if (e.kind == Kind::kDataArrived) server.Send(e.handle, e.data);  // an echo
    events.Add(std::move(e));
  }));
  const int port = server.port();

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> attempts{0};
  // Open until the end: a flood socket that closed would give its place to the next.
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> sockets;
  std::thread flood([&] {
    while (!stop && sockets.size() < kMaxFlood) {
      asio::ip::tcp::socket s(io);
      s.open(asio::ip::tcp::v4());
      s.bind({asio::ip::make_address_v4("127.0.0.2"), 0});
      asio::error_code ec;
      s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
      if (!ec) ++attempts;
      sockets.push_back(std::move(s));
    }
  });
  ASSERT_TRUE(quilla::testing::WaitUntil([&] { return attempts >= 200; }));

  RawPeer elsewhere(port, "127.0.0.3");
  for (int i = 0; i < 20; ++i) {
    elsewhere.WriteMessage("0002", "round " + std::to_string(i));
    const auto bodies = elsewhere.ReadBodies(1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].data, "round " + std::to_string(i));
  }
  const std::size_t during = attempts;
  stop = true;
  flood.join();
  EXPECT_LT(during, kMaxFlood) << "the flood had ended before the peer elsewhere was served";

  // Once a peer connecting after the flood is in, every flood connect has been decided.
  RawPeer sentinel(port, "127.0.0.4");
  ASSERT_TRUE(events.WaitUntil([](const auto& e) {
    const auto c = OfKind(e, Kind::kConnected);
    return !c.empty() && c.back().remote_address == "127.0.0.4";
  }));
  std::size_t from_flood = 0;
  for (const auto& e : OfKind(events.Snapshot(), Kind::kConnected)) {
    from_flood += e.remote_address == "127.0.0.2";
  }
  EXPECT_EQ(from_flood, kPerAddress);
  const std::size_t total_attempts = attempts;
  server.Stop();
  const RefusedConnections sum = refusals.Sum();
  EXPECT_EQ(sum.over_address, total_attempts - kPerAddress);
  EXPECT_EQ(sum.over_total, 0u);
  EXPECT_EQ(refusals.reports().Snapshot().size(), 2u);  // the first at once, the rest at Stop
  ASSERT_FALSE(sum.addresses.empty());
  EXPECT_EQ(sum.addresses[0].first, "127.0.0.2");
}

// The operator hears of refusals at once after a quiet period, then at most once a period.
TEST(ServerTransportLimitsTest, RefusalsAreReportedOncePerPeriod) {
  std::mutex clock_mutex;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  auto set_clock = [&](std::chrono::seconds since_start) {
    std::lock_guard lock(clock_mutex);
    now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1) + since_start;
  };
  RefusalLog refusals;
  auto options = Capped(0, 1);
  options.on_refused = refusals.Callback();
  options.refusal_report_period = 60s;
  options.clock = [&] {
    std::lock_guard lock(clock_mutex);
    return now;
  };
  options.partial_chunk_timeout = 200ms;  // a quick sweep, which sends the summaries
  Recorder<ServerEvent> events;  // outlives the server, whose threads deliver to it
  ServerTransport server(options);
  ASSERT_TRUE(server.Start(0, events.Handler()));
  auto refuse = [&](const char* from) {
    RawPeer peer(server.port(), from);
    EXPECT_TRUE(peer.WaitForClose());
  };
  auto reports = [&](std::size_t n) {
    return refusals.reports().WaitUntil([n](const auto& r) { return r.size() >= n; });
  };

  RawPeer kept(server.port(), "127.0.0.2");
  ASSERT_TRUE(events.WaitForCount(1));
  RawPeer kept_elsewhere(server.port(), "127.0.0.3");
  ASSERT_TRUE(events.WaitForCount(2));

  refuse("127.0.0.2");  // the first: reported at once
  ASSERT_TRUE(reports(1));
  set_clock(10s);
  refuse("127.0.0.2");
  refuse("127.0.0.3");
  set_clock(59s);
  refuse("127.0.0.2");
  set_clock(60s);  // a period after the first report: the sweep sends the three
  ASSERT_TRUE(reports(2));
  set_clock(200s);
  refuse("127.0.0.3");  // after a quiet period: at once again
  ASSERT_TRUE(reports(3));

  const auto r = refusals.reports().Snapshot();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].over_address, 1u);
  EXPECT_EQ(r[0].addresses, (std::vector<std::pair<std::string, std::uint64_t>>{{"127.0.0.2", 1}}));
  EXPECT_EQ(r[1].over_address, 3u);
  EXPECT_EQ(r[1].addresses, (std::vector<std::pair<std::string, std::uint64_t>>{
                                {"127.0.0.2", 2}, {"127.0.0.3", 1}}));
  EXPECT_EQ(r[2].over_address, 1u);
  EXPECT_EQ(r[2].addresses, (std::vector<std::pair<std::string, std::uint64_t>>{{"127.0.0.3", 1}}));
  server.Stop();
  EXPECT_EQ(refusals.reports().Snapshot().size(), 3u);  // nothing was left for Stop
}

}  // namespace
}  // namespace quilla::protocol
