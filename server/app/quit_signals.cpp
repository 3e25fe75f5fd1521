#include "server/app/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace quilla::server {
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

void WatchQuitSignals(std::function<void()> on_quit) {
  std::thread([on_quit = std::move(on_quit)] {
    const sigset_t set = QuitSet();
    int signal_number = 0;
    sigwait(&set, &signal_number);
    on_quit();
  }).detach();
}

}  // namespace quilla::server
