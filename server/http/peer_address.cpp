/*
 * Turns a raw socket address into an asio address for IPv4 and IPv6 only, and renders an optional
 * address as text.
 */
#include "server/http/peer_address.h"

#include <netinet/in.h>

#include <algorithm>

#include "protocol/connection_admission.h"

namespace quilla::server::http {

std::optional<asio::ip::address> PeerAddress(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return std::nullopt;
  // The length check keeps a sockaddr that is shorter than its family's struct from being read;
  // such an address yields nullopt.
  if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    // sin_addr is in network byte order; ntohl gives the host-order value that address_v4 expects.
    return asio::ip::address(asio::ip::address_v4(ntohl(v4->sin_addr.s_addr)));
  }
  if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    asio::ip::address_v6::bytes_type bytes;
    std::copy(std::begin(v6->sin6_addr.s6_addr), std::end(v6->sin6_addr.s6_addr), bytes.begin());
    return protocol::detail::CountedAddress(asio::ip::address(asio::ip::address_v6(bytes)));
  }
  return std::nullopt;
}

std::string PeerAddressText(const std::optional<asio::ip::address>& address) {
  return address ? address->to_string() : std::string();
}

}  // namespace quilla::server::http
