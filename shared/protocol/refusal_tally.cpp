/*
 * Counts refused connections by reason and by peer address, and hands back a summary whenever one
 * is due. Add records one refusal and then asks Due, which reports at once if nothing was reported
 * before or a full period has passed. Report turns the counters into a summary and clears them.
 */
#include "protocol/refusal_tally.h"

#include <algorithm>
#include <vector>

namespace quilla::protocol::detail {

std::optional<RefusedConnections> RefusalTally::Add(Admission reason,
                                                    const std::optional<asio::ip::address>& address,
                                                    Clock::time_point now) {
  if (reason == Admission::kTooManyInAll) ++over_total_;
  if (reason == Admission::kTooManyFromAddress) ++over_address_;
  // With no address the lookup is skipped, so the refusal lands in the untracked count.
  auto it = address ? by_address_.find(*address) : by_address_.end();
  if (it != by_address_.end()) {
    ++it->second;
  } else if (address && by_address_.size() < kTrackedAddresses) {
    by_address_.emplace(*address, 1);
  } else {
    ++untracked_;
  }
  return Due(now);
}

std::optional<RefusedConnections> RefusalTally::Due(Clock::time_point now) {
  if (last_report_ && now - *last_report_ < period_) return std::nullopt;
  return Report(now);
}

std::optional<RefusedConnections> RefusalTally::TakeRest() {
  // Reuses the last report time, so a stop leaves the next period's timing unchanged.
  return Report(last_report_.value_or(Clock::time_point{}));
}

std::optional<RefusedConnections> RefusalTally::Report(Clock::time_point now) {
  // Without counted refusals last_report_ stays put.
  if (over_total_ + over_address_ == 0) return std::nullopt;
  RefusedConnections report;
  report.over_total = over_total_;
  report.over_address = over_address_;
  std::vector<std::pair<asio::ip::address, std::uint64_t>> counted(by_address_.begin(),
                                                                  by_address_.end());
  std::sort(counted.begin(), counted.end(),
            [](const auto& a, const auto& b) {
              // Most refusals first; ties go by address order, so the summary is deterministic.
              return a.second != b.second ? a.second > b.second : a.first < b.first;
            });
  report.elsewhere = untracked_;
  // With 8 addresses, the top 5 are listed and the other 3 counts are added to elsewhere.
  for (std::size_t i = 0; i < counted.size(); ++i) {
    if (i < kListedAddresses) {
      report.addresses.emplace_back(counted[i].first.to_string(), counted[i].second);
    } else {
      report.elsewhere += counted[i].second;
    }
  }
  over_total_ = over_address_ = untracked_ = 0;
  by_address_.clear();
  last_report_ = now;
  return report;
}

}  // namespace quilla::protocol::detail
