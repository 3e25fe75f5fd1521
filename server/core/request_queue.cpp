/*
 * Keeps the requested songs as rows in request order, plus two pieces of start state: the ids
 * whose start has begun and the one row whose start is still under way. BeginStart marks a row,
 * StartFinished or DropStartUnderWay clears the under-way mark, and RemovePlayed finally drops
 * both the mark and the row; NextToStart and RowsClientsList read this state.
 */
#include "server/core/request_queue.h"

#include <algorithm>
#include <utility>

namespace quilla::server {

// Ids count up from 1 and are never reused, so an id still finds its row after earlier rows are
// erased.
const QueuedSong& RequestQueue::Append(QueuedSong song) {
  song.id = next_id_++;
  rows_.push_back(std::move(song));
  return rows_.back();
}

std::optional<std::size_t> RequestQueue::RowOf(std::uint64_t id) const {
  auto it =
      std::find_if(rows_.begin(), rows_.end(), [id](const QueuedSong& s) { return s.id == id; });
  if (it == rows_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - rows_.begin());
}

bool RequestQueue::EraseRow(std::size_t row) {
  if (row >= rows_.size()) return false;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  return true;
}

bool RequestQueue::Starting(std::uint64_t id) const {
  return std::find(starting_.begin(), starting_.end(), id) != starting_.end();
}

std::vector<ListedSong> RequestQueue::RowsClientsList() const {
  std::vector<ListedSong> listed;
  listed.reserve(rows_.size());
  for (const auto& row : rows_) {
    // A row is hidden only once its start has finished and its removal is pending; while its start
    // is still under way, it stays listed.
    const bool announced = Starting(row.id) && row_under_way_ != row.id;
    if (!announced) listed.push_back({row.title, row.requester});
  }
  return listed;
}

const QueuedSong* RequestQueue::NextToStart() const {
  auto head = std::find_if(rows_.begin(), rows_.end(),
                           [this](const QueuedSong& s) { return !Starting(s.id); });
  return head == rows_.end() ? nullptr : &*head;
}

void RequestQueue::BeginStart(std::optional<std::uint64_t> id) {
  if (id && !Starting(*id)) starting_.push_back(*id);
  row_under_way_ = id;
}

void RequestQueue::DropStartUnderWay(bool under_way) {
  if (under_way && row_under_way_) std::erase(starting_, *row_under_way_);
  row_under_way_.reset();
}

bool RequestQueue::RemovePlayed(std::uint64_t id) {
  std::erase(starting_, id);
  const auto row = RowOf(id);
  if (!row) return false;
  return EraseRow(*row);
}

}  // namespace quilla::server
