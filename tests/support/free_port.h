#pragma once
// Loopback ports for tests.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace quilla::testing {

// A loopback port that nothing listens on (bound once and released again): a connection
// attempt to it is refused at once, and a server under test may take it. It lies below the
// range the system gives outgoing connections their ports from, so that no connection of
// some other program on this machine (tests and benchmarks open thousands) takes it before
// the server does.
inline int FreeLoopbackPort() {
  int ephemeral_low = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeral_low;
  const int low = 10000;
  const int high = ephemeral_low > low + 1000 ? ephemeral_low - 1 : 30000;
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> pick(low, high);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = pick(random);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);  // free on every address, as a server binds
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return port;
  }
  throw std::runtime_error("cannot find a free loopback port");
}

}  // namespace quilla::testing
