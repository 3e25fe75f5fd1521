#pragma once
// Counts the connections the server refused and says when to tell the operator about them:
// the first refusal after a quiet period at once, then at most one summary per period, so
// a flood of connects costs one log line a minute instead of one per attempt.
// Not thread-safe: the caller locks.

#include "protocol/asio_include.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "protocol/connection_admission.h"
#include "protocol/server_transport.h"

namespace quilla::protocol::detail {

class RefusalTally {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RefusalTally(Clock::duration period) : period_(period) {}

  // Counts one refusal; returns the summary to report when one is due now.
  std::optional<RefusedConnections> Add(Admission reason,
                                        const std::optional<asio::ip::address>& address,
                                        Clock::time_point now);
  // The summary of the refusals not yet reported, once a period has passed since the last.
  std::optional<RefusedConnections> Due(Clock::time_point now);
  // The refusals not yet reported, whatever the time (when the server stops).
  std::optional<RefusedConnections> TakeRest();

 private:
  // Addresses remembered one by one; a flood from more is summed up as "elsewhere", so the
  // tally never grows with the number of peers.
  static constexpr std::size_t kTrackedAddresses = 64;
  // Addresses named in one summary, the most frequent first.
  static constexpr std::size_t kListedAddresses = 5;

  std::optional<RefusedConnections> Report(Clock::time_point now);

  const Clock::duration period_;
  std::optional<Clock::time_point> last_report_;
  std::uint64_t over_total_ = 0;
  std::uint64_t over_address_ = 0;
  std::uint64_t untracked_ = 0;
  std::unordered_map<asio::ip::address, std::uint64_t> by_address_;
};

}  // namespace quilla::protocol::detail
