#include "server/app/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>
#include <utility>

namespace quilla::server {

struct QuitWatch::State {
  std::mutex mutex;
  std::function<void()> on_quit;  // empty once called or once the watch is gone
  std::uint64_t signals_taken = 0;
};

namespace {

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockQuitSignals() {
  const sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void QuitWatch::Disarm() {
  if (!state_) return;  // moved from
  // Waits for a call under way: the mutex is held while `on_quit` runs.
  std::lock_guard lock(state_->mutex);
  state_->on_quit = nullptr;
}

std::uint64_t QuitWatch::signals_taken() const {
  std::lock_guard lock(state_->mutex);
  return state_->signals_taken;
}

QuitWatch WatchQuitSignals(std::function<void()> on_quit) {
  auto state = std::make_shared<QuitWatch::State>();
  state->on_quit = std::move(on_quit);
  std::thread([state] {
    const sigset_t set = QuitSet();
    for (;;) {
      int signal_number = 0;
      if (sigwait(&set, &signal_number) != 0) continue;
      std::lock_guard lock(state->mutex);
      if (state->on_quit) std::exchange(state->on_quit, nullptr)();
      ++state->signals_taken;
    }
  }).detach();
  return QuitWatch(std::move(state));
}

}  // namespace quilla::server
