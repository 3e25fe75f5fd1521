#pragma once
// What the progress ticks tell: the slider, the time texts and the lyrics line of the song
// playing, to the views and to every listed user.
//
// Engine thread only. Its reads of the AudioPlayer return at once (see AudioPlayer).

#include <string>

#include "server/core/audio_player.h"
#include "server/core/broadcaster.h"
#include "server/core/engine_types.h"

namespace quilla::server {

class ProgressReporter {
 public:
  // Both must outlive the reporter.
  ProgressReporter(AudioPlayer& player, const Broadcaster& broadcaster)
      : player_(player), broadcaster_(broadcaster) {}

  const ProgressDisplay& display() const { return display_; }
  // The lyrics of the song playing ("" while none: nothing plays, or a start is on its way).
  const std::string& lyrics() const { return lyrics_; }
  void SetLyrics(std::string lyrics) { lyrics_ = std::move(lyrics); }

  // The first half of a tick: reads where `stream` is and broadcasts the progress and
  // time texts. True when the song has ended (its position text has reached its length).
  bool ReportPosition(StreamHandle stream);
  // The second half, after whatever the end of the song started: the lyrics line of the
  // lyrics playing now at the second read by ReportPosition, to the views and the users.
  void ReportLyrics();
  // Moves `stream` to `slider` (0..1000, clamped) of its length.
  void Seek(StreamHandle stream, int slider);
  // The server stopped: the designed texts of "nothing plays".
  void ShowNothingPlaying();

 private:
  AudioPlayer& player_;
  const Broadcaster& broadcaster_;
  ProgressDisplay display_;
  std::string lyrics_;
  std::string position_text_;  // "mm:ss" of the last ReportPosition
};

}  // namespace quilla::server
