#pragma once
// One HTTP exchange as a route handler sees it: the request, whole (head, decoded query,
// body), and the answer it fills in, either bytes or a part of an open file. No socket and
// no server library appear here, so handlers and their tests need neither.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quilla::server::http {

struct Request {
  std::string method;  // "GET", "POST", ...; a HEAD request is routed as GET
  std::string path;    // percent-decoded, without the query
  // The route pattern's match over `path`: [0] the whole path, then each group.
  std::vector<std::string> matches;
  // The query's parameters, decoded ('+' is a space), in the order they came.
  std::vector<std::pair<std::string, std::string>> params;
  // The header fields, names as sent, in the order they came.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remote_address;  // "127.0.0.2", "::1"; the peer's address as text

  // The first value of query parameter `name`; "" when there is none.
  std::string Param(std::string_view name) const;
  // The first value of header `name` (any case); "" when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// A part of an open file to send: `length` bytes from `offset`. Owns the descriptor.
class FileBody {
 public:
  FileBody(int fd, std::uint64_t offset, std::uint64_t length)
      : fd_(fd), offset_(offset), length_(length) {}
  ~FileBody();
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  // Hands the descriptor over (to the server, which closes it once sent); -1 after.
  int Release() { return std::exchange(fd_, -1); }
  std::uint64_t offset() const { return offset_; }
  std::uint64_t length() const { return length_; }

 private:
  int fd_;
  std::uint64_t offset_, length_;
};

struct Response {
  int status = 200;
  // Header fields to send besides Content-Length (set by the server); a later SetHeader of
  // the same name replaces the earlier one.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the answer's body is this part of a file instead of `body`; the server sends
  // it from the descriptor without copying it through memory.
  std::unique_ptr<FileBody> file;

  void SetHeader(std::string_view name, std::string value);
  // "" when not set.
  std::string Header(std::string_view name) const;
};

}  // namespace quilla::server::http
