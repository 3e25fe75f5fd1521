/*
 * Fills an http::Response for the library's handlers. SendBytes puts a string in the body, and
 * SendFile answers from an OpenedFile: it turns the request's Range header into a 200, 206 or 416
 * and hands a duplicate of the file's descriptor, with the chosen offset and length, to an
 * http::FileBody.
 */
#include "server/library/http_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "server/library/byte_range.h"

namespace quilla::server::library {

void SendBytes(const http::Request&, http::Response& response, std::string bytes,
               const std::string& content_type) {
  response.status = 200;
  response.SetHeader("Content-Type", content_type);
  response.body = std::move(bytes);
  // Resetting the file body leaves the string as the only body set on the response.
  response.file.reset();
}

void SendFile(const http::Request& request, http::Response& response, OpenedFile file,
              const std::string& content_type) {
  const auto size = static_cast<std::uint64_t>(file.identity().size);
  response.SetHeader("Accept-Ranges", "bytes");
  const auto ranges = request.HasHeader("Range") ? ParseRangeHeader(request.Header("Range"))
                                                 : std::vector<std::pair<ssize_t, ssize_t>>{};
  const RangeDecision range =
      ranges ? DecideRange(*ranges, size) : RangeDecision{RangeOutcome::kUnsatisfiable};
  switch (range.outcome) {
    case RangeOutcome::kUnsatisfiable:
      response.status = 416;
      response.SetHeader("Content-Range", "bytes */" + std::to_string(size));
      return;
    case RangeOutcome::kPartial:
      response.status = 206;
      response.SetHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                              std::to_string(range.last) + "/" +
                                              std::to_string(size));
      break;
    case RangeOutcome::kWhole:
      response.status = 200;
      break;
  }
  response.SetHeader("Content-Type", content_type);
  // An empty file gets no body; past this point last is size - 1, which would wrap around for an
  // unsigned 0.
  if (size == 0) return;
  // The server sends from a descriptor of its own: the one that was checked against the
  // index, so what leaves is the file indexed, whatever the path names by then.
  const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    response.status = 500;
    return;
  }
  // Example: a 1000-byte file with range first 100 and last 199 gives a 100-byte body at offset
  // 100, while a whole-file answer gives offset 0 and 1000 bytes.
  const std::uint64_t first = range.outcome == RangeOutcome::kPartial ? range.first : 0;
  const std::uint64_t last = range.outcome == RangeOutcome::kPartial ? range.last : size - 1;
  response.file = std::make_unique<http::FileBody>(fd, first, last - first + 1);
}

}  // namespace quilla::server::library
