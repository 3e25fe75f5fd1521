#pragma once
// The few threads that run route handlers (a search, a cover read, a speech synthesis), so
// the loop that carries every connection never waits for one. The queue needs no bound of
// its own: a connection has at most one request at a handler, and the connections are
// capped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quilla::server::http {

class HandlerPool {
 public:
  // A job is called exactly once: with true on a worker to do its work, or with false when
  // the pool stops before it began (it must then only release what it holds, quickly).
  using Job = std::function<void(bool run)>;

  // Starts `threads` workers (at least one).
  explicit HandlerPool(int threads);
  ~HandlerPool();  // Stop()
  HandlerPool(const HandlerPool&) = delete;
  HandlerPool& operator=(const HandlerPool&) = delete;

  // Any thread; never blocks on a job. Jobs begin in the order they came. After Stop the
  // job is called with false before Post returns.
  void Post(Job job);

  // Any thread but a worker: waits for the jobs under way, calls the ones not begun with
  // false, joins the workers. Idempotent.
  void Stop();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;  // guarded by mutex_
  bool stopped_ = false;  // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace quilla::server::http
