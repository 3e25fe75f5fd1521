#pragma once
// Percentiles of a benchmark's samples, the one way every benchmark here reports them:
// nearest rank in the sorted samples.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quilla::bench {

// The sample below which `fraction` (0..1) of `samples` lie; a value-initialised T when
// there are none.
template <typename T>
T Percentile(std::vector<T> samples, double fraction) {
  if (samples.empty()) return T{};
  const auto rank = std::min(
      samples.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(samples.size())));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(rank),
                   samples.end());
  return samples[rank];
}

// Adds the counters `prefix` + "median_us" and `prefix` + "p99_us" of `micros`.
inline void ReportMedianAndP99(benchmark::State& state, const std::vector<double>& micros,
                               const std::string& prefix = "") {
  state.counters[prefix + "median_us"] = Percentile(micros, 0.5);
  state.counters[prefix + "p99_us"] = Percentile(micros, 0.99);
}

}  // namespace quilla::bench
