#pragma once
// SIGINT and SIGTERM (Ctrl+C, a logout, a shutdown, systemd stopping the service) end the
// program the way its own exit does, so that the settings and the state are saved. The
// signals are blocked in every thread and taken by one watcher thread with sigwait, so no
// handler ever runs in the middle of anything.

#include <functional>

namespace quilla::server {

// Blocks SIGINT and SIGTERM in the calling thread. Call before any other thread starts, so
// that every thread inherits the mask.
void BlockQuitSignals();

// Starts a detached thread that waits for SIGINT or SIGTERM and then calls `on_quit` (on
// that thread, once).
void WatchQuitSignals(std::function<void()> on_quit);

}  // namespace quilla::server
