/*
 * Keeps the joined rows in join order, with two maps beside them: open connections to their
 * addresses, and per-address records keyed by AddressKey. Add and SetBanned read and write the ban
 * through RecordOf, so a ban follows the address across reconnects. Disconnect forgets the
 * connection, and also the record when the address was unknown.
 */
#include "server/core/online_users.h"

#include <algorithm>
#include <string>
#include <utility>

namespace quilla::server {

OnlineUser* OnlineUsers::Find(ClientHandle handle) {
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [handle](const OnlineUser& u) { return u.handle == handle; });
  return it == rows_.end() ? nullptr : &*it;
}

const OnlineUser* OnlineUsers::Find(ClientHandle handle) const {
  // Shares the search of the non-const Find, which changes nothing in the table.
  return const_cast<OnlineUsers*>(this)->Find(handle);
}

bool OnlineUsers::Add(OnlineUser user) {
  if (Find(user.handle) != nullptr) return false;
  // Whatever state the caller set is replaced with one derived from the address record, which
  // RecordOf creates if it is missing.
  user.state = RecordOf(user.handle).banned ? kStateBanned : kStateNormal;
  rows_.push_back(std::move(user));
  return true;
}

std::optional<OnlineUser> OnlineUsers::Remove(ClientHandle handle) {
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [handle](const OnlineUser& u) { return u.handle == handle; });
  if (it == rows_.end()) return std::nullopt;
  OnlineUser removed = std::move(*it);
  rows_.erase(it);
  return removed;
}

std::vector<OnlineUser> OnlineUsers::TakeAll() {
  // Leaves rows_ empty and returns its former contents; addresses_ and records_ stay as they are.
  return std::exchange(rows_, {});
}

bool OnlineUsers::SetBanned(ClientHandle handle, bool banned) {
  OnlineUser* user = Find(handle);
  if (user == nullptr) return false;
  user->state = banned ? kStateBanned : kStateNormal;
  // The ban is stored on the address, so a later Add for any connection from that address starts
  // banned.
  RecordOf(handle).banned = banned;
  return true;
}

void OnlineUsers::Connect(ClientHandle handle, std::string address) {
  addresses_[handle] = std::move(address);
}

void OnlineUsers::Disconnect(ClientHandle handle) {
  const auto it = addresses_.find(handle);
  if (it == addresses_.end()) return;
  // An unknown address has nothing to keep once its only connection is gone.
  if (it->second.empty()) records_.erase(AddressKey(handle));
  addresses_.erase(it);
}

void OnlineUsers::DisconnectAll() {
  while (!addresses_.empty()) Disconnect(addresses_.begin()->first);
}

std::string OnlineUsers::AddressKey(ClientHandle handle) const {
  const auto it = addresses_.find(handle);
  if (it != addresses_.end() && !it->second.empty()) return it->second;
  return "#" + std::to_string(handle);  // unknown: an address of its own
}

AddressRecord& OnlineUsers::RecordOf(ClientHandle handle) { return records_[AddressKey(handle)]; }

}  // namespace quilla::server
