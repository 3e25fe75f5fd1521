#include "server/http/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>

#include "protocol/connection_admission.h"
#include "protocol/refusal_tally.h"
#include "server/http/handler_pool.h"
#include "server/http/mhd_answer.h"
#include "server/http/peer_address.h"

namespace quilla::server::http {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::detail::Admission;

// One request from its head to its answer; the library keeps it as the request's context.
struct Exchange {
  Request request;
  bool head_seen = false;
  bool too_large = false;
  bool at_handler = false;
  const Handler* handler = nullptr;
  // Written by the handler thread before it resumes the connection; read on the loop
  // thread after the library has taken the resumption (its lock orders the two).
  Response answer;
  bool cancelled = false;
};

struct OpenConnection {
  int fd = -1;
  std::optional<asio::ip::address> address;
};

MHD_Result AddField(void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
                    size_t value_size) {
  auto* fields = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  fields->emplace_back(std::string(key, key_size),
                       value ? std::string(value, value_size) : std::string());
  return MHD_YES;
}

// A declared body length above `limit`; false when none is declared or it fits.
bool DeclaresMoreThan(const Request& request, std::size_t limit) {
  const std::string text = request.Header("Content-Length");
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (text.empty()) return false;
  return error == std::errc::result_out_of_range ||
         (error == std::errc() && end == text.data() + text.size() && length > limit);
}

Response StatusOnly(int status) {
  Response response;
  response.status = status;
  return response;
}

Response RunHandler(const Handler& handler, const Request& request) {
  Response response;
  try {
    handler(request, response);
  } catch (...) {
    response = StatusOnly(500);
  }
  return response;
}

// A bind address as a socket address; nullopt for text that is no IPv4 or IPv6 address.
std::optional<sockaddr_storage> BindAddress(const std::string& address, int port) {
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    return storage;
  }
  storage = {};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    return storage;
  }
  return std::nullopt;
}

}  // namespace

// The daemon, its loop thread, and everything only that thread touches: the open
// connections, their deadlines, the caps and the refusal tally.
class HttpServer::Loop {
 public:
  Loop(const HttpServerLimits& limits, const Routes& routes)
      : limits_(limits),
        routes_(routes),
        deadlines_(limits.deadlines),
        admission_(limits.connections, limits.per_address),
        tally_(limits.refusal_report_period),
        pool_(limits.handler_threads) {}

