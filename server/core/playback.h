#pragma once
// Playback: which song the speakers play, and when. It owns the use of the AudioPlayer, the
// starts under way (StartsInFlight) and the now-playing texts, and runs the routines that
// move them: the start of a request, of a radio song and of a row the operator plays, the
// skip, pause and resume, the four timer ticks, the radio's list and the resume of the song
// of the state file. The queue, the scheduler's mode, the radio list's cursor and the
// progress texts are parts of the engine that Playback drives; what changed goes back to
// the engine through PlaybackEvents, which tells the views and the state file.
//
// Engine thread only, like every part of the engine. Nothing here blocks: the radio lookups
// run on the workers, a stream opens on the player's thread, speech is queued on the
// speaker's, and each result comes back through the Deferrer as an event on this thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/audio_player.h"
#include "server/core/background_work.h"
#include "server/core/broadcaster.h"
#include "server/core/deferrer.h"
#include "server/core/engine_types.h"
#include "server/core/playback_scheduler.h"
#include "server/core/progress_reporter.h"
#include "server/core/radio_playlist.h"
#include "server/core/radio_service.h"
#include "server/core/request_queue.h"
#include "server/core/server_state.h"
#include "server/core/speaker.h"
#include "server/core/starts_in_flight.h"

namespace quilla::server {

// What Playback reports back to its owner, on the engine thread, at the moment it happens.
class PlaybackEvents {
 public:
  virtual void QueueChanged() = 0;
  virtual void NowPlayingChanged() = 0;
  virtual void ControlsChanged() = 0;  // the paused state moved
  virtual void ProgressChanged() = 0;
  virtual void PlayingPositionMoved() = 0;  // a song plays on: its position is worth saving
  virtual void LogLine(std::string text) = 0;

 protected:
  ~PlaybackEvents() = default;
};

// Everything must outlive the Playback. `radio_service` is called only on the workers.
struct PlaybackParts {
  AudioPlayer& player;
  Speaker& speaker;
  RadioService& radio_service;
  Deferrer& deferrer;
  BackgroundWork& work;
  const Broadcaster& broadcaster;
  RequestQueue& queue;
  PlaybackScheduler& scheduler;
  RadioPlaylist& radio;
  ProgressReporter& progress;
  const ControlState& controls;  // read for the voice switch, the voice and "随机播放"
  PlaybackEvents& events;
};

class Playback {
 public:
  explicit Playback(PlaybackParts parts);
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  const NowPlaying& now_playing() const { return now_playing_; }
  StreamHandle current_stream() const { return current_stream_; }
  // A start whose stream has not opened (or failed) yet.
  bool start_under_way() const { return starts_.under_way(); }

  // --- The audio output -----------------------------------------------------------------
  void InitOutput();  // the result is deliberately not checked
  // The server stops: a start under way goes with the output (nothing of it is announced
  // later), the timers stop and the texts say that nothing plays.
  void StopOutput();
  // The program exits: drops a start under way and frees the output.
  void ReleaseOutput();

  // --- The operator's and the clients' controls -----------------------------------------
  void Pause();
  void Resume();
  void Skip();                          // "切歌" and a client's "客户端切歌"
  bool PlayRowNow(std::size_t row);     // false: no such row
  void RandomPlayChanged(bool ticked);  // after the switch itself has changed
  void Seek(int slider);                // 0..1000
  // A new banner text (with the warning of a short queue), shown at once.
  void ShowBanner(std::string text);

  // --- Ticks ----------------------------------------------------------------------------
  void RequestTick();
  void RadioCheckTick();
  // The step of a radio check before its mode change.
  void PlayNext();
  void ProgressTick(ProgressMode mode);

  // --- The radio --------------------------------------------------------------------------
  // Plays from `channel` from now on and asks for its list.
  void TuneRadio(std::string channel);
  // The radio's source has new songs: a list that came back empty is asked for again now.
  void RadioSourceChanged();

  // --- The state file ---------------------------------------------------------------------
  // Starts `saved` as its start was (announced, told to the clients), at its position.
  void ResumeSaved(SavedPlayingSong saved);
  // The song to save as playing: one whose resume is under way, else the one whose stream
  // plays, with its position; none while a start is under way or nothing plays.
  std::optional<SavedPlayingSong> SongToSave() const;
  // The queue row whose song plays; it stays listed for a moment after its start.
  bool IsPlayingRow(std::uint64_t id) const { return playing_song_ && id == playing_row_id_; }

 private:
  // A start is asked for (BeginStart and the steps it hands out) and finished when its
  // stream has opened or failed (Finish...Start), which is when it is announced.
  StartsInFlight::Ticket BeginStart(std::optional<std::uint64_t> row);
  void DropStartUnderWay();
  void AbandonStart();
  int PlayState();
  void StartSong(const QueuedSong& song);
  void StartQueueHead();
  void EndPauseIfPlaying();
  void FinishQueuedStart(const QueuedSong& song, StreamHandle stream);
  void FinishRadioStart(const RadioSong& song, const std::string& picture_url, std::string lyrics,
                        StreamHandle stream);
  void ShowQueuedSong(const QueuedSong& song);
  void SetBanner(std::string text);
  void LowQueueWarning();
  void RemoveQueueRow(std::uint64_t id);
  void OnRequestSongEnded();
  void PlayNextRadioSong();
  void FetchRadioList();
  void OnRadioListFetched(std::uint64_t fetch, std::vector<std::string> ids);

  PlaybackParts parts_;
  StartsInFlight starts_;
  NowPlaying now_playing_;
  StreamHandle current_stream_ = 0;
  // The song whose stream plays (set when its start finishes), and its queue row's id.
  std::optional<SavedPlayingSong> playing_song_;
  std::uint64_t playing_row_id_ = 0;
  // The saved song whose stream opens now.
  std::optional<SavedPlayingSong> resume_in_flight_;
};

}  // namespace quilla::server
