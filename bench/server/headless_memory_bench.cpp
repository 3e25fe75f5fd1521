// The memory of quilla_server_headless, the program for a small box by the speakers: its
// resident set at rest (started, serving, the built-in library scanned) and with 1000
// loopback clients joined. The program runs as a child process exactly as an operator
// starts it (no sound device, the outside services pointed at a closed loopback port).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/server/loopback_readers.h"
#include "protocol/message_frame.h"
#include "protocol/messages.h"
#include "support/connection_limits_ini.h"
#include "support/file_limit.h"
#include "support/headless_server.h"

namespace quilla {
namespace {

using namespace std::chrono_literals;

constexpr int kClients = 1000;

// VmRSS of process `pid` in MiB; -1 when it cannot be read.
double ResidentMiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

void BM_HeadlessMemory(benchmark::State& state) {
  testing::RaiseFileLimit();  // the child inherits it: 1000 connections need it

  for (auto _ : state) {
    testing::HeadlessServer server(QUILLA_SERVER_HEADLESS_BINARY);
    // All of the clients come from 127.0.0.1.
    if (!testing::WriteConnectionLimits(server.sys_ini(), kClients) || !server.Start()) {
      return state.SkipWithError("the server did not start");
    }
    const int port = server.port();
    server.WaitForLine("曲库", 30s);  // the library has told where it serves from
    server.Type("users");  // a console round trip: the start-up is over
    server.Type("library");
    if (!server.WaitForLine("曲库地址", 30s)) return state.SkipWithError("no console");
    const double at_rest = ResidentMiB(server.Pid());

    auto tags = protocol::TagCounter::ForClient();
    bench::LoopbackReaders clients(port, kClients, [&tags](std::size_t i) {
      std::string wire;
      protocol::AppendWireMessage(wire, tags.Next(),
                                  protocol::BuildUserJoin("听众" + std::to_string(i), "10.0.0.9"));
      return wire;
    });
    if (!server.WaitForLines("登陆点歌", kClients, 120s)) {
      return state.SkipWithError("not every client joined");
    }
    const double joined = ResidentMiB(server.Pid());
    state.counters["rss_at_rest_MiB"] = at_rest;
    state.counters["rss_1000_clients_MiB"] = joined;
    state.counters["per_client_KiB"] = (joined - at_rest) * 1024.0 / kClients;
    server.Quit(30s);
  }
}
BENCHMARK(BM_HeadlessMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quilla

BENCHMARK_MAIN();
