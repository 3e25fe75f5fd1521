#pragma once
// A ServerRuntime built as the programs build it, with the media host, the speaker and the
// radio replaced by recording fakes: nothing plays, speaks or reaches a web service. The
// fakes are members declared before the runtime, so they outlive it.
//
// `stand_ins` adds or overrides parts: a non-null player, speaker or radio there is used
// instead of the fake of that kind (the fake then stays idle); a listener and outbox pair
// replaces the TCP transport. The fakes live on the engine thread once Start has run.

#include <utility>

#include "server/core/server_engine.h"
#include "server/runtime/server_runtime.h"
#include "support/server_fakes/fake_audio_player.h"
#include "support/server_fakes/fake_services.h"

namespace quilla::server::testing {

class RuntimeWithFakes {
 public:
  explicit RuntimeWithFakes(RuntimeSettings settings = {}, RuntimeStandIns stand_ins = {})
      : runtime(std::move(settings), WithFakes(std::move(stand_ins))) {}

  // Starts the runtime with every scheduler tick filtered out (no song ever starts) and
  // presses "启动服务端"; true once the server listens.
  bool StartServingWithoutSongs() {
    runtime.SetTickFilter([](TimerId) { return false; });
    runtime.Start();
    bool started = false;
    ServerEngine& engine = runtime.engine();
    runtime.host().PostAndWait([&] {
      engine.StartServer();
      started = engine.controls().running;
    });
    return started;
  }

  FakeAudioPlayer player;
  FakeSpeaker speaker;
  FakeRadioService radio;
  ServerRuntime runtime;

 private:
  RuntimeStandIns WithFakes(RuntimeStandIns stand_ins) {
    if (stand_ins.player == nullptr) stand_ins.player = &player;
    if (stand_ins.speaker == nullptr) stand_ins.speaker = &speaker;
    if (stand_ins.radio == nullptr) stand_ins.radio = &radio;
    return stand_ins;
  }
};

}  // namespace quilla::server::testing
