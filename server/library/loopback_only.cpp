/*
 * Recognises loopback caller addresses and wraps HTTP handlers so that only callers a filter
 * accepts reach them.
 */
#include "server/library/loopback_only.h"

#include <arpa/inet.h>

#include <string>

namespace quilla::server::library {

bool IsLoopbackAddress(std::string_view address) {
  // Copied into a std::string because inet_pton needs NUL-terminated text.
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  // In a v4-mapped address bytes 12 to 15 hold the IPv4 address, so byte 12 is its first octet.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

http::Handler ForCallers(CallerFilter allowed, http::Handler handler) {
  return [allowed = std::move(allowed), handler = std::move(handler)](
             const http::Request& request, http::Response& response) {
    if (!allowed(request.remote_address)) {
      SendBytes(request, response, "this service answers the speaker computer only\n",
                "text/plain; charset=utf-8");
      response.status = 403;
      return;
    }
    handler(request, response);
  };
}

}  // namespace quilla::server::library
