/*
 * Parses a Range header into raw (first, last) pairs, with -1 for an omitted position, then turns
 * a single pair and a file size into a whole, partial or unsatisfiable answer.
 */
#include "server/library/byte_range.h"

#include <algorithm>
#include <charconv>

namespace quilla::server::library {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Decimal digits, or nothing (-1); nullopt for a number beyond ssize_t.
std::optional<ssize_t> Position(std::string_view digits) {
  // An empty side means the position was omitted; an overflowing number makes from_chars report
  // result_out_of_range, which gives nullopt.
  if (digits.empty()) return -1;
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return static_cast<ssize_t>(value);
}

}  // namespace

std::optional<std::vector<std::pair<ssize_t, ssize_t>>> ParseRangeHeader(std::string_view text) {
  constexpr std::string_view kUnit = "bytes=";
  // The unit is matched exactly and case-sensitively.
  if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  text.remove_prefix(kUnit.size());
  std::vector<std::pair<ssize_t, ssize_t>> ranges;
  for (bool first_item = true;; first_item = false) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // Only items after a comma lose leading blanks; trailing blanks, or a blank before the first
    // item, fail the digit check below.
    if (!first_item) {
      while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    }
    const std::size_t dash = item.find('-');
    // A trailing comma leaves an empty item with no dash, so "bytes=0-1," is rejected.
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view first_text = item.substr(0, dash), last_text = item.substr(dash + 1);
    const auto all_digits = [](std::string_view s) {
      return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!all_digits(first_text) || !all_digits(last_text)) return std::nullopt;
    const auto first = Position(first_text), last = Position(last_text);
    if (!first || !last) return std::nullopt;
    if (*first != -1 && *last != -1 && *first > *last) return std::nullopt;
    ranges.emplace_back(*first, *last);
    // Example: "bytes=0-499, 1000-" yields (0, 499) then (1000, -1).
    if (comma == std::string_view::npos) return ranges;
    text.remove_prefix(comma + 1);
  }
}

RangeDecision DecideRange(const std::vector<std::pair<ssize_t, ssize_t>>& ranges,
                          std::uint64_t size) {
  RangeDecision decision;
  if (ranges.size() != 1) return decision;  // several ranges: served whole
  const auto [first, last] = ranges.front();
  // From here every early return answers kUnsatisfiable.
  decision.outcome = RangeOutcome::kUnsatisfiable;
  if (size == 0) return decision;
  if (first < 0) {
    if (last <= 0) return decision;  // "-0", or nothing at all
    // Suffix range: size 1000 and "-500" give 500..999; "-5000" is capped at the size and gives
    // 0..999.
    decision.first = size - std::min<std::uint64_t>(std::uint64_t(last), size);
    decision.last = size - 1;
  } else {
    if (std::uint64_t(first) >= size || (last >= 0 && last < first)) return decision;
    decision.first = std::uint64_t(first);
    // Size 1000 and "900-2000" give 900..999; "900-" gives the same.
    decision.last = last < 0 ? size - 1 : std::min<std::uint64_t>(std::uint64_t(last), size - 1);
  }
  decision.outcome = RangeOutcome::kPartial;
  return decision;
}

}  // namespace quilla::server::library
