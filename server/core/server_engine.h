#pragma once
// The server's engine: a facade over its parts, each in its own files with its own tests --
// OnlineUsers, Broadcaster, RequestQueue, PlaybackScheduler (the mode and its timer
// periods), RadioPlaylist, ProgressReporter, PacketHandler, Playback (the starts of songs,
// the ticks, the now-playing texts) -- and the wiring between them and to the views.
// Plain C++, owned by one thread: every member function
// must be called on the engine's thread (the host posts transport events, timer ticks and
// operator commands there), so no state here needs a lock. Events are handled one at a
// time in arrival order, which is what keeps one join's messages together.
//
// The engine never waits on the network or on a slow device: every call it makes on its
// dependencies returns at once (see each interface for its thread and blocking rules). The
// radio lookups run on the workers, a stream opens on the player's own thread, speech is
// synthesised on the speaker's, and each result comes back as an event. A start of a song
// is therefore under way for a while; Playback and its StartsInFlight keep the rule for it.

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/core/audio_player.h"
#include "server/core/background_work.h"
#include "server/core/broadcaster.h"
#include "server/core/deferrer.h"
#include "server/core/engine_observer.h"
#include "server/core/engine_types.h"
#include "server/core/listener.h"
#include "server/core/online_users.h"
#include "server/core/outbox.h"
#include "server/core/packet_handler.h"
#include "server/core/peer_limits.h"
#include "server/core/playback.h"
#include "server/core/playback_scheduler.h"
#include "server/core/progress_reporter.h"
#include "server/core/radio_playlist.h"
#include "server/core/radio_service.h"
#include "server/core/request_queue.h"
#include "server/core/server_state.h"
#include "server/core/speaker.h"
#include "server/core/state_saver.h"

namespace quilla::server {

inline constexpr std::string_view kProgramTitle = "Quilla服务端V3.7";

// Every pointer but `timers` and `observer` must be set (else the constructor throws
// std::invalid_argument) and outlive the engine; the workers behind `work` must be stopped
// before the engine goes (the host's Shutdown does it).
struct EngineDependencies {
  Outbox* outbox = nullptr;
  Listener* listener = nullptr;
  AudioPlayer* player = nullptr;
  Speaker* speaker = nullptr;
  RadioService* radio = nullptr;  // called only on the workers of `work`
  Deferrer* deferrer = nullptr;   // brings results back to the engine thread
  BackgroundWork* work = nullptr;
  TimerSink* timers = nullptr;
  EngineObserver* observer = nullptr;  // may be null
  // Local wall-clock time for "登陆时间"; defaults to the system clock.
  std::function<std::tm()> local_time;
  // Monotonic time for the radio list's retry limit; defaults to steady_clock.
  std::function<std::chrono::steady_clock::time_point()> steady_now;
};

class ServerEngine : private ClientRequests, private PlaybackEvents {
 public:
  ServerEngine(EngineDependencies deps, int port);
  ServerEngine(const ServerEngine&) = delete;
  ServerEngine& operator=(const ServerEngine&) = delete;

  // --- Start-up, settings, exit -------------------------------------------------------
  // The window-creation steps: first log line, timer periods, voice 0, and "sys.ini"
  // (`sys_ini` may not exist).
  void Create(const std::filesystem::path& sys_ini, std::string lan_ip);
  // Before Create: the file that keeps the queue, the song playing and the switches across
  // a restart. Create restores it (a damaged one is moved aside and the server starts
  // empty); every change is written back (see StateSaver), and Shutdown writes it last.
  // Without this call nothing is restored or saved.
  void UseStateFile(const std::filesystem::path& file);
  // What the state file holds, as it is now.
  ServerState SavedState() const;
  // The built-in library's search address ("http://host:port"), sent to each newcomer
  // right after the join state; empty (the default) sends nothing.
  void SetLibraryAddress(std::string url) { broadcaster_.SetLibraryAddress(std::move(url)); }
  const std::string& library_address() const { return broadcaster_.library_address(); }
  // "启动服务端" / "关闭服务端". Neither waits for the radio list: it arrives as an event.
  void StartServer();
  void StopServer();
  // Exit: writes "Wind"/"时间间隔" and "Wind"/"是否选中", then Shutdown. Returns false when
  // "sys.ini" could not be written.
  bool Exit(const std::filesystem::path& sys_ini);
  // The exit without the settings (the window writes them itself): drops a start under
  // way, frees the audio output, stops the listener and the timers.
  void Shutdown();

