// The memory of quilla_server_headless, the program for a small box by the speakers: its
// resident set at rest (started, serving, the built-in library scanned) and with 1000
// loopback clients joined. The program runs as a child process exactly as an operator
// starts it (no sound device, the outside services pointed at a closed loopback port).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/server/loopback_readers.h"
#include "protocol/message_frame.h"
#include "protocol/messages.h"
#include "settings/ini_file.h"
#include "support/connection_limits_ini.h"
#include "support/file_limit.h"
#include "support/free_port.h"
#include "support/server_process.h"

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

  const auto dir = std::filesystem::temp_directory_path() /
                   ("quilla-headless-memory-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto ini = dir / "sys.ini";
  for (const char* key : {"Radio", "SpeechToken", "SpeechAudio"}) {
    settings::WriteProfileString(ini, "Services", key, "http://127.0.0.1:9");
  }
  testing::WriteLoopbackLibrarySettings(ini);
  testing::WriteConnectionLimits(ini, kClients);  // all of them come from 127.0.0.1
  const int port = testing::FreeLoopbackPort();

  for (auto _ : state) {
    testing::ServerProcess server;
    if (!server.Start(QUILLA_SERVER_HEADLESS_BINARY,
                      {"--start", "--port", std::to_string(port), "--config-dir", dir.string(),
                       "--audio-output", "null"}) ||
        !server.WaitForLine("服务端启动成功", 30s)) {
      return state.SkipWithError("the server did not start");
    }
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
    server.Type("quit");
    server.Wait(30s);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quilla

BENCHMARK_MAIN();
