#pragma once
// The real quilla_server as the end-to-end tests run it: headless and started, on a free
// loopback port, with a settings folder of its own, no sound device (the "null" output),
// its built-in library on a port of its own handing out 127.0.0.1 addresses, and every
// outside service at a closed loopback port unless the test names another. The test types
// console lines into it and reads its output (ServerProcess); at the end it is told to
// quit, and killed when it does not.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace quilla::testing {

struct HeadlessOptions {
  // "Services" keys of sys.ini ("Radio", "SpeechToken", "SpeechAudio") and the addresses
  // they take; the others point at a closed port.
  std::map<std::string, std::string> services{};
  // Leaves the keys not named in `services` unwritten, so that they default to the
  // built-in library.
  bool services_from_library = false;
  // Further command-line arguments ("--library", FOLDER, "--log", FILE, ...).
  std::vector<std::string> arguments{};
};

class HeadlessServer : public ServerProcess {
 public:
  // `binary`: quilla_server or quilla_server_headless. `config_dir`: the settings folder
  // (empty: a fresh temporary one, removed at the end); `port`: 0 for a free one, and
  // another when some other program takes it before the server does (read port() after
  // Start). A restarted server is a second HeadlessServer on the first one's folder and
  // port.
  explicit HeadlessServer(std::string binary, std::filesystem::path config_dir = {}, int port = 0);
  ~HeadlessServer();

  // Writes the settings and starts the program; true once it serves (its
  // "服务端启动成功" has come; a busy machine may take long, 30 s at the most).
  bool Start(const HeadlessOptions& options = {});
  // As Start, without waiting for it to serve (for a start that is meant to fail).
  bool Launch(const HeadlessOptions& options = {});
  // Types "quit" and waits for the exit; the exit code, or -1 when it did not end in time.
  int Quit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  int port() const { return port_; }
  const std::filesystem::path& config_dir() const { return config_dir_; }
  std::filesystem::path sys_ini() const { return config_dir_ / "sys.ini"; }

 private:
  std::string binary_;
  std::optional<TempDir> own_dir_;
  std::filesystem::path config_dir_;
  const bool own_port_;
  int port_;
};

}  // namespace quilla::testing
