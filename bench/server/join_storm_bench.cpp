// The join storm: 1,000 listeners join one after another over loopback while 30 songs are
// queued, until every newcomer has its whole state; against 1,000 bare connects that each
// receive the same bytes from a plain Asio server, in the same run.
//
// Counters: "wire_bytes" received by the newcomers, "joins_worth" = those bytes in units of
// one newcomer's state (1,000 when nothing beyond the states went out), and for the real
// server "bystander_bytes": what the listener online before the storm received during it
// (0 when the others hear nothing of a join).
//
// Each runs kRepetitions times; compare the medians. The first run in the process pays the
// process's cold start (the thousand readers' buffers and sockets faulting in fresh memory),
// and with one run each only the benchmark registered first paid it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/loopback_readers.h"
#include "bench/server/runtime_for_many_peers.h"
#include "protocol/message_frame.h"
#include "protocol/messages.h"
#include "protocol/server_transport.h"
#include "server/core/server_engine.h"
#include "server/runtime/server_runtime.h"

namespace quilla::bench {
namespace {

constexpr int kListeners = 1000;
constexpr int kQueued = 30;
constexpr int kRepetitions = 5;


std::string SongTitle(int i) { return "排队的第" + std::to_string(i) + "首歌"; }

// What the server sends a newcomer while no song plays, the interval is "0", skipping is
// forbidden and the queue holds the kQueued songs of "点歌人".
std::vector<std::string> NewcomerState() {
  std::vector<std::string> blocks = {protocol::BuildFirstState("", "当前暂无播放歌曲", ""),
                                     protocol::BuildRequestInterval("0"),
                                     protocol::BuildSkipButtonShown(false)};
  for (int i = 0; i < kQueued; ++i) {
    blocks.push_back(protocol::BuildQueueEntry(SongTitle(i), "点歌人"));
  }
  return blocks;
}

std::uint64_t StateWireBytes() {
  std::uint64_t bytes = 0;
  for (const auto& block : NewcomerState()) bytes += WireBytes(block.size());
  return bytes;
}

void BM_JoinStorm(benchmark::State& state) {
  RuntimeForManyPeers crowd(kListeners + 1);  // and the listener online before
  server::testing::RuntimeWithFakes& with_fakes = crowd.with_fakes;
  server::ServerRuntime& runtime = with_fakes.runtime;
  server::EngineHost& host = runtime.host();
  server::ServerEngine& engine = runtime.engine();
  if (!with_fakes.StartServingWithoutSongs()) return state.SkipWithError("no listener");
  host.PostAndWait([&] { engine.SetIntervalText("0"); });
  const int port = runtime.transport()->port();

  // One listener online before the storm queues the songs.
  auto tags = protocol::TagCounter::ForClient();
  std::string setup = ClientWire(tags, protocol::BuildUserJoin("点歌人", "10.0.0.9"));
  for (int i = 0; i < kQueued; ++i) {
    setup += ClientWire(tags, protocol::BuildRequestSong({"点歌人", SongTitle(i), "歌手",
                                                          "http://127.0.0.1/s.mp3", "", ""}));
  }
  LoopbackReaders bystander(port, 1, [&](std::size_t) { return setup; });
  std::size_t queued = 0;
  while (queued < kQueued) host.PostAndWait([&] { queued = engine.queue().size(); });
  // Its own join state (an empty queue) and one "歌曲增加" per song.
  std::uint64_t setup_bytes = 0;
  for (int i = 0; i < 3; ++i) setup_bytes += WireBytes(NewcomerState()[i].size());
  for (int i = 0; i < kQueued; ++i) {
    setup_bytes += WireBytes(protocol::BuildSongAdded(SongTitle(i), "点歌人").size());
  }
  if (!bystander.WaitForTotal(setup_bytes)) return state.SkipWithError("the setup went wrong");

  const std::uint64_t per_join = StateWireBytes();
  std::uint64_t received = 0;
  std::uint64_t bystander_bytes = 0;
  for (auto _ : state) {
    const std::uint64_t bystander_before = bystander.total();
    const std::string join = protocol::BuildUserJoin("听众", "10.0.0.8");
    LoopbackReaders newcomers(port, kListeners, [&](std::size_t) {
      auto own_tags = protocol::TagCounter::ForClient();
      return ClientWire(own_tags, join);
    });
    if (!newcomers.WaitForTotal(per_join * kListeners, std::chrono::minutes(5))) {
      return state.SkipWithError("a newcomer missed its state");
    }
    state.PauseTiming();
    // A last message to everyone: whatever else the storm sent arrives before it.
    const std::string marker = protocol::BuildRequestInterval("0");
    host.PostAndWait([&] { engine.SetIntervalText("0"); });
    newcomers.WaitForTotal(per_join * kListeners + WireBytes(marker.size()) * kListeners);
    bystander.WaitForTotal(bystander_before + WireBytes(marker.size()));
    received = newcomers.total() - WireBytes(marker.size()) * kListeners;
    bystander_bytes = bystander.total() - bystander_before - WireBytes(marker.size());
    state.ResumeTiming();
  }
  state.counters["wire_bytes"] = static_cast<double>(received);
  state.counters["joins_worth"] = static_cast<double>(received) / static_cast<double>(per_join);
  state.counters["bystander_bytes"] = static_cast<double>(bystander_bytes);
  host.PostAndWait([&] { engine.StopServer(); });
  runtime.Shutdown();
}
BENCHMARK(BM_JoinStorm)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The baseline: a plain Asio server accepts the same 1,000 connects one after another, reads
// each join and writes the same state bytes back.
void BM_BareJoinStorm(benchmark::State& state) {
  RaiseFileLimit();
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  acceptor.listen(asio::socket_base::max_listen_connections);
  const int port = acceptor.local_endpoint().port();
  auto join_tags = protocol::TagCounter::ForClient();
  const std::string join = ClientWire(join_tags, protocol::BuildUserJoin("听众", "10.0.0.8"));
  std::string wire;
  auto tags = protocol::TagCounter::ForServer();
  for (const auto& block : NewcomerState()) protocol::AppendWireMessage(wire, tags.Next(), block);
  std::uint64_t received = 0;
  for (auto _ : state) {
    std::vector<asio::ip::tcp::socket> accepted;
    std::thread server([&] {
      std::string buffer(join.size(), '\0');
      for (int i = 0; i < kListeners; ++i) {
        accepted.push_back(acceptor.accept());
        accepted.back().set_option(asio::ip::tcp::no_delay(true));
        asio::read(accepted.back(), asio::buffer(buffer));
        asio::write(accepted.back(), asio::buffer(wire));
      }
    });
    {
      LoopbackReaders newcomers(port, kListeners, [&](std::size_t) { return join; });
      if (!newcomers.WaitForTotal(wire.size() * kListeners, std::chrono::minutes(5))) {
        server.join();
        return state.SkipWithError("a newcomer missed its state");
      }
      received = newcomers.total();
      server.join();
    }
  }
  state.counters["wire_bytes"] = static_cast<double>(received);
  state.counters["joins_worth"] = static_cast<double>(received) / static_cast<double>(wire.size());
}
BENCHMARK(BM_BareJoinStorm)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quilla::bench

BENCHMARK_MAIN();
