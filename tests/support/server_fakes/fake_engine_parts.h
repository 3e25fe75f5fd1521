#pragma once
// The recording fakes of a bare ServerEngine's dependencies, owned together, and the
// EngineDependencies that wire them, for tests and benchmarks that drive the engine call by
// call on their own thread (no host, no transport). The caller brings the outbox it wants
// (recording, or one that reaches real sockets) and adds the observer and clocks it needs.

#include "server/core/server_engine.h"
#include "support/server_fakes/fake_audio_player.h"
#include "support/server_fakes/fake_services.h"

namespace quilla::server::testing {

struct FakeEngineParts {
  EngineDependencies Wire(Outbox& outbox) {
    EngineDependencies deps;
    deps.outbox = &outbox;
    deps.listener = &listener;
    deps.player = &player;
    deps.speaker = &speaker;
    deps.radio = &radio;
    deps.deferrer = &deferrer;
    deps.work = &work;
    deps.timers = &timers;
    return deps;
  }

  FakeListener listener;
  FakeAudioPlayer player;
  FakeSpeaker speaker;
  FakeRadioService radio;
  ManualDeferrer deferrer;
  ManualWork work;
  RecordingTimers timers;
};

}  // namespace quilla::server::testing
