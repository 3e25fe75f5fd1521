// libFuzzer target for the part of a file that a Range request gets: the header value as
// our HTTP side reads it (ParseRangeHeader), or any pair of positions, decided by
// DecideRange for a file size from the input. The first input byte picks the kind of input and how
// large the file is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "server/library/byte_range.h"

namespace {

using namespace quilla::server::library;
using quilla::fuzz::Check;
using Ranges = std::vector<std::pair<ssize_t, ssize_t>>;

void CheckDecision(const Ranges& ranges, std::uint64_t size) {
  const RangeDecision decision = DecideRange(ranges, size);
  switch (decision.outcome) {
    case RangeOutcome::kWhole:
      Check(ranges.size() != 1);
      break;
    case RangeOutcome::kPartial:
      Check(ranges.size() == 1);
      Check(decision.first <= decision.last && decision.last < size);
      break;
    case RangeOutcome::kUnsatisfiable:
      Check(ranges.size() == 1);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quilla::fuzz::FuzzInput input(data, size);
  if (input.empty()) return 0;
  const std::uint8_t kind = input.Byte();
  // Small sizes reach the edges of a file; large ones the arithmetic near the limits.
  const std::uint64_t file_size = input.Number(kind & 1 ? 8 : 2);
  if (kind & 2) {
    Ranges ranges;
    while (!input.empty()) {
      const auto first = static_cast<ssize_t>(input.Number(8));
      const auto last = static_cast<ssize_t>(input.Number(8));
      ranges.emplace_back(first, last);
    }
    CheckDecision(ranges, file_size);
  } else {
    if (const auto ranges = ParseRangeHeader(input.Rest())) CheckDecision(*ranges, file_size);
  }
  return 0;
}
