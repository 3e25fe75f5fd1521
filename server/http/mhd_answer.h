#pragma once
// Hands a handler's Response to libmicrohttpd: bytes without a copy, a file part from its
// descriptor (sent with sendfile), the header fields as set. Loop thread only.

#include <microhttpd.h>

#include "server/http/message.h"

namespace quilla::server::http {

// Queues `response` on `connection` (from its access handler). False when the library
// refused it (out of memory, a header it does not allow); the connection is then closed.
bool QueueAnswer(MHD_Connection* connection, Response&& response);

}  // namespace quilla::server::http
