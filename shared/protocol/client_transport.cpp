/*
 * Implements ClientTransport on asio. Connect resolves the address (a dotted IPv4 text directly,
 * anything else through getaddrinfo on a helper thread) and runs a fresh io_context on the calling
 * thread until the connect finishes or the deadline passes. It then hands the socket to a
 * detail::Connection and starts one event thread. That thread runs the io_context for the
 * connection's callbacks and for a periodic sweep of its timers. TearDown ends that thread before
 * it closes the connection, and the tag counter of each finished connection carries into the next
 * one.
 */
#include "protocol/client_transport.h"

#include <netdb.h>
#include <sys/socket.h>

#include "protocol/asio_include.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "protocol/connection.h"
#include "protocol/packet_codec.h"

namespace quilla::protocol {
namespace {

// Set on the event thread to the Impl it serves. Connect and Close compare it with their own Impl
// to refuse a call made from the handler, which would make TearDown join the thread it is running
// on.
thread_local const void* t_transport = nullptr;

using Endpoints = std::vector<asio::ip::tcp::endpoint>;

// Resolves a host name within `timeout`. getaddrinfo cannot be cancelled, so it runs on a
// detached thread that owns its share of the result; a lookup that hangs past the timeout
// only costs that thread until the resolver gives up, never the caller's wait.
std::optional<Endpoints> Resolve(const std::string& host, int port,
                                 std::chrono::steady_clock::time_point deadline) {
  // Owned through shared_ptr by both the caller and the lookup thread, so whichever finishes last
  // frees it. A caller that timed out can return while the thread is still about to write here.
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    Endpoints endpoints;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    Endpoints found;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) == 0) {
      for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        asio::ip::tcp::endpoint e;
        // Only an address that fits the endpoint's storage is copied; any other entry is skipped.
        if (a->ai_addrlen <= e.capacity()) {
          std::memcpy(e.data(), a->ai_addr, a->ai_addrlen);
          e.resize(a->ai_addrlen);
          found.push_back(e);
        }
      }
      freeaddrinfo(list);
    }
    // Endpoints and done are published together under the mutex, so the waiter sees the complete
    // list.
    std::lock_guard lock(shared->mutex);
    shared->endpoints = std::move(found);
    shared->done = true;
    shared->done_cv.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // The predicate covers spurious wakeups; false means the deadline passed before the lookup
  // finished.
  if (!shared->done_cv.wait_until(lock, deadline, [&] { return shared->done; })) {
    return std::nullopt;
  }
  // A failed lookup and one that produced no usable endpoint are both reported as failure.
  if (shared->endpoints.empty()) return std::nullopt;
  return std::move(shared->endpoints);
}

// IPv4 text of `address` (also of an IPv4-mapped IPv6 one); empty for any other.
std::string DottedIpv4(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_v4().to_string();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return {};
}

}  // namespace

struct ClientTransport::Impl {
  explicit Impl(ClientTransportOptions o)
      : limits{o.max_unsent_bytes, o.write_stall_timeout, o.partial_chunk_timeout},
        bind_address(o.local_address) {}

  bool Connect(int port, const std::string& address, Handler h,
               std::chrono::milliseconds timeout);
  void TearDown();

  const detail::ConnectionLimits limits;
  const std::string bind_address;  // empty: any
  std::mutex lifecycle;  // Connect and Close
  Handler handler;
  // Cleared by on_closed on the event thread and read by IsConnected without a lock.
  std::atomic<bool> connected{false};
  // Set by TearDown before it stops the thread, so handler calls that are still queued are not
  // delivered; reset by each successful Connect.
  std::atomic<bool> closing{false};
  std::unique_ptr<asio::io_context> io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::unique_ptr<detail::PeriodicTimer> sweep;
  std::thread event_thread;
  // The message tags continue across reconnects of this transport.
  TagCounter tags = TagCounter::ForClient();

  mutable std::mutex connection_mutex;  // guards `connection` and `local_address`
  std::shared_ptr<detail::Connection> connection;
  std::string local_address;
};

