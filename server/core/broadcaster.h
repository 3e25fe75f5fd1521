#pragma once
// Who hears what: messages to every listed user, in row order, and the state each join
// sends. The Outbox decides how the bytes travel; the OnlineUsers decide who is there.
//
// Engine thread only (it reads the engine's tables); never blocks: the Outbox only queues.

#include <string>
#include <vector>

#include "server/core/engine_types.h"
#include "server/core/join_state_blocks.h"
#include "server/core/online_users.h"
#include "server/core/outbox.h"

namespace quilla::server {

class Broadcaster {
 public:
  // Both must outlive the broadcaster.
  Broadcaster(Outbox& outbox, const OnlineUsers& users) : outbox_(outbox), users_(users) {}

  // One block to every listed user, from the top row down.
  void Broadcast(const std::string& block) const;
  // One block to one connection; false when the handle names no open connection.
  bool Send(ClientHandle handle, std::string block) const;
  // Holds the sends of one scope together (one write per client for a burst).
  [[nodiscard]] OutboxBatch Batch() const { return OutboxBatch(outbox_); }

  // The join state, in one piece: the song playing, the request interval, whether the
  // skip button shows, then one entry per queued song. A join sends it to the newcomer
  // alone (those online learn every change as it happens); the operator's deletions,
  // which no message reports, send it to every listed user so their copies of the queue
  // are right again.
  void SendJoinState(ClientHandle newcomer, const NowPlaying& now_playing,
                     const ControlState& controls, const std::vector<ListedSong>& queue) const;
  void BroadcastJoinState(const NowPlaying& now_playing, const ControlState& controls,
                          const std::vector<ListedSong>& queue) const;

  // The built-in library's search address ("http://host:port"); empty (the default): none.
  void SetLibraryAddress(std::string url) { library_address_ = std::move(url); }
  const std::string& library_address() const { return library_address_; }
  // Tells a listed newcomer where to search (the others already know); nothing without
  // an address or a row.
  void WelcomeNewcomer(ClientHandle handle) const;

 private:
  Outbox& outbox_;
  const OnlineUsers& users_;
  std::string library_address_;
  // Kept between calls, which do not change what the broadcaster sends.
  mutable JoinStateBlocks join_state_;
};

}  // namespace quilla::server
