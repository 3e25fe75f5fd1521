// Playback on its own, over the engine's other parts and recording fakes: what it tells its
// owner, when, and the song it hands over for the state file.

#include "server/core/playback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/online_users.h"
#include "support/server_fakes/fake_audio_player.h"
#include "support/server_fakes/fake_services.h"

namespace quilla::server::testing {
namespace {

using Events = std::vector<std::string>;

class RecordingPlaybackEvents final : public PlaybackEvents {
 public:
  void QueueChanged() override { events.push_back("queue"); }
  void NowPlayingChanged() override { events.push_back("now playing"); }
  void ControlsChanged() override { events.push_back("controls"); }
  void ProgressChanged() override { events.push_back("progress"); }
  void PlayingPositionMoved() override { events.push_back("position"); }
  void LogLine(std::string text) override { events.push_back("log " + text); }

  Events events;
};

class PlaybackTest : public ::testing::Test {
 protected:
  // Runs the workers and the events they post back until nothing is left; the delayed row
  // removal stays for deferrer.RunAll().
  void Settle() {
    while (deferrer.RunPosted() + work.RunAll() != 0) {
    }
  }
  std::uint64_t Queue(const std::string& title) {
    QueuedSong song;
    song.requester = "Ann";
    song.title = title;
    song.singer = "Singer";
    song.url = "http://song/" + title;
    song.cover_url = "http://cover/" + title;
    song.lyrics = "[00:01.00]la";
    return queue.Append(std::move(song)).id;
  }
  Events TakeEvents() { return std::exchange(events.events, {}); }

  RecordingOutbox outbox;
  FakeAudioPlayer player;
  FakeSpeaker speaker;
  FakeRadioService radio_service;
  ManualDeferrer deferrer;
  ManualWork work;
  RecordingTimers timers;
  OnlineUsers users;
  Broadcaster broadcaster{outbox, users};
  RequestQueue queue;
  PlaybackScheduler scheduler{&timers};
  RadioPlaylist radio{[] { return std::chrono::steady_clock::time_point{}; }};
  ProgressReporter progress{player, broadcaster};
  ControlState controls;
  RecordingPlaybackEvents events;
  Playback playback{PlaybackParts{player, speaker, radio_service, deferrer, work, broadcaster,
                                  queue, scheduler, radio, progress, controls, events}};
};

TEST_F(PlaybackTest, AQueuedStartTellsTheNowPlayingAtItsOpenAndTheQueueAtTheRowRemoval) {
  const std::uint64_t id = Queue("A");
  playback.RequestTick();
  Settle();
  EXPECT_EQ(TakeEvents(), (Events{"now playing"}));
  EXPECT_EQ(playback.now_playing().song_text, "A - Singer");
  EXPECT_TRUE(playback.IsPlayingRow(id));
  ASSERT_EQ(queue.size(), 1u);  // listed for the short pause after the start

  deferrer.RunAll();
  EXPECT_EQ(TakeEvents(), (Events{"queue"}));
  EXPECT_TRUE(queue.empty());
}

TEST_F(PlaybackTest, TheSongToSaveIsTheResumeUnderWayThenTheSongThatPlaysAtItsPosition) {
  player.hold_opens = true;
  Queue("A");
  playback.RequestTick();
  EXPECT_TRUE(playback.start_under_way());
  EXPECT_FALSE(playback.SongToSave());  // a plain start under way is not saved

  SavedPlayingSong saved{QueuedSong{0, "Bob", "B", "Singer", "http://song/B", "", ""}, false,
                         5000};
  playback.ResumeSaved(saved);
  EXPECT_EQ(TakeEvents(), (Events{"log \r\n继续播放《B》\r\n"}));
  auto during = playback.SongToSave();
  ASSERT_TRUE(during);
  EXPECT_EQ(during->song.title, "B");
  EXPECT_EQ(during->position_ms, 5000);

  player.FinishOpen(1);  // the resume's open; the superseded one is still held
  Settle();
  auto playing = playback.SongToSave();
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->song.title, "B");
  EXPECT_EQ(playing->position_ms, 5000);  // the position was restored on the stream
  player.stream(playback.current_stream()).position = 7 * kBytesPerSecond;
  EXPECT_EQ(playback.SongToSave()->position_ms, 7000);

  player.FinishOpen(0);  // the superseded open comes late and changes nothing
  Settle();
  EXPECT_EQ(playback.SongToSave()->song.title, "B");

  player.stream(playback.current_stream()).state = 0;  // the song ended
  EXPECT_FALSE(playback.SongToSave());
}

TEST_F(PlaybackTest, ATickTellsTheProgressAndAPositionWorthSavingOnlyWhileASongPlays) {
  playback.ProgressTick(ProgressMode::kRequest);
  EXPECT_EQ(TakeEvents(), (Events{"progress"}));

  Queue("A");
  playback.RequestTick();
  Settle();
  deferrer.RunAll();
  TakeEvents();
  playback.ProgressTick(ProgressMode::kRequest);
  EXPECT_EQ(TakeEvents(), (Events{"progress", "position"}));

  playback.Pause();
  EXPECT_EQ(TakeEvents(), (Events{"controls"}));
  EXPECT_TRUE(scheduler.paused());
  playback.ProgressTick(ProgressMode::kRequest);
  EXPECT_EQ(TakeEvents(), (Events{"progress"}));
}

TEST_F(PlaybackTest, ASkipToANewSongEndsThePauseAndTellsTheControls) {
  Queue("A");
  playback.RequestTick();
  Settle();
  deferrer.RunAll();
  playback.Pause();
  Queue("B");
  TakeEvents();

  playback.Skip();
  Settle();
  EXPECT_EQ(TakeEvents(), (Events{"controls", "now playing"}));
  EXPECT_FALSE(scheduler.paused());
  EXPECT_EQ(playback.now_playing().song_text, "B - Singer");
}

}  // namespace
}  // namespace quilla::server::testing