bool ClientTransport::Impl::Connect(int port, const std::string& address, Handler h,
                                    std::chrono::milliseconds timeout) {
  if (t_transport == this) throw std::logic_error("ClientTransport::Connect from its handler");
  std::lock_guard guard(lifecycle);
  // A live connection is left untouched. A lost one (connected already cleared by on_closed) still
  // has its thread and io_context, which TearDown reclaims before the new attempt.
  if (connected) return false;
  TearDown();  // the threads of a lost connection
  if (port < 1 || port > 65535 || address.empty()) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;

  Endpoints endpoints;
  asio::error_code ec;
  const auto v4 = asio::ip::make_address_v4(address, ec);  // exactly four dotted parts
  if (!ec) {
    endpoints.emplace_back(v4, static_cast<unsigned short>(port));
  } else {
    auto resolved = Resolve(address, port, deadline);
    if (!resolved) return false;
    endpoints = std::move(*resolved);
  }

  // A new io_context for each connection; this thread drives it for the connect, and only later
  // does the event thread take it over.
  io = std::make_unique<asio::io_context>();
  asio::ip::tcp::socket socket(*io);
  // Written by the completion handler; stays empty while the connect is pending.
  std::optional<asio::error_code> result;
  if (bind_address.empty()) {
    asio::async_connect(socket, endpoints,
                        [&](const asio::error_code& e, const asio::ip::tcp::endpoint&) { result = e; });
  } else {
    // From one given address: the first IPv4 endpoint only.
    const auto from = asio::ip::make_address_v4(bind_address, ec);
    const auto to = std::find_if(endpoints.begin(), endpoints.end(),
                                 [](const auto& e) { return e.address().is_v4(); });
    // An invalid bind address leaves its parse error in ec; with a valid one, a target list with
    // no IPv4 endpoint is turned into an error as well.
    if (!ec && to == endpoints.end()) ec = asio::error::address_family_not_supported;
    if (!ec) socket.open(asio::ip::tcp::v4(), ec);
    if (!ec) socket.bind(asio::ip::tcp::endpoint(from, 0), ec);
    if (ec) {
      result = ec;  // fails below like a refused connection
    } else {
      socket.async_connect(*to, [&](const asio::error_code& e) { result = e; });
    }
  }
  // run_one_until returns 0 once the deadline passes with nothing run, so the loop ends with
  // result still empty.
  while (!result && io->run_one_until(deadline) > 0) {
  }
  if (!result) {  // timed out: abort the attempt and let its handler finish
    socket.close(ec);
    // restart clears any stopped state so that run executes the aborted handler, which sets result
    // to the abort error, while socket and result are still in scope.
    io->restart();
    io->run();
  }
  // Both a timeout (result now holds the abort error) and a connect error end here.
  if (!result || *result) {
    socket.close(ec);
    io.reset();
    return false;
  }
  // Lets the event thread's run start even if the runs above left the context stopped.
  io->restart();
  socket.set_option(asio::ip::tcp::no_delay(true), ec);
  // An error from local_endpoint, or a local address that is not IPv4, leaves the text empty.
  std::string local = DottedIpv4(socket.local_endpoint(ec).address());
  if (ec) local.clear();

  // The handler is set before Start because the callbacks read it on the event thread.
  handler = std::move(h);
  closing = false;
  auto conn = std::make_shared<detail::Connection>(std::move(socket), tags, limits);
  detail::Connection::Callbacks callbacks;
  // Returning false makes the Connection shut down, which then reports kClosed through on_closed.
  callbacks.on_body = [this](Body&& body) {
    // The server never sends an empty body; one means the connection is over.
    if (body.data.empty()) return false;
    if (!closing && handler) handler({ClientEvent::Kind::kDataArrived, std::move(body.data)});
    return true;
  };
  callbacks.on_closed = [this] {
    // Cleared before the handler runs, so a handler that checks IsConnected sees false. The thread
    // and io_context stay until the next Connect or Close.
    connected = false;
    if (!closing && handler) handler({ClientEvent::Kind::kClosed, {}});
  };
  {
    std::lock_guard lock(connection_mutex);
    connection = conn;
    local_address = std::move(local);
  }
  connected = true;
  conn->Start(std::move(callbacks));
  // Checks the connection's write-stall and partial-message timers on the event thread at the
  // period SweepPeriod derives from the limits.
  sweep = std::make_unique<detail::PeriodicTimer>(*io, detail::SweepPeriod(limits), [this] {
    std::lock_guard lock(connection_mutex);
    if (connection) connection->CheckTimers(std::chrono::steady_clock::now());
  });
  // Keeps run from returning while the connection is idle; TearDown stops the context explicitly.
  work.emplace(io->get_executor());
  event_thread = std::thread([this] {
    t_transport = this;
    io->run();
  });
  return true;
}

// The order matters. closing first suppresses handler calls, stop and join end the event thread,
// and only then does CloseNow run (it needs no thread on the context). The timer is destroyed
// before the context, as PeriodicTimer requires.
void ClientTransport::Impl::TearDown() {
  closing = true;
  if (io) io->stop();
  if (event_thread.joinable()) event_thread.join();
  {
    std::lock_guard lock(connection_mutex);
    if (connection) {
      // Saved so that the next connection continues the tag sequence.
      tags = connection->tags();
      connection->CloseNow();
      connection.reset();
    }
    local_address.clear();
  }
  sweep.reset();
  work.reset();
  io.reset();
  // Dropping the handler releases whatever it captured, even when no reconnect follows.
  handler = nullptr;
  connected = false;
}

ClientTransport::ClientTransport() : ClientTransport(ClientTransportOptions{}) {}
ClientTransport::ClientTransport(ClientTransportOptions options)
    : impl_(std::make_unique<Impl>(options)) {}
// The event thread is joined here, before impl_ is destroyed.
ClientTransport::~ClientTransport() { Close(); }

bool ClientTransport::Connect(int port, const std::string& address, Handler handler,
                              std::chrono::milliseconds timeout) {
  return impl_->Connect(port, address, std::move(handler), timeout);
}

bool ClientTransport::Send(std::string body) {
  // Checked before taking the lock. The bound applies to the size of the encoded frame, not to the
  // body alone.
  if (body.empty() || MessageFrameSize(body.size()) > kMaxFrameBytes) return false;
  std::lock_guard lock(impl_->connection_mutex);
  // The connection's own Send can still refuse once it is closed or its unsent-bytes bound is
  // exceeded.
  return impl_->connection && impl_->connection->Send(body);
}

void ClientTransport::Close() {
  if (t_transport == impl_.get()) {
    throw std::logic_error("ClientTransport::Close from its handler");
  }
  std::lock_guard guard(impl_->lifecycle);
  impl_->TearDown();
}

bool ClientTransport::IsConnected() const { return impl_->connected; }

std::string ClientTransport::LocalAddress() const {
  std::lock_guard lock(impl_->connection_mutex);
  // connected gates the text, so a lost connection reports empty even before TearDown clears
  // local_address.
  return impl_->connected ? impl_->local_address : std::string();
}

}  // namespace quilla::protocol
