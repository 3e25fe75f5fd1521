#pragma once
// The server's HTTP side: one loop thread carries every connection (libmicrohttpd over
// epoll), a few handler threads run the routes, and while a request is at a handler its
// connection waits suspended, holding no thread. Files leave with sendfile straight from
// their descriptor. A slow or idle peer cannot keep others out: the request head, the
// body and the wait for the next request each have an absolute deadline, and connections
// are capped in all and per remote address (refusals are summed up for the log at most
// once a period). See docs/http.md for why this library and how each defence works.
//
// Use:
//   HttpServer server(limits);
//   server.Get("/media/([0-9]+)", handler);   // routes first, from one thread
//   if (!server.Start("0.0.0.0", 8801, &error)) ...
//   ... server.port() ...
//   server.Stop();                            // or let the destructor do it

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/server_transport.h"
#include "server/http/connection_deadlines.h"
#include "server/http/routes.h"

namespace quilla::server::http {

struct HttpServerLimits {
  // Open connections in all: the listeners' phones and computers of a school fit many
  // times over, and each costs a descriptor and at most a few tens of KiB.
  std::size_t connections = 2000;
  // From one remote address: a browser opens six, a few people may share a gateway; a
  // script that opens connections in a loop must not take everyone else's places.
  std::size_t per_address = 32;
  // Absolute deadlines for the request head, the body after it and the wait for the next
  // request on a kept-alive connection (see connection_deadlines.h).
  Deadlines deadlines;
  // Sending an answer that makes no progress for this long (a peer that stops reading)
  // ends the connection. Whole seconds: the library counts in seconds.
  std::chrono::seconds send_stall{15};
  // Threads that run the handlers: searches and cover reads take milliseconds of CPU,
  // so a few keep both cores busy while the loop goes on.
  int handler_threads = 4;
  // Larger request bodies get 413 (the search form is well under 1 KiB).
  std::size_t max_body_bytes = 8 * 1024;
  // Told of refused connections on the loop thread, without blocking: the first refusal
  // after a quiet period at once, later ones summed up at most once a period (the rest
  // when the server stops).
  std::function<void(const protocol::RefusedConnections&)> on_refused;
  std::chrono::milliseconds refusal_report_period{60000};
};

// What the server has done so far; counts only go up, except `open`.
struct HttpServerCounters {
  std::uint64_t open = 0;      // connections open now
  std::uint64_t answered = 0;  // answers queued (routed or not)
  std::uint64_t cut_head = 0;  // closed: the request head did not come in time
  std::uint64_t cut_body = 0;  // closed: the body did not come in time
  std::uint64_t cut_idle = 0;  // closed: kept alive without a next request in time
  std::uint64_t refused_over_address = 0;
  std::uint64_t refused_over_total = 0;
};

class HttpServer {
 public:
  explicit HttpServer(HttpServerLimits limits = {});
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Adds a route; `pattern` is a regular expression over the whole path. Only before
  // Start, from the thread that owns the server.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);

  // Binds `address`:`port` (port 0: any free port) and serves on threads of its own.
  // Returns false with a reason when the port cannot be bound. Not again after Stop.
  bool Start(const std::string& address, int port, std::string* error);
  // Stops accepting, lets the handlers under way finish, closes every connection and
  // joins the threads; idempotent. Blocks until every handler has returned.
  void Stop();

  // The bound port (0 before Start).
  int port() const { return port_; }
  // Any thread.
  HttpServerCounters Counters() const;

 private:
  class Loop;

  HttpServerLimits limits_;
  Routes routes_;
  std::unique_ptr<Loop> loop_;
  int port_ = 0;
};

}  // namespace quilla::server::http