  // --- Transport events (the PacketHandler) -------------------------------------------
  // `remote_address` is where the connection comes from ("" when unknown: it then counts
  // as an address of its own). A connection that has not joined within the limit's
  // deadline is closed.
  void OnConnected(ClientHandle handle, std::string remote_address = {});
  void OnClosed(ClientHandle handle);
  void OnData(ClientHandle handle, std::string_view block);

  // --- Operator tools ---------------------------------------------------------------------
  // Kick ("踢出此人"), ban ("禁止点歌") and unban ("解除封印") of the row with `handle`;
  // false when no row has that handle. A kicked connection is closed from our side after
  // the limit's grace, whatever the client does; a ban holds for the row's address.
  bool Kick(ClientHandle handle);
  bool Ban(ClientHandle handle);
  bool Unban(ClientHandle handle);
  void SetAllowSkip(bool ticked);          // clients may skip, or no longer
  void SetIntervalText(std::string text);  // one edit of "时间间隔设置"
  void SetRandomPlay(bool ticked);         // the radio fills the silence, or not
  void SetVoiceEnabled(bool ticked);       // songs are announced, or not
  void SelectVoice(int index);             // the announcement voice, 0..3
  void SelectChannel(int item);            // an entry of RadioChannelItems()
  // "发送语音" of the voice window: speaks `text` with the chosen voice. The button only
  // exists while the voice switch is on; returns false (and says nothing) when it is off.
  bool SendVoice(std::string text);

  // --- Queue and playback controls ------------------------------------------------------
  void PauseSong() { playback_.Pause(); }    // "暂停播放"
  void ResumeSong() { playback_.Resume(); }  // "继续播放"
  void SkipSong() { playback_.Skip(); }      // "切歌" and a client's "客户端切歌"
  // Double-click on a row; false: no such row.
  bool PlayRowNow(std::size_t row) { return playback_.PlayRowNow(row); }
  bool DeleteRow(std::size_t row);  // "删除选中"
  // The same two by the row's id, for views whose row numbers may be a moment old.
  bool PlayQueuedSong(std::uint64_t id);
  bool DeleteQueuedSong(std::uint64_t id);
  void ClearQueue();                                 // "清空所有"
  void Seek(int slider) { playback_.Seek(slider); }  // "歌曲进度" moved to 0..1000

  // --- Timers -------------------------------------------------------------------------------
  void OnTimer(TimerId timer);
  int TimerPeriod(TimerId timer) const { return scheduler_.Period(timer); }
  const PlaybackScheduler& scheduler() const { return scheduler_; }

  // --- State, read by views, the console and tests ------------------------------------
  const std::vector<OnlineUser>& users() const { return users_.rows(); }
  const std::vector<QueuedSong>& queue() const { return queue_.rows(); }
  const NowPlaying& now_playing() const { return playback_.now_playing(); }
  const ProgressDisplay& progress() const { return progress_.display(); }
  const ControlState& controls() const { return controls_; }
  StreamHandle current_stream() const { return playback_.current_stream(); }
  // A start whose stream has not opened (or failed) yet.
  bool start_under_way() const { return playback_.start_under_way(); }
  const std::string& current_lyrics() const { return progress_.lyrics(); }
  const std::string& radio_channel() const { return radio_.channel(); }
  const std::vector<std::string>& radio_song_ids() const { return radio_.ids(); }
  int radio_cursor() const { return radio_.cursor(); }
  int port() const { return port_; }

