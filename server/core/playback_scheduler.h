#pragma once
// What the scheduler is doing, and the four timer periods that follow from it. The periods
// are written nowhere else: every routine of the scheduler moves the mode, and the mode
// gives the periods.
//
// The timers: "request" looks at the queue (every 3 s while idle, every 0.5 s while
// requests play), "radio check" does the same for the radio, and one of the two progress
// ticks (request or radio) follows the song playing, 10 or 2 times a second.
//
// Paused is part of the state too: the operator paused the song, and only the operator's
// resume or a skip that starts another song ends it. It changes no period (a paused song is
// left alone by the ticks because the player reports it paused), and a stop keeps it, as
// the views keep showing "继续播放" until the operator acts.
//
// Engine thread only.

#include <array>

#include "server/core/engine_observer.h"
#include "server/core/engine_types.h"

namespace quilla::server {

enum class PlayMode {
  kOff,      // the server is stopped: no timer runs
  kIdle,     // waiting for the first request
  kRequest,  // requests play
  kRadio,    // the radio plays (the queue was empty and random play on)
};

// Which progress tick runs, and how often.
enum class ProgressPace { kNone, kRequestFast, kRequestSlow, kRadioFast, kRadioSlow };

using TimerPeriods = std::array<int, kTimerCount>;  // milliseconds by TimerId; 0: stopped

class PlaybackScheduler {
 public:
  // `timers` may be null (nothing is told); it must outlive the scheduler.
  explicit PlaybackScheduler(TimerSink* timers) : timers_(timers) {}

  PlayMode mode() const { return mode_; }
  ProgressPace pace() const { return pace_; }
  // False while a request plays on under the radio's clocks: a radio check found the
  // queue, and the radio's progress tick catches the song's end.
  bool mode_timer_runs() const { return mode_timer_; }
  int Period(TimerId timer) const { return periods_[static_cast<int>(timer)]; }
  bool paused() const { return paused_; }

  // The transitions, named after what happened.
  void Stop();                // the server stopped
  void Idle();                // the server started: wait for requests
  void Requests();            // the request tick found the queue
  void Radio();               // nothing queued: the radio takes over
  void RadioChecked();        // a radio check ran
  void QueueCutsIn();         // the radio makes way for the queue
  void SkipToQueue();         // a skip while requests are queued: the request timer runs
  void PlayRow();             // the operator plays a row now
  void RequestStarting();     // a queued song is starting
  void RequestSongEnded();    // a queued song ended
  void Pause();               // the operator paused the song
  void Resume();              // the operator resumed it, or a skip started another song

  // The periods of a state: the one place where they are decided.
  static TimerPeriods PeriodsOf(PlayMode mode, bool mode_timer, ProgressPace pace);

 private:
  void Apply();

  TimerSink* timers_;
  PlayMode mode_ = PlayMode::kOff;
  bool mode_timer_ = true;
  ProgressPace pace_ = ProgressPace::kNone;
  bool paused_ = false;
  TimerPeriods periods_{};
};

}  // namespace quilla::server
