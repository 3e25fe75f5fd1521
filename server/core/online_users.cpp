#include "server/core/online_users.h"

#include <algorithm>
#include <utility>

namespace quilla::server {

OnlineUser* OnlineUsers::Find(ClientHandle handle) {
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [handle](const OnlineUser& u) { return u.handle == handle; });
  return it == rows_.end() ? nullptr : &*it;
}

const OnlineUser* OnlineUsers::Find(ClientHandle handle) const {
  return const_cast<OnlineUsers*>(this)->Find(handle);
}

bool OnlineUsers::Add(OnlineUser user) {
  if (Find(user.handle) != nullptr) return false;
  user.state = kStateNormal;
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
  return std::exchange(rows_, {});
}

bool OnlineUsers::SetBanned(ClientHandle handle, bool banned) {
  OnlineUser* user = Find(handle);
  if (user == nullptr) return false;
  user->state = banned ? kStateBanned : kStateNormal;
  return true;
}

}  // namespace quilla::server
