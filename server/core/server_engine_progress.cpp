// The progress tick: the ProgressReporter tells where the song is, the end of the song
// starts the next one, and the lyrics line follows whatever plays then.

#include "server/core/server_engine.h"

namespace quilla::server {

void ServerEngine::ProgressTick(ProgressMode mode) {
  // Every user gets the tick's messages in one write.
  const OutboxBatch batch = broadcaster_.Batch();
  // While a start is under way there is no stream yet: the song that ended is already
  // being replaced.
  if (progress_.ReportPosition(current_stream_) && !starts_.under_way()) {
    if (mode == ProgressMode::kRequest) {
      OnRequestSongEnded();
    } else {
      PlayNext();
    }
  }
  progress_.ReportLyrics();
  NotifyProgress();
  // The position of a song that plays is part of the saved state.
  if (deps_.player->IsActive(current_stream_) == 1) state_saver_.Changed();
}

void ServerEngine::Seek(int slider) {
  progress_.Seek(current_stream_, slider);
  ProgressTick(ProgressMode::kRequest);
}

}  // namespace quilla::server
