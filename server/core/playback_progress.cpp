// The progress tick: the ProgressReporter tells where the song is, the end of the song
// starts the next one, and the lyrics line follows whatever plays then.

#include "server/core/playback.h"

namespace quilla::server {

void Playback::ProgressTick(ProgressMode mode) {
  // Every user gets the tick's messages in one write.
  const OutboxBatch batch = parts_.broadcaster.Batch();
  // While a start is under way there is no stream yet: the song that ended is already
  // being replaced.
  if (parts_.progress.ReportPosition(current_stream_) && !starts_.under_way()) {
    if (mode == ProgressMode::kRequest) {
      OnRequestSongEnded();
    } else {
      PlayNext();
    }
  }
  parts_.progress.ReportLyrics();
  parts_.events.ProgressChanged();
  // The position of a song that plays is part of the saved state.
  if (parts_.player.IsActive(current_stream_) == 1) parts_.events.PlayingPositionMoved();
}

void Playback::Seek(int slider) {
  parts_.progress.Seek(current_stream_, slider);
  ProgressTick(ProgressMode::kRequest);
}

}  // namespace quilla::server