  ~Loop() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
    if (epoll_fd_ >= 0) ::close(epoll_fd_);
  }

  bool Start(const std::string& address, int port, std::string* error) {
    const auto bind_address = BindAddress(address, port);
    const auto fail = [&](const std::string& why) {
      if (error) *error = why;
      return false;
    };
    if (!bind_address) return fail("not an address: " + address);
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (bind_address->ss_family == AF_INET6) flags |= MHD_USE_IPv6;
    // One option and its values a line.
    // clang-format off
    daemon_ = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), &Loop::Accept, this, &Loop::Access, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&*bind_address),
        // Ours are the caps that count (with their refusals reported); the library's own
        // stays above them.
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits_.connections + 8),
        // No inactivity timeout but while an answer is sent: the deadlines are ours.
        MHD_OPTION_CONNECTION_TIMEOUT, 0u,
        MHD_OPTION_NOTIFY_CONNECTION, &Loop::ConnectionEvent, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Loop::Completed, this,
        MHD_OPTION_URI_LOG_CALLBACK, &Loop::RequestLine, this,
        // The loop thread blocks SIGPIPE, so the library may use sendfile.
        MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, MHD_OPTION_END);
    // clang-format on
    if (daemon_ == nullptr) {
      return fail("cannot listen on " + address + ":" + std::to_string(port));
    }
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    const MHD_DaemonInfo* inner = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD);
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (bound == nullptr || inner == nullptr || epoll_fd_ < 0 || wake_fd_ < 0 ||
        !Watch(inner->epoll_fd) || !Watch(wake_fd_)) {
      MHD_stop_daemon(daemon_);
      daemon_ = nullptr;
      return fail("cannot set up the HTTP loop");
    }
    port_ = bound->port;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    if (daemon_ == nullptr) return;
    stopping_ = true;
    // Every suspended connection is resumed by its job, run or cancelled; the library
    // must have none left when it stops.
    pool_.Stop();
    exit_ = true;
    Wake();
    thread_.join();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (auto rest = tally_.TakeRest(); rest && limits_.on_refused) limits_.on_refused(*rest);
  }

  int port() const { return port_; }

  HttpServerCounters Counters() const {
    HttpServerCounters counters;
    counters.open = open_count_;
    counters.answered = answered_;
    counters.cut_head = cut_head_;
    counters.cut_body = cut_body_;
    counters.cut_idle = cut_idle_;
    counters.refused_over_address = refused_over_address_;
    counters.refused_over_total = refused_over_total_;
    return counters;
  }

 private:
  bool Watch(int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) == 0;
  }

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
  }

  void Run() {
    // A write to a peer that has gone raises SIGPIPE on this thread; it must not end the
    // program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const Clock::duration sweep_period = deadlines_.SweepPeriod();
    Clock::time_point next_sweep = Clock::now() + sweep_period;
    while (!exit_) {
      const auto until_sweep =
          std::chrono::ceil<std::chrono::milliseconds>(next_sweep - Clock::now());
      long long wait_ms = std::max<long long>(0, until_sweep.count());
      MHD_UNSIGNED_LONG_LONG library_ms = 0;
      if (MHD_get_timeout(daemon_, &library_ms) == MHD_YES) {
        wait_ms = std::min<long long>(wait_ms, static_cast<long long>(library_ms));
      }
      epoll_event events[2];
      const int ready = ::epoll_wait(epoll_fd_, events, 2, static_cast<int>(wait_ms));
      for (int i = 0; i < ready; ++i) {
        if (events[i].data.fd != wake_fd_) continue;
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake_fd_, &count, sizeof count);
      }
      MHD_run(daemon_);
      const Clock::time_point now = Clock::now();
      if (now >= next_sweep) {
        Sweep(now);
        next_sweep = now + sweep_period;
      }
    }
    // Resumptions of the last handlers are taken before the daemon stops.
    MHD_run(daemon_);
  }

  // Ends the connections past their deadline: a shutdown makes the library see the end
  // of the stream on its next read and close the connection as it does any other.
  void Sweep(Clock::time_point now) {
    for (const auto& [connection, phase] : deadlines_.TakeExpired(now)) {
      const auto found = open_.find(connection);
      if (found == open_.end()) continue;
      ::shutdown(found->second.fd, SHUT_RDWR);
      switch (phase) {
        case Phase::kHead:
          ++cut_head_;
          break;
        case Phase::kBody:
          ++cut_body_;
          break;
        case Phase::kIdle:
          ++cut_idle_;
          break;
        case Phase::kAnswering:
          break;
      }
    }
    Report(tally_.Due(now));
  }

  void Report(const std::optional<protocol::RefusedConnections>& refused) {
    if (refused && limits_.on_refused) limits_.on_refused(*refused);
  }

  // --- libmicrohttpd's callbacks, all on the loop thread (or the stopping thread once
  // the loop has ended) ---

  static MHD_Result Accept(void* cls, const sockaddr* address, socklen_t length) {
    auto& self = *static_cast<Loop*>(cls);
    const auto peer = PeerAddress(address, length);
    // Counted for real when the connection starts; here only the decision.
    const Admission admission = self.admission_.Admit(peer);
    if (admission == Admission::kAdmitted) {
      self.admission_.Release(peer);
      return MHD_YES;
    }
    if (admission == Admission::kTooManyInAll) ++self.refused_over_total_;
    if (admission == Admission::kTooManyFromAddress) ++self.refused_over_address_;
    self.Report(self.tally_.Add(admission, peer, Clock::now()));
    return MHD_NO;
  }

  static void ConnectionEvent(void* cls, MHD_Connection* connection, void** socket_context,
                              MHD_ConnectionNotificationCode code) {
    auto& self = *static_cast<Loop*>(cls);
    (void)socket_context;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      OpenConnection open;
      if (const auto* info =
              MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        open.fd = info->connect_fd;
      }
      if (const auto* info =
              MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
        open.address = PeerAddress(info->client_addr, sizeof(sockaddr_storage));
      }
      self.admission_.Admit(open.address);
      self.open_.emplace(connection, open);
      self.deadlines_.Opened(connection, Clock::now());
      self.open_count_ = self.open_.size();
      return;
    }
    const auto found = self.open_.find(connection);
    if (found == self.open_.end()) return;
    self.admission_.Release(found->second.address);
    self.open_.erase(found);
    self.deadlines_.Closed(connection);
    self.open_count_ = self.open_.size();
  }

  static void* RequestLine(void* cls, const char*, MHD_Connection* connection) {
    static_cast<Loop*>(cls)->deadlines_.RequestLineArrived(connection, Clock::now());
    return nullptr;
  }

  static void Completed(void* cls, MHD_Connection* connection, void** context,
                        MHD_RequestTerminationCode code) {
    auto& self = *static_cast<Loop*>(cls);
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
    if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) return;
    // Kept alive: the wait for the next request is ours to bound again.
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
    self.deadlines_.Answered(connection, Clock::now());
  }

  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* upload_data,
                           size_t* upload_data_size, void** context) {
    auto& self = *static_cast<Loop*>(cls);
    auto* exchange = static_cast<Exchange*>(*context);
    if (exchange == nullptr) {
      exchange = new Exchange;
      *context = exchange;
    }
    if (!exchange->head_seen) return self.HeadArrived(*exchange, connection, url, method);
    if (*upload_data_size != 0) {
      self.BodyPart(*exchange, upload_data, *upload_data_size);
      *upload_data_size = 0;
      return MHD_YES;
    }
    if (!exchange->at_handler) return self.RequestArrived(*exchange, connection);
    // Resumed: the handler has answered, or the server is stopping.
    if (exchange->cancelled) return MHD_NO;
    return self.Answer(connection, std::move(exchange->answer));
  }

  MHD_Result HeadArrived(Exchange& exchange, MHD_Connection* connection, const char* url,
                         const char* method) {
    exchange.head_seen = true;
    deadlines_.HeadArrived(connection, Clock::now());
    Request& request = exchange.request;
    request.method = method;
    request.path = url;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &AddField, &request.headers);
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &AddField, &request.params);
    if (const auto found = open_.find(connection); found != open_.end()) {
      request.remote_address = PeerAddressText(found->second.address);
    }
    // A body announced too large is refused before a byte of it is read.
    if (DeclaresMoreThan(request, limits_.max_body_bytes))
      return Answer(connection, StatusOnly(413));
    return MHD_YES;
  }

  void BodyPart(Exchange& exchange, const char* data, std::size_t size) {
    if (exchange.too_large) return;
    if (exchange.request.body.size() + size > limits_.max_body_bytes) {
      exchange.too_large = true;
      std::string().swap(exchange.request.body);
      return;
    }
    exchange.request.body.append(data, size);
  }

  MHD_Result RequestArrived(Exchange& exchange, MHD_Connection* connection) {
    deadlines_.BodyArrived(connection);
    if (exchange.too_large) return Answer(connection, StatusOnly(413));
    if (stopping_) return MHD_NO;
    auto route = routes_.Find(exchange.request.method, exchange.request.path);
    if (!route) return Answer(connection, StatusOnly(404));
    exchange.request.matches = std::move(route->matches);
    exchange.handler = route->handler;
    exchange.at_handler = true;
    MHD_suspend_connection(connection);
    pool_.Post([this, &exchange, connection](bool run) {
      if (run) {
        exchange.answer = RunHandler(*exchange.handler, exchange.request);
      } else {
        exchange.cancelled = true;
      }
      MHD_resume_connection(connection);
      // Under a loop of our own the library takes the resumption on its next run only.
      Wake();
    });
    return MHD_YES;
  }

  MHD_Result Answer(MHD_Connection* connection, Response&& response) {
    if (!QueueAnswer(connection, std::move(response))) return MHD_NO;
    ++answered_;
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                              static_cast<unsigned>(limits_.send_stall.count()));
    return MHD_YES;
  }

  const HttpServerLimits& limits_;
  const Routes& routes_;
  MHD_Daemon* daemon_ = nullptr;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> exit_{false};
  std::atomic<bool> stopping_{false};

  // Loop thread only.
  std::unordered_map<const void*, OpenConnection> open_;
  ConnectionDeadlines deadlines_;
  protocol::detail::ConnectionAdmission admission_;
  protocol::detail::RefusalTally tally_;

  HandlerPool pool_;

  std::atomic<std::uint64_t> open_count_{0}, answered_{0}, cut_head_{0}, cut_body_{0}, cut_idle_{0},
      refused_over_address_{0}, refused_over_total_{0};
};

HttpServer::HttpServer(HttpServerLimits limits) : limits_(std::move(limits)) {}

HttpServer::~HttpServer() {
  Stop();
}

void HttpServer::Get(const std::string& pattern, Handler handler) {
  routes_.Add("GET", pattern, std::move(handler));
}

void HttpServer::Post(const std::string& pattern, Handler handler) {
  routes_.Add("POST", pattern, std::move(handler));
}

bool HttpServer::Start(const std::string& address, int port, std::string* error) {
  if (loop_) {
    if (error) *error = "already started";
    return false;
  }
  auto loop = std::make_unique<Loop>(limits_, routes_);
  if (!loop->Start(address, port, error)) return false;
  port_ = loop->port();
  loop_ = std::move(loop);
  return true;
}

void HttpServer::Stop() {
  if (loop_) loop_->Stop();
}

HttpServerCounters HttpServer::Counters() const {
  return loop_ ? loop_->Counters() : HttpServerCounters{};
}

}  // namespace quilla::server::http
