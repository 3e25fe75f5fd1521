// The state file: what comes back after a restart or a crash, and the song that resumes
// where it stopped.

#include <utility>

#include "protocol/messages.h"
#include "server/core/radio_channels.h"
#include "server/core/server_engine.h"

namespace quilla::server {
namespace {

bool IsChannelItem(int item) {
  const auto items = RadioChannelItems();
  return item >= 0 && static_cast<std::size_t>(item) < items.size() &&
         !items[static_cast<std::size_t>(item)].channel.empty();
}

}  // namespace

void ServerEngine::UseStateFile(const std::filesystem::path& file) {
  state_saver_.UseFile(
      file, [this] { return SerializeServerState(SavedState()); },
      [this](std::uint64_t serial, bool ok) { StateWritten(serial, ok); });
  // Read here, before anything can change and be written over it; applied by Create.
  LoadedState loaded = LoadStateFile(file);
  if (loaded.damaged) {
    pending_log_ =
        "\r\n状态文件已损坏，已移至 " +
        (loaded.moved_aside.empty() ? std::string("（无法移动）") : loaded.moved_aside.string()) +
        "，以空队列启动\r\n";
  }
  loaded_state_ = std::move(loaded.state);
}

void ServerEngine::RestoreState() {
  if (!pending_log_.empty()) Log(std::exchange(pending_log_, {}));
  if (!loaded_state_) return;
  ServerState state = std::move(*loaded_state_);
  loaded_state_.reset();
  for (QueuedSong& song : state.queue) queue_.Append(std::move(song));
  controls_.random_play = state.random_play;
  controls_.allow_skip = state.allow_skip;
  if (state.voice >= 0 && state.voice <= 3) controls_.voice = state.voice;
  if (IsChannelItem(state.channel_item)) restored_channel_ = state.channel_item;
  resume_ = std::move(state.playing);
  Log("\r\n已恢复上次的点歌队列（" + std::to_string(queue_.size()) + "首）\r\n");
}

ServerState ServerEngine::SavedState() const {
  ServerState state;
  for (const QueuedSong& song : queue_.rows()) {
    // The row that plays stays listed for a moment after its start; it is saved as the
    // song playing only.
    if (playback_.IsPlayingRow(song.id)) continue;
    state.queue.push_back(song);
  }
  state.random_play = controls_.random_play;
  state.channel_item =
      controls_.channel_item >= 0 ? controls_.channel_item : restored_channel_.value_or(-1);
  state.voice = controls_.voice;
  state.allow_skip = controls_.allow_skip;
  state.playing = resume_ ? resume_ : playback_.SongToSave();
  return state;
}

void ServerEngine::StateWritten(std::uint64_t serial, bool ok) {
  // One log line when writing starts failing, not one every two seconds.
  if (!ok && !state_write_failed_) Log("\r\n状态文件写入失败\r\n");
  state_write_failed_ = !ok;
  if (deps_.observer) deps_.observer->OnStateWritten(serial, ok);
}

void ServerEngine::ResumeSavedSong() {
  SavedPlayingSong saved = std::move(*resume_);
  resume_.reset();
  playback_.ResumeSaved(std::move(saved));
}

}  // namespace quilla::server
