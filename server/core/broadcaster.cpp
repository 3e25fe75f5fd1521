/*
 * Sends blocks through the Outbox to the connections listed in OnlineUsers, either to every row or
 * to one handle. The join-state sends take their blocks from JoinStateBlocks and hold their writes
 * in an OutboxBatch for the rest of the call. The library address goes only to a newcomer that
 * already has a row.
 */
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

void Broadcaster::SendJoinState(ClientHandle newcomer, const NowPlaying& now_playing,
                                const ControlState& controls,
                                const std::vector<ListedSong>& queue) const {
  const OutboxBatch batch(outbox_);
  for (const auto& block : join_state_.Get(now_playing, controls, queue)) {
    outbox_.Send(newcomer, block);
  }
}

void Broadcaster::BroadcastJoinState(const NowPlaying& now_playing, const ControlState& controls,
                                     const std::vector<ListedSong>& queue) const {
  // The blocks are fetched once, before the loops, and the same blocks go to every user.
  const std::vector<std::string>& blocks = join_state_.Get(now_playing, controls, queue);
  const OutboxBatch batch(outbox_);
  for (const auto& user : users_.rows()) {
    for (const auto& block : blocks) outbox_.Send(user.handle, block);
  }
}

void Broadcaster::WelcomeNewcomer(ClientHandle handle) const {
  // Nothing is sent when no address is set or the handle has no row in OnlineUsers.
  if (library_address_.empty() || users_.Find(handle) == nullptr) return;
  outbox_.Send(handle, msg::BuildLibraryAddress(library_address_));
}

}  // namespace quilla::server
