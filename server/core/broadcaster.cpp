#include "server/core/broadcaster.h"

#include <utility>

#include "protocol/messages.h"

namespace quilla::server {

namespace msg = quilla::protocol;

void Broadcaster::Broadcast(const std::string& block) const {
  for (const auto& user : users_.rows()) outbox_.Send(user.handle, block);
}

bool Broadcaster::Send(ClientHandle handle, std::string block) const {
  return outbox_.Send(handle, std::move(block));
}

void Broadcaster::SendJoinState(const NowPlaying& now_playing, const ControlState& controls,
                                const std::vector<QueuedSong>& queue) const {
  const std::string first_state =
      msg::BuildFirstState(now_playing.requester, now_playing.song_text, now_playing.cover_url);
  const std::string interval = msg::BuildRequestInterval(controls.interval_text);
  const std::string skip_button = msg::BuildSkipButtonShown(controls.allow_skip);
  std::vector<std::string> queue_entries;
  queue_entries.reserve(queue.size());
  for (const auto& song : queue) {
    queue_entries.push_back(msg::BuildQueueEntry(song.title, song.requester));
  }
  const OutboxBatch batch(outbox_);
  for (const auto& user : users_.rows()) {
    outbox_.Send(user.handle, first_state);
    outbox_.Send(user.handle, interval);
    outbox_.Send(user.handle, skip_button);
    for (const auto& entry : queue_entries) outbox_.Send(user.handle, entry);
  }
}

void Broadcaster::WelcomeNewcomer(ClientHandle handle) const {
  if (library_address_.empty() || users_.Find(handle) == nullptr) return;
  outbox_.Send(handle, msg::BuildLibraryAddress(library_address_));
}

}  // namespace quilla::server
