// The scheduler's mode and the timer periods that follow from it: the table of states,
// the transitions as the scheduler uses them, and what the host is told.

#include "server/core/playback_scheduler.h"

#include <gtest/gtest.h>

#include "support/server_fakes/fake_services.h"

namespace quilla::server::testing {
namespace {

// request, progress, radio progress, radio check
using P = TimerPeriods;

TEST(PlaybackSchedulerTest, PeriodsFollowFromTheState) {
  struct Case {
    PlayMode mode;
    bool mode_timer;
    ProgressPace pace;
    P periods;
  };
  const Case cases[] = {
      {PlayMode::kOff, true, ProgressPace::kNone, {0, 0, 0, 0}},
      {PlayMode::kIdle, true, ProgressPace::kNone, {3000, 0, 0, 0}},
      {PlayMode::kRequest, true, ProgressPace::kRequestFast, {500, 100, 0, 0}},
      {PlayMode::kRequest, true, ProgressPace::kRequestSlow, {500, 500, 0, 0}},
      {PlayMode::kRequest, true, ProgressPace::kNone, {500, 0, 0, 0}},
      {PlayMode::kRequest, false, ProgressPace::kRadioFast, {0, 0, 100, 0}},
      {PlayMode::kRadio, true, ProgressPace::kRadioSlow, {0, 0, 500, 500}},
      {PlayMode::kRadio, true, ProgressPace::kRadioFast, {0, 0, 100, 500}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaybackScheduler::PeriodsOf(c.mode, c.mode_timer, c.pace), c.periods)
        << static_cast<int>(c.mode) << " " << c.mode_timer << " " << static_cast<int>(c.pace);
  }
}

P Periods(const PlaybackScheduler& s) {
  return {s.Period(TimerId::kRequest), s.Period(TimerId::kProgress),
          s.Period(TimerId::kRadioProgress), s.Period(TimerId::kRadioCheck)};
}

TEST(PlaybackSchedulerTest, AnEveningOfTransitions) {
  RecordingTimers timers;
  PlaybackScheduler s(&timers);
  EXPECT_EQ(Periods(s), (P{0, 0, 0, 0}));
  s.Idle();
  EXPECT_EQ(Periods(s), (P{3000, 0, 0, 0}));
  s.Requests();
  EXPECT_EQ(Periods(s), (P{500, 100, 0, 0}));
  s.RequestSongEnded();
  EXPECT_EQ(Periods(s), (P{500, 0, 0, 0}));
  s.Radio();
  EXPECT_EQ(s.mode(), PlayMode::kRadio);
  EXPECT_EQ(Periods(s), (P{0, 0, 500, 500}));
  s.RadioChecked();
  EXPECT_EQ(Periods(s), (P{0, 0, 100, 500}));
  // A request comes: the check hands over to the queue and the request plays on under
  // the radio's progress tick, with no scheduler timer until it ends.
  s.QueueCutsIn();
  s.RequestStarting();
  EXPECT_EQ(Periods(s), (P{500, 100, 0, 0}));
  s.RadioChecked();
  EXPECT_EQ(s.mode(), PlayMode::kRequest);
  EXPECT_FALSE(s.mode_timer_runs());
  EXPECT_EQ(Periods(s), (P{0, 0, 100, 0}));
  s.PlayRow();
  EXPECT_EQ(Periods(s), (P{500, 0, 0, 0}));
  s.Stop();
  EXPECT_EQ(s.mode(), PlayMode::kOff);
  EXPECT_EQ(Periods(s), (P{0, 0, 0, 0}));
}

// The request timer runs after every skip to the queue: without it, a queue that empties
// while the skipped-to song plays would leave every timer at 0.
TEST(PlaybackSchedulerTest, ASkipToTheQueueStopsTheRadioTimersAndKeepsTheRequestTimer) {
  struct Case {
    const char* from;
    void (*enter)(PlaybackScheduler&);
    P after;
  };
  const Case cases[] = {
      {"radio", [](PlaybackScheduler& s) { s.Radio(); }, {500, 0, 0, 0}},
      {"request under the radio's clocks",
       [](PlaybackScheduler& s) {
         s.Radio();
         s.QueueCutsIn();
         s.RadioChecked();
       },
       {500, 0, 0, 0}},
      {"requests", [](PlaybackScheduler& s) { s.Requests(); }, {500, 100, 0, 0}},
      {"idle", [](PlaybackScheduler& s) { s.Idle(); }, {3000, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PlaybackScheduler s(nullptr);
    c.enter(s);
    s.SkipToQueue();
    EXPECT_EQ(Periods(s), c.after) << c.from;
  }
}

// Paused lasts through every transition until Resume, and changes no period: the same
// transitions with and without a pause leave the same timers.
TEST(PlaybackSchedulerTest, PausedLastsUntilResumedAndChangesNoPeriod) {
  struct Case {
    const char* name;
    void (*step)(PlaybackScheduler&);
  };
  const Case cases[] = {
      {"requests", [](PlaybackScheduler& s) { s.Requests(); }},
      {"radio", [](PlaybackScheduler& s) { s.Radio(); }},
      {"radio checked", [](PlaybackScheduler& s) { s.RadioChecked(); }},
      {"skip to the queue", [](PlaybackScheduler& s) { s.SkipToQueue(); }},
      {"request ended", [](PlaybackScheduler& s) { s.RequestSongEnded(); }},
      {"stop", [](PlaybackScheduler& s) { s.Stop(); }},
  };
  for (const Case& c : cases) {
    PlaybackScheduler plain(nullptr);
    PlaybackScheduler paused(nullptr);
    plain.Idle();
    paused.Idle();
    paused.Pause();
    c.step(plain);
    c.step(paused);
    EXPECT_TRUE(paused.paused()) << c.name;
    EXPECT_FALSE(plain.paused()) << c.name;
    EXPECT_EQ(Periods(paused), Periods(plain)) << c.name;
    paused.Resume();
    EXPECT_FALSE(paused.paused()) << c.name;
  }
}

TEST(PlaybackSchedulerTest, TheHostHearsOfEachChangedPeriodOnce) {
  RecordingTimers timers;
  PlaybackScheduler s(&timers);
  s.Idle();
  s.Idle();  // nothing changes
  ASSERT_EQ(timers.changes.size(), 1u);
  EXPECT_EQ(timers.changes[0], std::make_pair(TimerId::kRequest, 3000));
  timers.changes.clear();
  s.Radio();
  const std::vector<std::pair<TimerId, int>> want = {
      {TimerId::kRequest, 0}, {TimerId::kRadioProgress, 500}, {TimerId::kRadioCheck, 500}};
  EXPECT_EQ(timers.changes, want);
}

}  // namespace
}  // namespace quilla::server::testing
