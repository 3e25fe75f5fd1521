#pragma once
// The server's side of the TCP transport: listens, accepts clients up to its caps, hands
// every connection, message and disconnection to one handler, and sends messages to a
// connection by its ClientHandle.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quilla::protocol {

// Names one accepted connection: a positive number counted up per accepted connection and
// never reused while the program runs, so a handle kept in a stale table row can never
// address a later connection. Written and read back as decimal text.
using ClientHandle = std::int32_t;

struct ServerEvent {
  enum class Kind { kConnected = 0, kClosed = 1, kDataArrived = 2 } kind;
  ClientHandle handle;
  std::string data;  // one complete message body (a CompressedBlock); kDataArrived only
  // Where the connection comes from, as text ("127.0.0.2", "::1"); kConnected only, empty
  // when the socket could not tell.
  std::string remote_address;
};

// The connections refused since the last report (see ServerTransportOptions::on_refused).
struct RefusedConnections {
  std::uint64_t over_total = 0;    // refused while max_connections were open
  std::uint64_t over_address = 0;  // refused while their address had its maximum open
  // Where they came from ("127.0.0.2"), the most refused first, a few at most; `elsewhere`
  // counts the rest (other addresses, and sockets that could not tell theirs).
  std::vector<std::pair<std::string, std::uint64_t>> addresses;
  std::uint64_t elsewhere = 0;
};

struct ServerTransportOptions {
  // Local address to listen on; the server listens on all of them.
  std::string bind_address = "0.0.0.0";
  // Threads that run sockets and the handler.
  int io_threads = 2;
  // Per connection: encoded bytes waiting to be written beyond which the connection is
  // closed (a peer that stops reading cannot make the server grow), and the time a write
  // may make no progress before the connection is closed.
  std::size_t max_unsent_bytes = 4u * 1024u * 1024u;
  std::chrono::milliseconds write_stall_timeout{20000};
  // An incomplete chunk or message followed by this much silence is discarded.
  std::chrono::milliseconds partial_chunk_timeout{20000};

  // Connections open at once, in all and from one remote address; 0: no cap (the server's
  // caps are set by its runtime). A connection beyond either is accepted and closed at
  // once: it gets no handle and causes no event.
  std::size_t max_connections = 0;
  std::size_t max_connections_per_address = 0;
  // Told of refused connections, on a transport thread, without blocking: the first refusal
  // after a quiet `refusal_report_period` at once, later ones summed up at most once per
  // period (whatever is left when the transport stops, by Stop).
  std::function<void(const RefusedConnections&)> on_refused;
  std::chrono::milliseconds refusal_report_period{60000};
  // The clock of those periods; null: std::chrono::steady_clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

class ServerTransport {
  struct Impl;

 public:
  // Called on a transport thread. Calls for different connections may run at the same
  // time on different threads; calls for one connection never overlap and come in order:
  // kConnected first, then its messages in arrival order, kClosed last. Bodies tagged
  // "0001" are dropped before the handler. The handler may call Send; it must not call
  // Start or Stop, and must not throw.
  using Handler = std::function<void(ServerEvent&&)>;

  ServerTransport();
  explicit ServerTransport(ServerTransportOptions options);
  ~ServerTransport();  // stops
  ServerTransport(const ServerTransport&) = delete;
  ServerTransport& operator=(const ServerTransport&) = delete;

  // Binds bind_address:port (port 0 picks a free one, see port()), listens with a backlog
  // of 10 and starts the threads. False when the port is outside 0..65535, the transport
  // is already started, or bind or listen fails; `error_text` (if given) then receives a
  // one-line reason for the operator, e.g. "端口 800 已被占用". Blocks only for the bind.
  bool Start(int port, Handler handler, std::string* error_text = nullptr);

  // Closes the listener and every connection, drops unsent messages and undelivered
  // events, and joins the threads (returns within milliseconds once a running handler
  // call has returned). No handler call runs or starts after Stop returns, and Stop itself
  // reports no kClosed events. Safe to call when not started. Not from the handler (that
  // would wait for itself: std::logic_error).
  void Stop();

  // Queues `body` as one message to `handle` and returns at once; messages to one
  // connection go out in the order of the Send calls and never interleave. Thread-safe,
  // any thread, also from the handler. False when `body` is empty or too large for a
  // frame (kMaxFrameBytes), or no open connection has that handle. True is no delivery
  // confirmation: a connection whose peer stops reading is closed when its unsent bytes
  // pass max_unsent_bytes, and a Send that finds it so returns false.
  bool Send(ClientHandle handle, std::string body);

  // Closes the connection `handle` from the server's side, whatever its peer does: messages
  // not yet written are dropped, and the handler gets its kClosed as for any other close.
  // Thread-safe, any thread, also from the handler; returns at once. False when no open
  // connection has that handle.
  bool Close(ClientHandle handle);

  // Groups the Sends that this thread makes while the batch lives: their messages queue as
  // usual, but the connections start writing only when the batch ends, so the messages
  // for one connection leave in one write. A broadcast of several messages then costs one
  // write (and one wake-up of the client) per connection instead of one per message.
  // Order, bounds and every other promise of Send are unchanged. Keep a batch to one
  // burst of Sends (it delays the first message until the last is queued); a batch inside
  // another joins the outer one. Sends from other threads are not affected.
  class SendBatch {
   public:
    explicit SendBatch(ServerTransport& transport);
    ~SendBatch();
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

   private:
    Impl* impl_;
  };

  bool IsStarted() const;
  // The bound port while started, else 0.
  int port() const;
  // Open connections right now (for tests and diagnostics).
  std::size_t connection_count() const;
  // Incomplete chunks or messages discarded after partial_chunk_timeout of silence, since
  // the transport was made (for tests and diagnostics).
  std::size_t partials_discarded() const;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quilla::protocol
