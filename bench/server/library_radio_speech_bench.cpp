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
//
// Idle means nothing plays and nothing is about to start. A skip is no way back there: on
// an empty queue it starts the next radio song (ticked or not), and unticking "随机播放"
// does not leave radio mode either. So a radio round ends with the server stopped and
// started again (a new peer joins), and a request round with the song sought to its end
// (the request mode's clock then finds an empty queue).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "library/latency.h"
#include "support/headless_server.h"
#include "support/library_search.h"
#include "support/protocol_peer.h"
#include "support/stand_in_services.h"
#include "support/temp_dir.h"

namespace quilla::bench {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessServer;
using testing::ProtocolPeer;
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

  // Starts the server with the demo library and joins the peer; "" or what went wrong.
  std::string Start() {
    // A home without music: the library serves the demo.
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str(), 1);
    // The services the stand-in does not answer default to the library.
    testing::HeadlessOptions options{.services_from_library = true};
    if (answers_ != kLibrary) {
      stand_in_ = std::make_unique<StandInServices>(testing::ReadBytes(QUILLA_ANNOUNCEMENT_MP3));
      options.services = stand_in_->Services();
      if (answers_ != kStubRadioSpeech) options.services.erase("Radio");
    }
    if (!server_.Start(options)) return "the server did not start";
    ++starts_;
    if (!server_.WaitForLine("曲库：8 首歌", 60s)) return "the demo library was not scanned";
    if (const std::string error = JoinPeer(); !error.empty()) return error;
    library_ = peer_->WaitFor("曲库地址", 5s).payload;
    server_.Type("voice on");
    return Settle() ? "" : "the server did not answer";
  }

  // Stops the server and starts it again, which ends radio mode and whatever plays; a
  // new peer joins. "" or what went wrong.
  std::string Restart() {
    server_.Type("stop");
    server_.Type("start");
    if (!server_.WaitForLines("服务端启动成功", ++starts_, 10s)) return "the server did not restart";
    if (const std::string error = JoinPeer(); !error.empty()) return error;
    return Settle() ? "" : "the server did not answer";
  }

  // A new peer (a stop of the server closes the last one's connection) joins as "Ann".
  std::string JoinPeer() {
    peer_ = std::make_unique<ProtocolPeer>();
    if (!peer_->Connect(server_.port()) || !peer_->Join("Ann") ||
        peer_->WaitFor("首次获取", 5s).command.empty()) {
      return "the peer could not join";
    }
    return "";
  }

  // Waits until the console has worked through every line typed so far ("users" lists the
  // peer once more) and every announcement asked for so far has been fetched.
  bool Settle() {
    server_.Type("users");
    if (!server_.WaitForLines("\tAnn\t", ++listings_, 10s)) return false;
    if (stand_in_) return stand_in_->WaitForArrivals(StandInServices::Kind::kSpeech, 2 * spoken_, 10s);
    return spoken_ == 0 || server_.WaitForLines("曲库：语音播报", spoken_, 30s);
  }
  // Writes the server's output so far to standard error, for a round that went wrong.
  void DumpLog(const std::string& what) {
    std::cerr << "--- " << what << ": the server's output ---\n";
    for (const auto& line : server_.Lines()) std::cerr << line << '\n';
  }
  // Counts an announcement that the last start asked for.
  void Announced() { ++spoken_; }

  HeadlessServer& server() { return server_; }
  ProtocolPeer& peer() { return *peer_; }
  const std::string& library() const { return library_; }

 private:
  const Answers answers_;
  TempDir home_{"quilla-bench-home-"};
  std::unique_ptr<StandInServices> stand_in_;
  HeadlessServer server_{QUILLA_SERVER_BINARY};
  std::unique_ptr<ProtocolPeer> peer_;
  std::string library_;
  std::size_t starts_ = 0;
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
      party.DumpLog("no 系统随机");
      state.SkipWithError("no 系统随机");
      return;
    }
    party.Announced();
    party.server().Type("random off");
    if (!party.Settle()) {
      state.SkipWithError("the server did not settle");
      return;
    }
    if (const std::string error = party.Restart(); !error.empty()) {
      party.DumpLog(error);
      state.SkipWithError(error.c_str());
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
  // Plays `request` (timed into `latencies` unless null) and ends it again; false when it
  // did not play.
  const auto play_and_end = [&](Latencies* latencies) {
    party.peer().Clear();
    bool arrived = false;
    const auto ask = [&] {
      party.peer().Send(request);
      arrived = !party.peer().WaitFor("歌曲播放", 30s).command.empty();
    };
    if (latencies) {
      latencies->Time(ask);
    } else {
      ask();
    }
    if (!arrived) return false;
    party.Announced();
    party.server().Type("clear");
    party.server().Type("seek 1000");
    return true;
  };
  // One request first, unmeasured: the server leaves its start-up pace (a look at the queue
  // every 3 s) for the request mode's, as it does after any listener's first request.
  if (!play_and_end(nullptr) || !party.Settle()) {
    state.SkipWithError("the first request did not play");
    return;
  }
  Latencies latencies;
  for (auto _ : state) {
    if (!play_and_end(&latencies)) {
      party.DumpLog("no 歌曲播放");
      state.SkipWithError("no 歌曲播放");
      return;
    }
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
