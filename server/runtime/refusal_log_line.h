#pragma once
// The server log's line about connections refused for the connection limits.

#include <string>

#include "protocol/server_transport.h"

namespace quilla::server {

// For example "\r\n已拒绝 37 个新连接（同一地址连接过多 35 个，总连接数已满 2 个）：来自
// 127.0.0.2 35 个，127.0.0.3 2 个".
std::string RefusalLogLine(const protocol::RefusedConnections& refused);
// The same text without the line break before it, for a line with a prefix of its own.
std::string RefusalText(const protocol::RefusedConnections& refused);

}  // namespace quilla::server
