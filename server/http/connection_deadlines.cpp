/*
 * Keeps a phase, an absolute deadline and an expired flag for each connection. Each event method
 * moves the entry to the next phase, with a deadline of now plus that phase's span, and
 * TakeExpired reports each overdue entry once. Once an entry is expired, Enter leaves it as it is,
 * so a late event cannot give a closing connection new time. Events for an unknown id are ignored,
 * except Opened.
 */
#include "server/http/connection_deadlines.h"

#include <algorithm>

namespace quilla::server::http {

void ConnectionDeadlines::Opened(Id connection, Clock::time_point now) {
  // Overwrites any entry under the same id and clears its expired flag.
  entries_[connection] = {Phase::kHead, now + deadlines_.head, false};
}

void ConnectionDeadlines::RequestLineArrived(Id connection, Clock::time_point now) {
  const auto found = entries_.find(connection);
  // Only a kept-alive connection restarts here; a new connection's head deadline from Opened is
  // not extended by its request line.
  if (found != entries_.end() && found->second.phase == Phase::kIdle) {
    Enter(connection, Phase::kHead, now + deadlines_.head);
  }
}

void ConnectionDeadlines::HeadArrived(Id connection, Clock::time_point now) {
  Enter(connection, Phase::kBody, now + deadlines_.body);
}

void ConnectionDeadlines::BodyArrived(Id connection) {
  // The largest time point is never at or before now, so TakeExpired never picks a connection
  // while it is answered.
  Enter(connection, Phase::kAnswering, Clock::time_point::max());
}

void ConnectionDeadlines::Answered(Id connection, Clock::time_point now) {
  Enter(connection, Phase::kIdle, now + deadlines_.idle);
}

void ConnectionDeadlines::Closed(Id connection) {
  entries_.erase(connection);
}

void ConnectionDeadlines::Enter(Id connection, Phase phase, Clock::time_point deadline) {
  const auto found = entries_.find(connection);
  // A closed or already expired connection keeps its state.
  if (found == entries_.end() || found->second.expired) return;
  found->second.phase = phase;
  found->second.deadline = deadline;
}

std::vector<std::pair<ConnectionDeadlines::Id, Phase>> ConnectionDeadlines::TakeExpired(
    Clock::time_point now) {
  std::vector<std::pair<Id, Phase>> expired;
  for (auto& [connection, entry] : entries_) {
    // A deadline equal to now counts as passed.
    if (entry.expired || entry.deadline > now) continue;
    // The entry stays until Closed; the flag keeps later sweeps from reporting it again.
    entry.expired = true;
    expired.emplace_back(connection, entry.phase);
  }
  return expired;
}

ConnectionDeadlines::Clock::duration ConnectionDeadlines::SweepPeriod() const {
  const auto shortest = std::min({deadlines_.head, deadlines_.body, deadlines_.idle});
  // With the defaults, 10000 ms / 8 = 1250 ms is clamped to 500 ms; with 20 ms deadlines, 20 / 8 =
  // 2 ms is raised to 5 ms.
  return std::clamp<Clock::duration>(shortest / 8, std::chrono::milliseconds(5),
                                     std::chrono::milliseconds(500));
}

}  // namespace quilla::server::http
