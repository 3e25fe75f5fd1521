#pragma once
// Per-call latencies of a benchmark loop, reported as median and 99th percentile counters:
// wall time (what a listener waits, including time the machine gave to other processes)
// and this thread's CPU time (the work itself).

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/percentiles.h"

namespace quilla::bench {

class Latencies {
 public:
  template <typename Call>
  void Time(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadCpuMicroseconds();
    call();
    cpu_.push_back(ThreadCpuMicroseconds() - cpu_start);
    wall_.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }

  // Adds "median_us", "p99_us", "cpu_median_us" and "cpu_p99_us" to the counters, each
  // name after `prefix`.
  void Report(benchmark::State& state, const std::string& prefix = "") {
    ReportMedianAndP99(state, wall_, prefix);
    ReportMedianAndP99(state, cpu_, prefix + "cpu_");
  }

  // The `q` quantile of the wall times (0.99: the 99th percentile); 0 without samples.
  double WallQuantile(double q) const { return Percentile(wall_, q); }

 private:
  static double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
  }

  std::vector<double> wall_, cpu_;
};

}  // namespace quilla::bench
