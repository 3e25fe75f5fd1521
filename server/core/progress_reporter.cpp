/*
 * Turns the AudioPlayer's readings of one stream into the progress display and its broadcasts.
 * ReportPosition must run first in a tick: it stores the "mm:ss" position that the later
 * ReportLyrics uses to pick the lyric line. The display is kept only here, and the views read it
 * through display().
 */
#include "server/core/progress_reporter.h"

#include <algorithm>

#include "protocol/messages.h"
#include "server/core/lyrics.h"
#include "server/core/progress_text.h"

namespace quilla::server {
namespace {

namespace msg = quilla::protocol;

constexpr std::string_view kNoLyricsMatch = "没有匹配到歌词.";

}  // namespace

bool ProgressReporter::ReportPosition(StreamHandle stream) {
  // The reads are repeated step by step, as the song moves on between them.
  display_.slider = SliderPosition(player_.GetPosition(stream), player_.GetLength(stream));

  display_.progress_text = ProgressText(player_.GetPosition(stream), player_.GetLength(stream));
  broadcaster_.Broadcast(msg::BuildSongProgress(display_.progress_text));

  position_text_ = TimeText(player_.BytesToSeconds(stream, player_.GetPosition(stream)));
  const std::string length_text =
      TimeText(player_.BytesToSeconds(stream, player_.GetLength(stream)));
  display_.time_label = position_text_ + " | " + length_text;
  display_.time_text = display_.time_label;
  broadcaster_.Broadcast(msg::BuildSongTime(display_.time_text));

  // The end is found by comparing whole-second texts, so 03:41 of 03:41 already counts as ended.
  // Failed reads give "00:00" for both texts and end the song too.
  if (position_text_ != length_text) return false;
  display_.slider = 0;
  display_.lyrics_label.clear();
  display_.time_label = "00:00 | 00:00";
  return true;
}

void ProgressReporter::ReportLyrics() {
  // Lyrics that are empty or hold the no-match text show the "no lyrics" label.
  if (lyrics_ != kNoLyricsMatch && !lyrics_.empty()) {
    const std::string line = FindLyricLine(lyrics_, position_text_);
    if (!line.empty()) {
      display_.lyrics_label = line;
      broadcaster_.Broadcast(msg::BuildLyricsLine(line));
    }
    // Lyrics without any '[' get this label even after a found line was broadcast.
    if (lyrics_.find('[') == std::string::npos) {
      display_.lyrics_label = "当前歌词不支持滚动.";
    }
  } else {
    display_.lyrics_label = "当前暂无歌词";
  }
}

void ProgressReporter::Seek(StreamHandle stream, int slider) {
  slider = std::clamp(slider, 0, 1000);
  player_.SetPosition(stream, SeekTarget(slider, player_.GetLength(stream)));
}

void ProgressReporter::ShowNothingPlaying() {
  display_.lyrics_label = "当前暂无歌词";
  display_.time_label = "00:00/00:00";
  display_.slider = 0;
}

}  // namespace quilla::server
