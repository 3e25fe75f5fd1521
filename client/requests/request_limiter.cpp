/*
 * Measures the gap from the last accepted request on the injected monotonic clock.
 */
#include "client/requests/request_limiter.h"

namespace quilla::client {

bool RequestLimiter::MayRequest(std::int32_t interval_s) const {
  if (first_request_pending_) return true;
  // duration_cast truncates, so a 4.9 s gap counts as 4 and is refused for an interval of 5.
  const auto gap_s = std::chrono::duration_cast<std::chrono::seconds>(now_() - last_request_).count();
  return gap_s >= interval_s;
}

void RequestLimiter::Accepted() {
  first_request_pending_ = false;
  last_request_ = now_();
}

}  // namespace quilla::client