  // The ticks of the four timers (OnTimer calls them; tests call them directly, one by one,
  // in place of the timers) and PlayNext, the step of a radio check before its mode change.
  void RequestTick() { playback_.RequestTick(); }
  void RadioCheckTick() { playback_.RadioCheckTick(); }
  void PlayNext() { playback_.PlayNext(); }
  // The radio's source has new songs (the built-in library finished a scan): a list that
  // came back empty is asked for again now rather than at its next retry.
  void RadioSourceChanged() { playback_.RadioSourceChanged(); }
  void ProgressTick(ProgressMode mode) { playback_.ProgressTick(mode); }

 private:
  // The state file: restore at creation, resume the song that played at the first start.
  void RestoreState();
  void ResumeSavedSong();
  void StateWritten(std::uint64_t serial, bool ok);

  // Messages.
  void Broadcast(const std::string& block) { broadcaster_.Broadcast(block); }
  // ClientRequests: what the PacketHandler hands on.
  void Join(ClientHandle handle, const std::optional<protocol::UserJoin>& join,
            const std::string& name_to_log) override;
  void RequestSong(ClientHandle handle, protocol::SongRequest request) override;
  void Rename(ClientHandle handle, std::string name) override;
  void ClientSkip(ClientHandle handle, std::string user) override;
  void VoiceMessage(ClientHandle handle, std::string text) override;
  // Answers a refused message to `handle` alone with one "切歌提示" saying why.
  void Refuse(ClientHandle handle, std::string_view why);
  // A refused "点播歌曲": its "切歌提示" and its "点播结果".
  void RefuseRequestSong(ClientHandle handle, std::string_view why);
  // Closes `handle` after `delay` unless it has closed by then, or `still_wanted` says no.
  void CloseLater(ClientHandle handle, std::chrono::milliseconds delay,
                  std::function<bool()> still_wanted);

  // Tables.
  void ResendQueueToEveryone();

  // PlaybackEvents: what Playback changed.
  void QueueChanged() override { NotifyQueue(); }
  void NowPlayingChanged() override { NotifyNowPlaying(); }
  void ControlsChanged() override { NotifyControls(); }
  void ProgressChanged() override { NotifyProgress(); }
  void PlayingPositionMoved() override { state_saver_.Changed(); }
  void LogLine(std::string text) override { Log(std::move(text)); }

  void Log(std::string text);
  void NotifyUsers();
  void NotifyQueue();
  void NotifyNowPlaying();
  void NotifyProgress();
  void NotifyControls();
  std::string LoginTimeText() const;

  EngineDependencies deps_;
  int port_;
  OnlineUsers users_;
  Broadcaster broadcaster_{*deps_.outbox, users_};
  RequestQueue queue_;
  PacketHandler packets_{*this};
  PlaybackScheduler scheduler_{deps_.timers};
  ProgressReporter progress_{*deps_.player, broadcaster_};
  RadioPlaylist radio_{[this] { return deps_.steady_now(); }};
  ControlState controls_;
  PeerLimits limits_;  // Create reads them from sys.ini
  Playback playback_{PlaybackParts{*deps_.player, *deps_.speaker, *deps_.radio, *deps_.deferrer,
                                   *deps_.work, broadcaster_, queue_, scheduler_, radio_, progress_,
                                   controls_, *this}};
  // Restored from the state file: the song to resume at the first start, and the radio
  // channel that start selects.
  std::optional<SavedPlayingSong> resume_;
  std::optional<int> restored_channel_;
  std::optional<ServerState> loaded_state_;  // read by UseStateFile, applied by Create
  std::string pending_log_;                  // UseStateFile's line, logged by Create
  bool state_write_failed_ = false;
  StateSaver state_saver_{*deps_.deferrer, [this] { return deps_.steady_now(); }};
};

}  // namespace quilla::server
