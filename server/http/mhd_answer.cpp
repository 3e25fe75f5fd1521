/*
 * Builds a libmicrohttpd response from a handler's Response and queues it: BodyOf makes the body
 * from the file part's descriptor or from the moved body string, then QueueAnswer adds the header
 * fields and the status.
 */
#include "server/http/mhd_answer.h"

#include <memory>
#include <string>

namespace quilla::server::http {
namespace {

struct ResponseDeleter {
  void operator()(MHD_Response* response) const { MHD_destroy_response(response); }
};
using OwnedResponse = std::unique_ptr<MHD_Response, ResponseDeleter>;

// Free callback for buffer bodies: it receives the heap string that was passed as the closure.
void FreeBytes(void* bytes) {
  delete static_cast<std::string*>(bytes);
}

OwnedResponse BodyOf(Response& response) {
  if (response.file) {
    FileBody& file = *response.file;
    const int fd = file.Release();
    // The library closes the descriptor with the response, also when it fails here.
    return OwnedResponse(MHD_create_response_from_fd_at_offset64(file.length(), fd, file.offset()));
  }
  auto* bytes = new std::string(std::move(response.body));
  MHD_Response* made = MHD_create_response_from_buffer_with_free_callback_cls(
      bytes->size(), bytes->data(), FreeBytes, bytes);
  // On failure the library never took the string, so it is freed here.
  if (made == nullptr) delete bytes;
  return OwnedResponse(made);
}

}  // namespace

bool QueueAnswer(MHD_Connection* connection, Response&& response) {
  const OwnedResponse answer = BodyOf(response);
  if (!answer) return false;
  for (const auto& [name, value] : response.headers) {
    if (MHD_add_response_header(answer.get(), name.c_str(), value.c_str()) != MHD_YES) return false;
  }
  return MHD_queue_response(connection, static_cast<unsigned>(response.status), answer.get()) ==
         MHD_YES;
}

}  // namespace quilla::server::http
