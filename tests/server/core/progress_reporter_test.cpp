// The ProgressReporter on its own: the texts of one tick, the end of a song, the lyrics
// line, and a seek, against the fake player.

#include "server/core/progress_reporter.h"

#include <gtest/gtest.h>

#include "support/server_fakes/fake_audio_player.h"
#include "support/server_fakes/fake_services.h"

namespace quilla::server::testing {
namespace {

using Commands = std::vector<std::string>;

class ProgressReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    users.Add(OnlineUser{"Ann", "10.0.0.2", 31, "", ""});
    // The callback records the handle that the length setting below, At() and every test address.
    player.OpenStream(StreamSource{"", "", "http://song/a", 0},
                      [this](StreamHandle h) { stream = h; });
    player.stream(stream).length = 200 * kBytesPerSecond;
  }
  void At(int seconds) { player.stream(stream).position = seconds * kBytesPerSecond; }

  OnlineUsers users;
  RecordingOutbox outbox;
  Broadcaster broadcaster{outbox, users};
  FakeAudioPlayer player;
  StreamHandle stream = 0;
  ProgressReporter progress{player, broadcaster};
};

// At 50 of 200 seconds the slider reads 50/200 of 1000, i.e. 250; ReportPosition returns false
// because the song has not ended, and the three commands reach user 31 in this order.
TEST_F(ProgressReporterTest, ATickTellsProgressTimeAndTheLyricsLine) {
  progress.SetLyrics("[00:00.00]one\n[00:50.00]two\n");
  At(50);
  EXPECT_FALSE(progress.ReportPosition(stream));
  progress.ReportLyrics();
  EXPECT_EQ(outbox.CommandsTo(31), (Commands{"歌曲进度", "歌曲时间", "歌词变更"}));
  EXPECT_EQ(progress.display().slider, 250);
  EXPECT_EQ(progress.display().time_label, "00:50 | 03:20");
  EXPECT_EQ(progress.display().lyrics_label, outbox.sent.back().payload);
  // At 50 seconds the line timed [00:50.00] is the current one, so its words appear in the label.
  EXPECT_NE(progress.display().lyrics_label.find("two"), std::string::npos);
}

// At 200 seconds the position and length texts are both 03:20, so ReportPosition returns true and
// resets the local display, while the second command sent still carries the real texts.
TEST_F(ProgressReporterTest, TheSongEndsWhenPositionAndLengthTextsMeet) {
  At(200);
  EXPECT_TRUE(progress.ReportPosition(stream));
  EXPECT_EQ(progress.display().slider, 0);
  EXPECT_EQ(progress.display().time_label, "00:00 | 00:00");
  EXPECT_EQ(outbox.sent[1].payload, "03:20 | 03:20") << "the clients hear the real texts";
}

TEST_F(ProgressReporterTest, LyricsLabelCases) {
  struct Case {
    const char* lyrics;
    const char* label;
  };
  const Case cases[] = {
      {"", "当前暂无歌词"},
      {"没有匹配到歌词.", "当前暂无歌词"},
      {"plain words without times", "当前歌词不支持滚动."},
  };
  At(10);
  for (const Case& c : cases) {
    progress.SetLyrics(c.lyrics);
    progress.ReportPosition(stream);
    progress.ReportLyrics();
    EXPECT_EQ(progress.display().lyrics_label, c.label) << c.lyrics;
  }
}

// A slider of 2000 is clamped to 1000, the end of the stream; 500 maps to 500/1000 of 200 seconds,
// i.e. 100 seconds. The nothing-playing time label uses a slash, unlike the bar of a tick.
TEST_F(ProgressReporterTest, SeekClampsTheSliderAndNothingPlayingResetsTheTexts) {
  progress.Seek(stream, 2000);
  EXPECT_EQ(player.stream(stream).position, 200 * kBytesPerSecond);
  progress.Seek(stream, 500);
  EXPECT_EQ(player.stream(stream).position, 100 * kBytesPerSecond);
  progress.ReportPosition(stream);
  progress.ShowNothingPlaying();
  EXPECT_EQ(progress.display().slider, 0);
  EXPECT_EQ(progress.display().time_label, "00:00/00:00");
  EXPECT_EQ(progress.display().lyrics_label, "当前暂无歌词");
}

}  // namespace
}  // namespace quilla::server::testing
