#include "server/core/radio_playlist.h"

#include <utility>

namespace quilla::server {

std::uint64_t RadioPlaylist::BeginFetch() {
  fetch_under_way_ = true;
  last_fetch_ = now_();
  cursor_ = 1;
  return ++fetch_;
}

bool RadioPlaylist::ListFetched(std::uint64_t fetch, std::vector<std::string> ids) {
  if (fetch != fetch_) return false;  // the list of a channel that has been replaced since
  fetch_under_way_ = false;
  ids_ = std::move(ids);
  cursor_ = 1;
  if (!ids_.empty()) empty_logged_ = false;
  return std::exchange(song_wanted_, false);
}

RadioPlaylist::Next RadioPlaylist::TakeNext() {
  // The list on its way is the list to play from.
  if (fetch_under_way_) {
    song_wanted_ = true;
    return {Next::Kind::kWaitForList, {}};
  }
  if (ids_.empty()) {
    if (!last_fetch_ || now_() - *last_fetch_ >= kEmptyListRetry) {
      return {Next::Kind::kFetchFirst, {}};
    }
    Next empty{Next::Kind::kEmpty, {}};
    empty.first_empty = !std::exchange(empty_logged_, true);
    return empty;
  }
  if (cursor_ < 1 || static_cast<std::size_t>(cursor_) > ids_.size()) cursor_ = 1;
  return {Next::Kind::kSong, ids_[cursor_ - 1]};
}

bool RadioPlaylist::Advance() {
  // The cursor moves on at the ask, so that a skip meanwhile takes the entry after it.
  if (static_cast<std::size_t>(cursor_) == ids_.size()) return true;
  ++cursor_;
  return false;
}

}  // namespace quilla::server
