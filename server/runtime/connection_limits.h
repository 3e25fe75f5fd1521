#pragma once
// How many connections the server keeps open at once, and how many from one remote
// address, for the transport and for the library's HTTP side, and the HTTP side's
// deadlines; sys.ini section "Limits" overrides the defaults (tests and benchmarks raise
// them).

#include <cstddef>
#include <filesystem>

#include "server/http/http_server.h"

namespace quilla::server {

struct ConnectionLimits {
  // A school's computer rooms and classes together stay well below a thousand listeners,
  // and each connection costs a descriptor and some memory: past this the server refuses
  // newcomers instead of running out of descriptors for the ones it serves.
  std::size_t connections = 1000;
  // One program of ours holds one connection, and a few people may share an address (a
  // teacher's computer, a gateway); a script that opens connections in a loop from one
  // machine must not take the places of everyone else.
  std::size_t per_address = 16;
};

// The defaults, with what `sys_ini` ("Limits"/"Connections", "Limits"/"PerAddress") sets
// instead: a positive whole number replaces its default; a missing file or key, zero,
// a negative number or text without digits keeps it. Blocks on file I/O.
ConnectionLimits LoadConnectionLimits(const std::filesystem::path& sys_ini);

// The HTTP side's defaults (see http::HttpServerLimits), with what `sys_ini` sets instead,
// each a positive whole number as above: "Limits"/"HttpConnections", "HttpPerAddress",
// and the deadlines in seconds "HttpHeadSeconds", "HttpBodySeconds", "HttpIdleSeconds".
// Blocks on file I/O.
http::HttpServerLimits LoadHttpLimits(const std::filesystem::path& sys_ini);

}  // namespace quilla::server
