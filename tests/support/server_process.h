#pragma once
// The real quilla_server started as a child process in headless mode: the test types
// console commands into its standard input and reads its standard output line by line.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/free_port.h"

namespace quilla::testing {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `binary` with `args`. Returns false when the process could not be started, or
  // while an earlier one still runs. A new run starts with no lines.
  bool Start(const std::string& binary, const std::vector<std::string>& args);
  // Types one console line.
  void Type(const std::string& line);
  // Waits until a line of standard output contains `text`; true when it came in time.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds timeout);
  // Waits until at least `count` lines contain `text` (for a line the server prints again,
  // such as a second "服务端启动成功").
  bool WaitForLines(const std::string& text, std::size_t count, std::chrono::milliseconds timeout);
  // Waits until a line for which `matches` holds has come; true when it came in time.
  bool WaitForLineWhere(const std::function<bool(const std::string& line)>& matches,
                        std::chrono::milliseconds timeout);
  std::vector<std::string> Lines() const;
  // Every line so far, each ended by "\n" (for a failing assertion's message).
  std::string Transcript() const;
  // The handle of the online user `name`, from the console's "users" answer; empty when
  // no such user is listed within `timeout`.
  std::string UserHandle(const std::string& name,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Closes standard input (end of input).
  void CloseInput();
  // Sends `signal` and waits for the exit; returns the exit code, or -1 on a timeout
  // (the process is then killed).
  int SignalAndWait(int signal, std::chrono::milliseconds timeout);
  // Waits for the process to end by itself; the exit code, or -1 on a timeout.
  int Wait(std::chrono::milliseconds timeout);
  // The process id while it runs (-1 otherwise), for looking at it from outside.
  int Pid() const { return pid_; }

 private:
  void ReadOutput();
  // Closes what the last run left open, once it has ended.
  void EndRun();

  int pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// The server's built-in library on a free port of its own (tests run side by side),
// handing out 127.0.0.1 addresses only: "Library"/"Port"=0 and "Host"=127.0.0.1 in
// `sys_ini`. False when the file could not be written.
bool WriteLoopbackLibrarySettings(const std::filesystem::path& sys_ini);

// Every outside service the server knows ("Services" keys "Radio", "SpeechToken",
// "SpeechAudio" of `sys_ini`) at the address `services` gives it, the others at a closed
// loopback port, so that nothing leaves this machine. False when the file could not be
// written.
bool WriteServiceAddresses(const std::filesystem::path& sys_ini,
                           const std::map<std::string, std::string>& services = {});

}  // namespace quilla::testing
