#pragma once
// Decides whether the server takes one more connection: at most so many open at once, and
// at most so many from one remote address. Counts only; the caller accepts or closes the
// socket and serialises the calls (one lock around Admit and Release).

#include "protocol/asio_include.h"

#include <cstddef>
#include <optional>
#include <unordered_map>

namespace quilla::protocol::detail {

enum class Admission { kAdmitted, kTooManyInAll, kTooManyFromAddress };

class ConnectionAdmission {
 public:
  // 0 for either: no cap of that kind.
  ConnectionAdmission(std::size_t max_open, std::size_t max_per_address)
      : max_open_(max_open), max_per_address_(max_per_address) {}

  // Counts the connection as open when admitted. An unknown address (the socket could not
  // tell) counts towards the total only.
  Admission Admit(const std::optional<asio::ip::address>& address);
  // A connection that Admit admitted has closed.
  void Release(const std::optional<asio::ip::address>& address);
  void Clear();

 private:
  const std::size_t max_open_;
  const std::size_t max_per_address_;
  std::size_t open_ = 0;
  std::unordered_map<asio::ip::address, std::size_t> by_address_;
};

// The address a peer is counted under: an IPv4 peer of a dual-stack listener counts as the
// IPv4 address it is, not as a second, mapped address.
asio::ip::address CountedAddress(const asio::ip::address& address);

}  // namespace quilla::protocol::detail
