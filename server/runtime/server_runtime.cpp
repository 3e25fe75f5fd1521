/*
 * Builds the whole server from RuntimeSettings. It raises the descriptor limit, starts the
 * built-in library first so its address becomes the services' default, and builds Parts for every
 * piece not passed in RuntimeStandIns. It then wires the engine to whichever object fills each
 * role. Callbacks from other threads (transport events, refusals, library log lines, ended scans)
 * are all posted through host_, so the engine and its observers run only on the engine thread.
 * Start launches that thread and posts the engine's Create; Shutdown stops the library before the
 * host.
 */
#include "server/runtime/server_runtime.h"

#include <stdexcept>
#include <utility>

#include "protocol/server_transport.h"
#include "server/audio/announcement_player.h"
#include "server/audio/mpv_audio_player.h"
#include "server/radio/web_radio_service.h"
#include "server/runtime/connection_limits.h"
#include "server/runtime/open_file_limit.h"
#include "server/runtime/refusal_log_line.h"
#include "server/runtime/transport_listener.h"
#include "server/voice/voice_announcer.h"

namespace quilla::server {
namespace {

// Tells the host (which arms the timers) and, if any, a watcher of every period.
class TimerFanOut final : public TimerSink {
 public:
  TimerFanOut(TimerSink& host, TimerSink* watch) : host_(host), watch_(watch) {}
  // The host hears of each period before the watcher, and a null watch is skipped.
  void OnTimerPeriodChanged(TimerId timer, int period_ms) override {
    host_.OnTimerPeriodChanged(timer, period_ms);
    if (watch_) watch_->OnTimerPeriodChanged(timer, period_ms);
  }

 private:
  TimerSink& host_;
  TimerSink* watch_;
};

}  // namespace

// The real parts that no stand-in replaced, in the order they must be built.
struct ServerRuntime::Parts {
  Parts(const RuntimeSettings& settings, const RuntimeStandIns& stand_ins, EngineHost& host)
      : timers(host, stand_ins.timer_watch) {
    // Comparing the negations tests whether exactly one of the two is null. A listener without an
    // outbox, or an outbox without a listener, throws.
    if (!stand_ins.listener != !stand_ins.outbox) {
      throw std::invalid_argument("ServerRuntime: a stand-in listener needs its outbox");
    }
    if (!stand_ins.listener) {
      transport = std::make_unique<protocol::ServerTransport>(TransportOptions(settings, host));
      transport_listener = std::make_unique<TransportListener>(*transport, host);
    }
    if (!stand_ins.player) player = std::make_unique<MpvAudioPlayer>(settings.audio_output);
    if (!stand_ins.speaker) {
      announcements = std::make_unique<AnnouncementPlayer>(settings.audio_output);
      voice = std::make_unique<VoiceAnnouncer>(settings.services, *announcements);
    }
    if (!stand_ins.radio) radio = std::make_unique<WebRadioService>(settings.services.radio);
  }

  // The connection limits from sys.ini; refusals reach the log on the engine thread, as
  // every log line.
  protocol::ServerTransportOptions TransportOptions(const RuntimeSettings& settings,
                                                    EngineHost& host) {
    const ConnectionLimits limits = LoadConnectionLimits(settings.sys_ini);
    protocol::ServerTransportOptions options;
    options.max_connections = limits.connections;
    options.max_connections_per_address = limits.per_address;
    options.on_refused = [this, &host](const protocol::RefusedConnections& refused) {
      // The line is built on the calling thread and posted by value; only the observers call runs
      // on the engine thread.
      host.Post([this, line = RefusalLogLine(refused)] { observers.OnLogAppended(line); });
    };
    return options;
  }

