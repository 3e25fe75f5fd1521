#pragma once
// A peer's socket address as the connection caps count it and as handlers see it.

#include <sys/socket.h>

#include <optional>
#include <string>

#include "protocol/asio_include.h"

namespace quilla::server::http {

// The address of an IPv4 or IPv6 socket address (an IPv4-mapped IPv6 one counts as the
// IPv4 address it is); nullopt for any other family.
std::optional<asio::ip::address> PeerAddress(const sockaddr* address, socklen_t length);

// "127.0.0.2", "::1"; "" for nullopt.
std::string PeerAddressText(const std::optional<asio::ip::address>& address);

}  // namespace quilla::server::http
