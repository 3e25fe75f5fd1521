#pragma once
// The one composition root: the engine on its EngineHost, the transport and its listener,
// the libmpv players, the speech announcer, the radio service and (when asked for) the
// built-in music library, wired as every program runs them. The window program, the
// headless program, the tests and the benchmarks all build the server through it; a test
// or benchmark hands in stand-ins for the parts that reach outside.
//
// Construction, Start and Shutdown: the thread that owns the runtime (the program's main
// thread). engine(): only on the engine thread (post through host()), or before Start.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/core/server_engine.h"
#include "server/runtime/engine_host.h"
#include "server/runtime/library_host.h"
#include "server/voice/service_settings.h"

namespace quilla::protocol {
class ServerTransport;
}

namespace quilla::server {

struct RuntimeSettings {
  int port = 0;                       // 0: any free port (tests, benchmarks)
  // Read by the engine's Create, and for the connection limits on construction; may not exist.
  std::filesystem::path sys_ini;
  // The queue, the song playing and the switches across restarts; empty: none kept.
  std::filesystem::path state_file;
  std::string lan_ip = "127.0.0.1";   // shown to the operator
  std::string audio_output = "null";  // libmpv's audio output for music and speech
  // The outside web services; unused where a stand-in replaces radio and speaker. With the
  // built-in library, the keys the file does not set default to it.
  ServiceSettings services;
  // The built-in music library, with its index file; nullopt: none.
  std::optional<LibrarySettings> library;
  std::filesystem::path library_index;
};

// Parts a test or a benchmark puts in place of the real ones; null: the real part. Each
// must outlive the runtime.
struct RuntimeStandIns {
  AudioPlayer* player = nullptr;
  Speaker* speaker = nullptr;
  RadioService* radio = nullptr;
  // The listening side: both or neither (neither: the real TCP transport).
  Listener* listener = nullptr;
  Outbox* outbox = nullptr;
  // Told of every timer period besides the host (which arms the real timers).
  TimerSink* timer_watch = nullptr;
  // Local wall-clock time for the login times; default: the system clock.
  std::function<std::tm()> local_time;
  // Monotonic time for the engine's rate rules and retries, read on the engine thread;
  // default: steady_clock. Tests move it on instead of waiting.
  std::function<std::chrono::steady_clock::time_point()> steady_now;
};

class ServerRuntime {
 public:
  explicit ServerRuntime(RuntimeSettings settings, RuntimeStandIns stand_ins = {});
  ~ServerRuntime();  // Shutdown()
  ServerRuntime(const ServerRuntime&) = delete;
  ServerRuntime& operator=(const ServerRuntime&) = delete;

  EngineHost& host() { return host_; }
  ServerEngine& engine() { return *engine_; }
  // The built-in library; null without one.
  LibraryHost* library() { return library_.get(); }
  // The real transport; null with a stand-in listener.
  protocol::ServerTransport* transport();
  const RuntimeSettings& settings() const { return settings_; }

  // Before Start. A view of the engine's notifications (called on the engine thread).
  void AddObserver(EngineObserver* observer);
  // Before Start. Decides, on the engine thread, whether a timer's tick reaches the engine
  // (a test that drives the ticks itself answers false); default: every tick.
  void SetTickFilter(std::function<bool(TimerId)> filter);

  // Starts the engine thread and runs the engine's creation steps there (without waiting);
  // the library's log lines join the engine's from then on.
  void Start();
  // Stops the library, the engine thread and the workers; the engine's own exit steps
  // (Exit or StopServer) are the caller's, before this. Idempotent.
  void Shutdown();

 private:
  struct Parts;
  RuntimeSettings settings_;
  std::unique_ptr<LibraryHost> library_;
  EngineHost host_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<ServerEngine> engine_;
  std::function<bool(TimerId)> tick_filter_;
};

}  // namespace quilla::server
