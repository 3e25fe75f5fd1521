// A flood of connects from one address that is over its limit: how long the server takes to
// refuse one (accept, count, close), against a plain Asio acceptor that accepts and closes,
// with the same client loop (connect from 127.0.0.2, read until the server has closed).

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "protocol/asio_include.h"
#include "protocol/server_transport.h"

namespace quilla::protocol {
namespace {

using asio::ip::tcp;

// Connects from `from` to 127.0.0.1:`port` and waits until the server has closed.
bool ConnectUntilClosed(asio::io_context& io, const char* from, int port) {
  tcp::socket s(io);
  s.open(tcp::v4());
  s.bind({asio::ip::make_address_v4(from), 0});
  asio::error_code ec;
  s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (ec) return false;
  char byte;
  s.read_some(asio::buffer(&byte, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

void BM_RefusedConnect(benchmark::State& state) {
  ServerTransportOptions options;
  options.bind_address = "127.0.0.1";
  options.max_connections_per_address = 1;
  std::atomic<std::uint64_t> refused{0};
  options.on_refused = [&](const RefusedConnections& r) { refused += r.over_address; };
  ServerTransport server(options);
  std::mutex m;
  std::condition_variable cv;
  bool connected = false;
  server.Start(0, [&](ServerEvent&& e) {
    if (e.kind != ServerEvent::Kind::kConnected) return;
    std::lock_guard lock(m);
    connected = true;
    cv.notify_all();
  });
  asio::io_context io;
  tcp::socket kept(io);  // holds the address's one place
  kept.open(tcp::v4());
  kept.bind({asio::ip::make_address_v4("127.0.0.2"), 0});
  kept.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(server.port())});
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return connected; });
  }
  for (auto _ : state) {
    if (!ConnectUntilClosed(io, "127.0.0.2", server.port())) state.SkipWithError("not refused");
  }
  server.Stop();  // reports the rest
  state.counters["refused"] = static_cast<double>(refused);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefusedConnect)->UseRealTime();

void BM_BareAcceptAndClose(benchmark::State& state) {
  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  acceptor.listen(asio::socket_base::max_listen_connections);
  const int port = acceptor.local_endpoint().port();
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while (!stop) {
      asio::error_code ec;
      tcp::socket s = acceptor.accept(ec);
      if (ec) return;
      s.close();
    }
  });
  asio::io_context client_io;
  for (auto _ : state) {
    if (!ConnectUntilClosed(client_io, "127.0.0.2", port)) state.SkipWithError("not closed");
  }
  stop = true;
  ConnectUntilClosed(client_io, "127.0.0.2", port);  // the accept the server thread waits in
  server.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareAcceptAndClose)->UseRealTime();

}  // namespace
}  // namespace quilla::protocol

BENCHMARK_MAIN();
