#pragma once
// The OnlineUserList: one row per joined client, in join order, with its ban state; and
// where every open connection comes from, with what belongs to that address (the ban and
// the two rate clocks) for the life of the server.
//
// Engine thread only (a plain table; its owner serialises every call).

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/engine_types.h"

namespace quilla::server {

// The two states a row shows.
inline constexpr std::string_view kStateNormal = "正常点歌";
inline constexpr std::string_view kStateBanned = "禁止点歌";

// What belongs to a remote address, not to a row: reconnecting (which our client does by
// itself) neither lifts a ban nor resets a clock.
struct AddressRecord {
  bool banned = false;
  std::optional<std::chrono::steady_clock::time_point> last_request;  // accepted
  std::optional<std::chrono::steady_clock::time_point> last_voice;    // spoken
};

class OnlineUsers {
 public:
  // Connection `handle` is open and comes from `address` ("" when unknown: the connection
  // then counts as an address of its own, forgotten when it closes).
  void Connect(ClientHandle handle, std::string address);
  // Connection `handle` has closed (its row, if any, goes by Remove).
  void Disconnect(ClientHandle handle);
  // Every connection has closed (the listener stopped).
  void DisconnectAll();
  bool Connected(ClientHandle handle) const { return addresses_.count(handle) != 0; }
  // The record of the address of `handle`, created on first use.
  AddressRecord& RecordOf(ClientHandle handle);

  const std::vector<OnlineUser>& rows() const { return rows_; }

  // The row of `handle`; null when it has none. The pointer lives until the next change.
  OnlineUser* Find(ClientHandle handle);
  const OnlineUser* Find(ClientHandle handle) const;

  // Appends `user` unless its handle has a row already: a client joins once per
  // connection. Its state is kStateBanned when its address is banned, else kStateNormal.
  // False when nothing was added.
  bool Add(OnlineUser user);
  // Removes the row of `handle` and returns it; nullopt when it has none.
  std::optional<OnlineUser> Remove(ClientHandle handle);
  // Empties the table and returns the rows, in order.
  std::vector<OnlineUser> TakeAll();
  // Sets the state of the row of `handle` and the ban of its address; false when it has
  // no row.
  bool SetBanned(ClientHandle handle, bool banned);

 private:
  std::string AddressKey(ClientHandle handle) const;

  std::vector<OnlineUser> rows_;
  std::map<ClientHandle, std::string> addresses_;  // open connections
  std::map<std::string, AddressRecord> records_;   // by AddressKey
};

}  // namespace quilla::server
