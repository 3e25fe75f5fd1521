#pragma once
// The OnlineUserList: one row per joined client, in join order, with its ban state.
//
// Engine thread only (a plain table; its owner serialises every call).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/engine_types.h"

namespace quilla::server {

// The two states a row shows.
inline constexpr std::string_view kStateNormal = "正常点歌";
inline constexpr std::string_view kStateBanned = "禁止点歌";

class OnlineUsers {
 public:
  const std::vector<OnlineUser>& rows() const { return rows_; }

  // The row of `handle`; null when it has none. The pointer lives until the next change.
  OnlineUser* Find(ClientHandle handle);
  const OnlineUser* Find(ClientHandle handle) const;

  // Appends `user` (state kStateNormal) unless its handle has a row already: a client
  // joins once per connection. False when nothing was added.
  bool Add(OnlineUser user);
  // Removes the row of `handle` and returns it; nullopt when it has none.
  std::optional<OnlineUser> Remove(ClientHandle handle);
  // Empties the table and returns the rows, in order.
  std::vector<OnlineUser> TakeAll();
  // Sets the state of the row of `handle`; false when it has none.
  bool SetBanned(ClientHandle handle, bool banned);

 private:
  std::vector<OnlineUser> rows_;
};

}  // namespace quilla::server
