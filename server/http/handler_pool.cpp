/*
 * Workers take jobs in order from one deque that the mutex guards and a condition variable
 * signals. Stop swaps the queue out and cancels those jobs outside the lock.
 */
#include "server/http/handler_pool.h"

#include <algorithm>

namespace quilla::server::http {

HandlerPool::HandlerPool(int threads) {
  // Zero or a negative count still starts one worker.
  for (int i = 0; i < std::max(threads, 1); ++i) workers_.emplace_back([this] { Work(); });
}

HandlerPool::~HandlerPool() {
  Stop();
}

void HandlerPool::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  // Called outside the lock, so a cancelled job may Post again without deadlock.
  job(false);
}

void HandlerPool::Stop() {
  std::deque<Job> not_begun;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    not_begun.swap(jobs_);
  }
  wake_.notify_all();
  for (Job& job : not_begun) job(false);
  for (std::thread& worker : workers_) worker.join();
}

void HandlerPool::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
      // Stop empties the queue as it sets stopped_, so an empty queue here means stopping.
      if (jobs_.empty()) return;  // stopped
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job(true);
  }
}

}  // namespace quilla::server::http
