#pragma once
// The two ways the library's handlers answer on the HTTP server (server/http): whole bytes,
// never content-encoded and never sliced by a Range header, and files with validated Range
// support, sent from their descriptor.

#include <string>

#include "server/http/message.h"
#include "server/library/library_files.h"

namespace quilla::server::library {

// Answers with `bytes` as they are: 200, the given Content-Type, a Content-Length, never
// a Content-Encoding (whatever Accept-Encoding asks), and any Range header ignored.
void SendBytes(const http::Request& request, http::Response& response, std::string bytes,
               const std::string& content_type);

// Answers with `file` (its size as opened): 200 with all of it, 206 with one validated
// range, 416 (with "Content-Range: bytes */size") for a range it cannot satisfy or cannot
// read. Always "Accept-Ranges: bytes". The file is sent from its descriptor as the peer
// takes it.
void SendFile(const http::Request& request, http::Response& response, OpenedFile file,
              const std::string& content_type);

}  // namespace quilla::server::library
