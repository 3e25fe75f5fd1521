#pragma once
// Reading a Range header and deciding what part of a file it gets. The HTTP server leaves
// the header to us; both steps are pure, so they can be fed any bytes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace quilla::server::library {

enum class RangeOutcome {
  kWhole,          // no range, or several (ignored, as HTTP allows): 200 with everything
  kPartial,        // one satisfiable range: 206 with bytes first..last
  kUnsatisfiable,  // 416
};

struct RangeDecision {
  RangeOutcome outcome = RangeOutcome::kWhole;
  std::uint64_t first = 0, last = 0;  // inclusive; meaningful for kPartial
};

// "bytes=<first>-<last>[, <first>-<last>]...": each position decimal digits or nothing, as
// (first, last) with -1 for an omitted one: "500-" is (500, -1), "-500" (the last 500
// bytes) is (-1, 500), "-" is (-1, -1). Blanks are allowed only after a comma. nullopt for
// anything else: another unit, other characters, a position beyond 2^63 - 1, or a first
// position after the last (such a header gets 416).
std::optional<std::vector<std::pair<ssize_t, ssize_t>>> ParseRangeHeader(std::string_view text);

// `ranges` as ParseRangeHeader read them "Range: bytes=..." (first, last), -1 for an omitted end:
// "500-" is (500, -1), "-500" (the last 500 bytes) is (-1, 500). A last position past the
// end is cut to the end; a first position at or past the end, an empty suffix and any
// range of an empty file are unsatisfiable. Pure.
RangeDecision DecideRange(const std::vector<std::pair<ssize_t, ssize_t>>& ranges,
                          std::uint64_t size);

}  // namespace quilla::server::library
