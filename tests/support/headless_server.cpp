/*
 * Runs the real server for end-to-end tests. The constructor settles the port and the settings
 * folder. Launch writes sys.ini and starts the program, and Start also waits for its start or
 * failure line, retrying on a new port when the port was chosen here. Quit and the destructor end
 * it through its console.
 */
#include "support/headless_server.h"

#include <signal.h>

#include "settings/ini_file.h"
#include "support/free_port.h"

namespace quilla::testing {

// own_port_ is declared before port_, so it is set first and port_ can read it; a port of 0 or
// below means one is chosen here.
HeadlessServer::HeadlessServer(std::string binary, std::filesystem::path config_dir, int port)
    : binary_(std::move(binary)),
      own_port_(port <= 0),
      port_(own_port_ ? FreeLoopbackPort() : port) {
  // An empty folder means a temporary one owned here, which is removed with this object.
  if (config_dir.empty()) {
    own_dir_.emplace("quilla-server-");
    config_dir = own_dir_->path();
  }
  config_dir_ = std::move(config_dir);
}

HeadlessServer::~HeadlessServer() {
  // Before the folder goes: the program may still write its settings there.
  if (Pid() > 0 && Quit() == -1) SignalAndWait(SIGKILL, std::chrono::seconds(5));
}

bool HeadlessServer::Start(const HeadlessOptions& options) {
  constexpr auto kStarted = "服务端启动成功";
  // At most three attempts are made, and only a port chosen here is retried; a given port that is
  // busy fails at once.
  for (int attempt = 1;; ++attempt) {
    if (!Launch(options) || !WaitForLineWhere(
                                [&](const std::string& line) {
                                  return line.find(kStarted) != std::string::npos ||
                                         line.find("服务端启动失败") != std::string::npos;
                                },
                                std::chrono::seconds(30))) {
      return false;
    }
    // This tells the two lines apart; the zero timeout adds no further wait.
    if (WaitForLine(kStarted, std::chrono::milliseconds(0))) return true;
    // Tests and other programs on this machine open loopback ports all the time: one may
    // have taken the free port between its choice and the server's start.
    if (!own_port_ || attempt == 3) return false;
    // The failed server is ended before the next attempt writes its settings and launches on the
    // new port.
    if (Quit() == -1) SignalAndWait(SIGKILL, std::chrono::seconds(5));
    port_ = FreeLoopbackPort();
  }
}

bool HeadlessServer::Launch(const HeadlessOptions& options) {
  if (options.services_from_library) {
    for (const auto& [key, address] : options.services) {
      if (!settings::WriteProfileString(sys_ini(), "Services", key, address)) return false;
    }
  } else if (!WriteServiceAddresses(sys_ini(), options.services)) {
    return false;
  }
  if (!WriteLoopbackLibrarySettings(sys_ini())) return false;
  std::vector<std::string> arguments = {"--headless",          "--start",      "--port",
                                        std::to_string(port_), "--config-dir", config_dir_.string(),
                                        "--audio-output",      "null"};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  return ServerProcess::Start(binary_, arguments);
}

int HeadlessServer::Quit(std::chrono::milliseconds timeout) {
  Type("quit");
  return Wait(timeout);
}

}  // namespace quilla::testing
