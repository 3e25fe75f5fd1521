#pragma once
// The RequestQueue: the requested songs in request order, each with the engine's own id,
// and which of them are starting. A row stays listed while its start is under way and for
// the short pause after it (the clients remove it then too), but is not started a second
// time meanwhile.
//
// Engine thread only (a plain table; its owner serialises every call).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/core/engine_types.h"
#include "server/core/peer_limits.h"

namespace quilla::server {

class RequestQueue {
 public:
  const std::vector<QueuedSong>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  // The rows a client's request may fill (rows restored from the state file may exceed it).
  void SetCapacity(std::size_t rows) { capacity_ = rows; }
  bool full() const { return rows_.size() >= capacity_; }

  // Appends `song` as the last row under a new id (duplicates are rows of their own) and
  // returns the row as stored.
  const QueuedSong& Append(QueuedSong song);
  // The row number of id `id`; nullopt once it has gone.
  std::optional<std::size_t> RowOf(std::uint64_t id) const;
  // Removes row `row`; false when there is no such row.
  bool EraseRow(std::size_t row);
  void Clear() { rows_.clear(); }

  // The rows as the clients list them (views, valid until the queue changes): without the
  // rows whose start has been announced ("歌曲播放" removed them there) but which stay here
  // for the short pause after it.
  std::vector<ListedSong> RowsClientsList() const;

  // The first row that is not starting; null when there is none.
  const QueuedSong* NextToStart() const;
  // A start begins: of the row `id`, or (nullopt) of something that is not a row.
  void BeginStart(std::optional<std::uint64_t> id);
  // The start under way is dropped (superseded or abandoned): its row, if any, may start
  // again later. `under_way` says whether the start had not finished yet.
  void DropStartUnderWay(bool under_way);
  // The start's stream has opened (or failed): its row waits for RemovePlayed.
  void StartFinished() { row_under_way_.reset(); }
  // The pause after the start of row `id` is over: the row goes, unless the operator has
  // deleted it meanwhile. True when a row was removed.
  bool RemovePlayed(std::uint64_t id);

 private:
  bool Starting(std::uint64_t id) const;

  std::vector<QueuedSong> rows_;
  std::size_t capacity_ = PeerLimits{}.queue_rows;
  std::uint64_t next_id_ = 1;
  std::vector<std::uint64_t> starting_;
  std::optional<std::uint64_t> row_under_way_;
};

}  // namespace quilla::server
