// The built-in library's radio and speech as the running server uses them: the real
// quilla_server, headless, with the demo library, the null audio output and the voice
// switch on, and a protocol peer on loopback.
// - BM_RandomToSystemRandom: "随机播放" ticked on an idle server until the peer has its
//   "系统随机";
// - BM_RequestToSongPlaying: a request ("点播歌曲") of a library song until the peer has
//   its "歌曲播放".
// Each with the library answering everything, against the same with the speech answered by
// a stand-in that returns a fixed MP3 (and, for the radio, with the radio answered by the
// stand-in as well). Twenty rounds each; every round starts on an idle server whose last
// announcement has been fetched.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "library/latency.h"
#include "settings/ini_file.h"
#include "support/library_search.h"
#include "support/protocol_peer.h"
#include "support/server_process.h"
#include "support/stand_in_services.h"
#include "support/temp_dir.h"

namespace quilla::bench {
namespace {

using namespace std::chrono_literals;
using testing::ProtocolPeer;
using testing::ServerProcess;
using testing::StandInServices;
using testing::TempDir;

// Who answers the speech and the radio.
enum Answers : int64_t {
  kLibrary = 0,         // the library answers both
  kStubSpeech = 1,      // the stand-in answers the speech with a fixed MP3
  kStubRadioSpeech = 2  // the stand-in answers the speech and the radio
};

constexpr int kRounds = 20;

class Party {
 public:
  explicit Party(Answers answers) : answers_(answers) {}
  ~Party() {
    server_.Type("quit");
    server_.Wait(20s);
  }

  // Starts the server with the demo library and joins the peer; "" or what went wrong.
  std::string Start() {
    // A home without music: the library serves the demo.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1);
    const auto sys_ini = config_.path() / "sys.ini";
    if (!testing::WriteLoopbackLibrarySettings(sys_ini)) return "cannot write sys.ini";
    if (answers_ != kLibrary) {
      stand_in_ = std::make_unique<StandInServices>(testing::ReadBytes(QUILLA_ANNOUNCEMENT_MP3));
      std::vector<const char*> keys = {"SpeechToken", "SpeechAudio"};
      if (answers_ == kStubRadioSpeech) keys.push_back("Radio");
      for (const char* key : keys) {
        settings::WriteProfileString(sys_ini, "Services", key, stand_in_->Url(""));
      }
    }
    const int port = testing::FreeLoopbackPort();
    if (!server_.Start(QUILLA_SERVER_BINARY,
                       {"--headless", "--start", "--port", std::to_string(port), "--config-dir",
                        config_.path().string(), "--audio-output", "null"}) ||
        !server_.WaitForLine("服务端启动成功", 10s)) {
      return "the server did not start";
    }
    if (!server_.WaitForLine("曲库：8 首歌", 60s)) return "the demo library was not scanned";
    if (!peer_.Connect(port) || !peer_.Join("Ann") || peer_.WaitFor("首次获取", 5s).command.empty()) {
      return "the peer could not join";
    }
    library_ = peer_.WaitFor("曲库地址", 5s).payload;
    server_.Type("voice on");
    return Settle() ? "" : "the server did not answer";
  }

  // Waits until the console has worked through every line typed so far ("users" lists the
  // peer once more) and every announcement asked for so far has been fetched.
  bool Settle() {
    server_.Type("users");
    if (!server_.WaitForLines("\tAnn\t", ++listings_, 10s)) return false;
    if (stand_in_) return stand_in_->WaitForArrivals(StandInServices::Kind::kSpeech, 2 * spoken_, 10s);
    return spoken_ == 0 || server_.WaitForLines("曲库：语音播报", spoken_, 30s);
  }
  // Counts an announcement that the last start asked for.
  void Announced() { ++spoken_; }

  ServerProcess& server() { return server_; }
  ProtocolPeer& peer() { return peer_; }
  const std::string& library() const { return library_; }

 private:
  const Answers answers_;
  TempDir config_{"quilla-bench-config-"};
  TempDir home_{"quilla-bench-home-"};
  std::unique_ptr<StandInServices> stand_in_;
  ServerProcess server_;
  ProtocolPeer peer_;
  std::string library_;
  std::size_t listings_ = 0;
  int spoken_ = 0;
};

void BM_RandomToSystemRandom(benchmark::State& state) {
  Party party(static_cast<Answers>(state.range(0)));
  if (const std::string error = party.Start(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  Latencies latencies;
  for (auto _ : state) {
    party.peer().Clear();
    bool arrived = false;
    latencies.Time([&] {
      party.server().Type("random on");
      arrived = !party.peer().WaitFor("系统随机", 30s).command.empty();
    });
    if (!arrived) {
      state.SkipWithError("no 系统随机");
      return;
    }
    party.Announced();
    party.server().Type("random off");
    party.server().Type("skip");
    if (!party.Settle()) {
      state.SkipWithError("the server did not settle");
      return;
    }
  }
  latencies.Report(state);
}

void BM_RequestToSongPlaying(benchmark::State& state) {
  Party party(static_cast<Answers>(state.range(0)));
  if (const std::string error = party.Start(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto found = testing::SearchLibrary(party.library(), "月亮");
  if (found.empty()) {
    state.SkipWithError("no demo song found");
    return;
  }
  const client::SongRecord& song = found[0];
  const std::string request = protocol::BuildRequestSong(
      {"Ann", song.title, song.artist, song.url, song.picture, song.lyrics});
  Latencies latencies;
  for (auto _ : state) {
    party.peer().Clear();
    bool arrived = false;
    latencies.Time([&] {
      party.peer().Send(request);
      arrived = !party.peer().WaitFor("歌曲播放", 30s).command.empty();
    });
    if (!arrived) {
      state.SkipWithError("no 歌曲播放");
      return;
    }
    party.Announced();
    party.server().Type("clear");
    party.server().Type("skip");
    if (!party.Settle()) {
      state.SkipWithError("the server did not settle");
      return;
    }
  }
  latencies.Report(state);
}

BENCHMARK(BM_RandomToSystemRandom)
    ->ArgName("answers")
    ->Arg(kLibrary)
    ->Arg(kStubSpeech)
    ->Arg(kStubRadioSpeech)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RequestToSongPlaying)
    ->ArgName("answers")
    ->Arg(kLibrary)
    ->Arg(kStubSpeech)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quilla::bench

BENCHMARK_MAIN();
