#pragma once
// SIGINT and SIGTERM (Ctrl+C, a logout, a shutdown, systemd stopping the service) end the
// program the way its own exit does, so that the settings and the state are saved. The
// signals are blocked in every thread and taken by one watcher thread with sigwait, so no
// handler ever runs in the middle of anything.

#include <cstdint>
#include <functional>
#include <memory>

namespace quilla::server {

// Blocks SIGINT and SIGTERM in the calling thread. Call before any other thread starts, so
// that every thread inherits the mask.
void BlockQuitSignals();

// The watcher's hold on what it calls. The watcher thread is never joined (sigwait cannot be
// interrupted), so whatever `on_quit` touches may go before the thread does: once the watch
// is destroyed, `on_quit` is not running and never runs again, and signals that come later
// are taken and dropped (the program is already on its way out).
class QuitWatch {
 public:
  struct State;
  explicit QuitWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}
  QuitWatch(QuitWatch&&) = default;
  QuitWatch& operator=(QuitWatch&&) = delete;
  ~QuitWatch() { Disarm(); }

  // Ends the calls now (the destructor does it too).
  void Disarm();
  // How many signals the watcher has taken so far, whether or not it called `on_quit`.
  std::uint64_t signals_taken() const;

 private:
  std::shared_ptr<State> state_;
};

// Starts a detached thread that waits for SIGINT or SIGTERM and then calls `on_quit` (on
// that thread, once, while the returned watch lives).
QuitWatch WatchQuitSignals(std::function<void()> on_quit);

}  // namespace quilla::server
