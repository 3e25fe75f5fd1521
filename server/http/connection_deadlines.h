#pragma once
// When each open connection must have made its next step, so a peer that sends slowly or
// not at all gives its place up: the request head within `head` of the connection's start
// (or of the request line, on a kept-alive connection), the body within `body` after the
// head, and the next request line within `idle` after an answer. These are absolute: a
// byte now and then does not extend them. While a request is being answered no deadline
// runs (a peer that reads too slowly is the server library's inactivity timeout's). Pure
// bookkeeping; not thread-safe (the server's loop thread alone uses it).

#include <chrono>
#include <unordered_map>
#include <vector>

namespace quilla::server::http {

struct Deadlines {
  std::chrono::milliseconds head{10000};
  std::chrono::milliseconds body{10000};
  std::chrono::milliseconds idle{30000};
};

enum class Phase {
  kHead,       // waiting for the request head
  kBody,       // waiting for the request body
  kAnswering,  // at a handler, or the answer is being sent
  kIdle,       // kept alive after an answer, waiting for the next request
};

class ConnectionDeadlines {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = const void*;

  explicit ConnectionDeadlines(Deadlines deadlines) : deadlines_(deadlines) {}

  void Opened(Id connection, Clock::time_point now);
  // A request line came in; starts the head's deadline on a kept-alive connection (a new
  // connection's started when it opened).
  void RequestLineArrived(Id connection, Clock::time_point now);
  void HeadArrived(Id connection, Clock::time_point now);
  void BodyArrived(Id connection);
  void Answered(Id connection, Clock::time_point now);
  void Closed(Id connection);

  // The connections whose deadline has passed, with the phase each was in; each is given
  // once (it is about to close).
  std::vector<std::pair<Id, Phase>> TakeExpired(Clock::time_point now);

  // How often to look for expired deadlines: a small part of the shortest, so a deadline
  // is kept to within an eighth of it.
  Clock::duration SweepPeriod() const;

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Phase phase = Phase::kHead;
    Clock::time_point deadline;
    bool expired = false;
  };
  void Enter(Id connection, Phase phase, Clock::time_point deadline);

  const Deadlines deadlines_;
  std::unordered_map<Id, Entry> entries_;
};

}  // namespace quilla::server::http
