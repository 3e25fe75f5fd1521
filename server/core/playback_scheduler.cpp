#include "server/core/playback_scheduler.h"

namespace quilla::server {
namespace {

bool RadioPace(ProgressPace pace) {
  return pace == ProgressPace::kRadioFast || pace == ProgressPace::kRadioSlow;
}

}  // namespace

TimerPeriods PlaybackScheduler::PeriodsOf(PlayMode mode, bool mode_timer, ProgressPace pace) {
  TimerPeriods p{};
  if (mode_timer && mode == PlayMode::kIdle) p[static_cast<int>(TimerId::kRequest)] = 3000;
  if (mode_timer && mode == PlayMode::kRequest) p[static_cast<int>(TimerId::kRequest)] = 500;
  if (mode_timer && mode == PlayMode::kRadio) p[static_cast<int>(TimerId::kRadioCheck)] = 500;
  switch (pace) {
    case ProgressPace::kNone:
      break;
    case ProgressPace::kRequestFast:
      p[static_cast<int>(TimerId::kProgress)] = 100;
      break;
    case ProgressPace::kRequestSlow:
      p[static_cast<int>(TimerId::kProgress)] = 500;
      break;
    case ProgressPace::kRadioFast:
      p[static_cast<int>(TimerId::kRadioProgress)] = 100;
      break;
    case ProgressPace::kRadioSlow:
      p[static_cast<int>(TimerId::kRadioProgress)] = 500;
      break;
  }
  return p;
}

void PlaybackScheduler::Apply() {
  const TimerPeriods next = PeriodsOf(mode_, mode_timer_, pace_);
  for (int t = 0; t < kTimerCount; ++t) {
    if (periods_[t] == next[t]) continue;
    periods_[t] = next[t];
    if (timers_) timers_->OnTimerPeriodChanged(static_cast<TimerId>(t), next[t]);
  }
}

void PlaybackScheduler::Stop() {
  mode_ = PlayMode::kOff;
  mode_timer_ = true;
  pace_ = ProgressPace::kNone;
  Apply();
}

void PlaybackScheduler::Idle() {
  mode_ = PlayMode::kIdle;
  mode_timer_ = true;
  if (RadioPace(pace_)) pace_ = ProgressPace::kNone;
  Apply();
}

void PlaybackScheduler::Requests() {
  mode_ = PlayMode::kRequest;
  mode_timer_ = true;
  pace_ = ProgressPace::kRequestFast;
  Apply();
}

void PlaybackScheduler::Radio() {
  mode_ = PlayMode::kRadio;
  mode_timer_ = true;
  pace_ = ProgressPace::kRadioSlow;
  Apply();
}

void PlaybackScheduler::RadioChecked() {
  // A check always ends on the radio's fast progress tick; when it handed over to the
  // queue, no scheduler timer runs until the song ends.
  if (mode_ != PlayMode::kRadio) mode_timer_ = false;
  pace_ = ProgressPace::kRadioFast;
  Apply();
}

void PlaybackScheduler::QueueCutsIn() {
  mode_ = PlayMode::kRequest;
  mode_timer_ = true;
  pace_ = ProgressPace::kRequestSlow;
  Apply();
}

void PlaybackScheduler::SkipToQueue() {
  // The radio's timers stop and requests play: the request timer runs, as in any request
  // mode, so that the queue is looked at again once this song has ended. (Idle keeps its
  // slow look until the request tick finds the queue.)
  if (mode_ == PlayMode::kRadio) mode_ = PlayMode::kRequest;
  if (mode_ == PlayMode::kRequest) mode_timer_ = true;
  if (RadioPace(pace_)) pace_ = ProgressPace::kNone;
  Apply();
}

void PlaybackScheduler::PlayRow() {
  mode_ = PlayMode::kRequest;
  mode_timer_ = true;
  if (RadioPace(pace_)) pace_ = ProgressPace::kNone;
  Apply();
}

void PlaybackScheduler::RequestStarting() {
  pace_ = ProgressPace::kRequestFast;
  Apply();
}

void PlaybackScheduler::RequestSongEnded() {
  if (!RadioPace(pace_)) pace_ = ProgressPace::kNone;
  Apply();
}

void PlaybackScheduler::Pause() { paused_ = true; }

void PlaybackScheduler::Resume() { paused_ = false; }

}  // namespace quilla::server