  std::unique_ptr<protocol::ServerTransport> transport;
  std::unique_ptr<TransportListener> transport_listener;
  std::unique_ptr<MpvAudioPlayer> player;
  std::unique_ptr<AnnouncementPlayer> announcements;
  std::unique_ptr<VoiceAnnouncer> voice;
  std::unique_ptr<WebRadioService> radio;
  TimerFanOut timers;
  ObserverList observers;
};

ServerRuntime::ServerRuntime(RuntimeSettings settings, RuntimeStandIns stand_ins)
    : settings_(std::move(settings)) {
  const http::HttpServerLimits http_limits = LoadHttpLimits(settings_.sys_ini);
  // Descriptors for every connection the caps allow, and some for files, audio and logs.
  constexpr std::size_t kOtherDescriptors = 256;
  // With 1,000 connections and a library allowing 200 HTTP connections, the soft limit asked for
  // is 1,456.
  RaiseOpenFileLimit(LoadConnectionLimits(settings_.sys_ini).connections +
                     (settings_.library ? http_limits.connections : 0) + kOtherDescriptors);
  // The built-in library comes first: the services default to its address.
  if (settings_.library) {
    library_ = std::make_unique<LibraryHost>(*settings_.library, settings_.lan_ip,
                                             settings_.library_index, http_limits);
    library_->Start();
    // When Start fails the library is not running, so LoadServices falls back to the file's
    // settings without the library's defaults.
    settings_.services = library_->LoadServices(settings_.sys_ini);
  }
  // Parts comes after the services are settled because the voice announcer and the radio service
  // are built from settings_.services.
  parts_ = std::make_unique<Parts>(settings_, stand_ins, host_);

  EngineDependencies deps;
  // Each dependency comes from RuntimeStandIns when one is given, else from Parts. The transport
  // listener serves as both outbox and listener.
  deps.outbox = stand_ins.outbox ? stand_ins.outbox : parts_->transport_listener.get();
  deps.listener = stand_ins.listener ? stand_ins.listener : parts_->transport_listener.get();
  deps.player = stand_ins.player ? stand_ins.player : parts_->player.get();
  deps.speaker = stand_ins.speaker ? stand_ins.speaker : parts_->voice.get();
  deps.radio = stand_ins.radio ? stand_ins.radio : parts_->radio.get();
  deps.deferrer = &host_;
  deps.work = &host_;
  deps.timers = &parts_->timers;
  deps.observer = &parts_->observers;
  deps.local_time = std::move(stand_ins.local_time);
  deps.steady_now = std::move(stand_ins.steady_now);
  engine_ = std::make_unique<ServerEngine>(deps, settings_.port);
  if (!settings_.state_file.empty()) engine_->UseStateFile(settings_.state_file);
  // Events that reach the listener before this point are dropped, since it delivers nothing while
  // it has no engine.
  if (parts_->transport_listener) parts_->transport_listener->SetEngine(engine_.get());
  host_.SetTickHandler([this](TimerId timer) {
    // tick_filter_ is read on every tick without a lock, which is why it must be set before Start.
    if (!tick_filter_ || tick_filter_(timer)) engine_->OnTimer(timer);
  });
  if (library_) {
    engine_->SetLibraryAddress(library_->Address());
    // The scanner thread only posts; the engine learns of the new radio source on its own thread.
    library_->SetOnScanFinished([this] { host_.Post([this] { engine_->RadioSourceChanged(); }); });
  }
}

ServerRuntime::~ServerRuntime() {
  Shutdown();
}

protocol::ServerTransport* ServerRuntime::transport() {
  return parts_->transport.get();
}

void ServerRuntime::AddObserver(EngineObserver* observer) {
  parts_->observers.Add(observer);
}

void ServerRuntime::SetTickFilter(std::function<bool(TimerId)> filter) {
  tick_filter_ = std::move(filter);
}

void ServerRuntime::Start() {
  host_.Start();
  host_.Post([this] { engine_->Create(settings_.sys_ini, settings_.lan_ip); });
  if (library_) {
    // The library's lines join the server's log, on the engine thread as every log line.
    library_->SetLog([this](const std::string& line) {
      host_.Post([this, line] { parts_->observers.OnLogAppended("\r\n" + line); });
    });
  }
}

void ServerRuntime::Shutdown() {
  // The library stops first, so none of its lines or scan callbacks is posted to a host that is
  // shutting down.
  if (library_) library_->Stop();
  host_.Shutdown();
}

}  // namespace quilla::server
