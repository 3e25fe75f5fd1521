// The watcher of SIGINT and SIGTERM. Signals belong to the whole process and the watcher's
// thread is never joined, so every case runs in a process of its own (gtest's exit tests),
// which exits with the number of faults it saw.

#include "server/app/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "support/wait_until.h"

namespace quilla::server {
namespace {

using testing::WaitUntil;

struct Case {
  const char* name;
  int signal;
  bool disarm_first;  // the watch is disarmed before the signals come
  int signals;        // sent one after another
  int expected_calls;
};

// Runs in the child process; exits 0 when the watcher took every signal and called
// `on_quit` exactly as often as expected.
[[noreturn]] void RunCase(const Case& c) {
  BlockQuitSignals();
  std::atomic<int> calls = 0;
  QuitWatch watch = WatchQuitSignals([&calls] { ++calls; });
  if (c.disarm_first) watch.Disarm();
  int faults = 0;
  for (int i = 1; i <= c.signals; ++i) {
    kill(getpid(), c.signal);
    if (!WaitUntil([&] { return watch.signals_taken() == static_cast<std::uint64_t>(i); })) {
      ++faults;
    }
  }
  if (calls != c.expected_calls) ++faults;
  std::_Exit(faults);
}

TEST(QuitSignalsTest, TheWatcherCallsOnceAndNeverAfterItsWatchIsDisarmed) {
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false, 1, 1},
      {"SIGINT", SIGINT, false, 1, 1},
      {"a second signal while quitting", SIGTERM, false, 2, 1},
      {"a signal after the watch is gone", SIGTERM, true, 1, 0},
      {"two signals after the watch is gone", SIGINT, true, 2, 0},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    EXPECT_EXIT(RunCase(c), ::testing::ExitedWithCode(0), "") << c.name;
  }
}

}  // namespace
}  // namespace quilla::server
