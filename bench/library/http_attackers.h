#pragma once
// A crowd of hostile HTTP peers on one thread, each from one of many loopback addresses
// (127.0.1.x), that reconnects at once whenever the server cuts it:
//   dribblers  send a request head one byte every `dribble_every`, never finishing it;
//   stallers   send a head that announces a body, a few bytes of it, then nothing;
//   idlers     send one search, read the answer, then keep the connection open, silent.
// Runs until destroyed. For benchmarks: loopback only, bounded by its owner's run time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace quilla::bench {

struct AttackCrowd {
  int dribblers = 64;
  int stallers = 64;
  int idlers = 500;
  std::chrono::milliseconds dribble_every{1000};
  int source_addresses = 40;  // 127.0.1.1 .. 127.0.1.<n>, the crowd spread over them
};

class HttpAttackers {
 public:
  HttpAttackers(int port, AttackCrowd crowd);
  ~HttpAttackers();  // stops the thread and closes every connection
  HttpAttackers(const HttpAttackers&) = delete;
  HttpAttackers& operator=(const HttpAttackers&) = delete;

  // Connections the server has cut and the crowd opened again; connections open now.
  std::uint64_t reconnects() const { return reconnects_; }
  std::uint64_t open() const { return open_; }

 private:
  void Run(int port, AttackCrowd crowd);

  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> reconnects_{0};
  std::atomic<std::uint64_t> open_{0};
  std::thread thread_;
};

}  // namespace quilla::bench
