/*
 * Runs a server binary as a child whose stdin, stdout and stderr are pipes. A reader thread splits
 * the output into lines stored under mutex_, and the Wait calls block on cv_ until a matching line
 * has arrived. Type writes commands to the child, Wait and SignalAndWait reap it by polling, and
 * EndRun closes the pipes and joins the reader.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "settings/ini_file.h"

namespace quilla::testing {

ServerProcess::~ServerProcess() {
  // The kill comes before EndRun, because the reader only stops once the child's output closes.
  if (pid_ > 0) SignalAndWait(SIGKILL, std::chrono::seconds(5));
  EndRun();
}

void ServerProcess::EndRun() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
  if (reader_.joinable()) reader_.join();
  if (stdout_fd_ >= 0) close(stdout_fd_);
  stdout_fd_ = -1;
}

bool ServerProcess::Start(const std::string& binary, const std::vector<std::string>& args) {
  if (pid_ > 0) return false;
  EndRun();  // of an earlier run, whose output ended with it
  {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return false;
  // In the child, stdout and stderr share one pipe, so both reach the same reader. The original
  // ends are closed so that end of file arrives when the child exits, and 127 is the exit code
  // when exec fails.
  if (pid_ == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(out_pipe[1], STDERR_FILENO);
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // Closing the parent's copy of the output's write end lets read return 0 once the child's side
  // is gone.
  close(in_pipe[0]);
  close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
  reader_ = std::thread([this] { ReadOutput(); });
  return true;
}

void ServerProcess::ReadOutput() {
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(stdout_fd_, buffer, sizeof buffer);
    // A final piece without a newline is never recorded.
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::lock_guard lock(mutex_);
      lines_.push_back(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      cv_.notify_all();
    }
  }
}

void ServerProcess::Type(const std::string& line) {
  const std::string text = line + "\n";
  // Nothing is written once input is closed, and a short or failed write is ignored.
  if (stdin_fd_ >= 0) (void)!write(stdin_fd_, text.data(), text.size());
}

void ServerProcess::CloseInput() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
}

bool ServerProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitForLines(text, 1, timeout);
}

bool ServerProcess::WaitForLines(const std::string& text, std::size_t count,
                                 std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Matches are counted over every line of the run, so a count of 2 needs two separate lines that
  // contain text.
  return cv_.wait_for(lock, timeout, [&] {
    std::size_t found = 0;
    for (const auto& l : lines_) {
      if (l.find(text) != std::string::npos && ++found >= count) return true;
    }
    return false;
  });
}

bool ServerProcess::WaitForLineWhere(const std::function<bool(const std::string&)>& matches,
                                     std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] {
    for (const auto& l : lines_) {
      if (matches(l)) return true;
    }
    return false;
  });
}

std::string ServerProcess::UserHandle(const std::string& name, std::chrono::milliseconds timeout) {
  const std::string column = "\t" + name + "\t";
  Type("users");
  // The handle is the text before the first tab of the first line containing the name between
  // tabs, which may come from an earlier listing.
  if (!WaitForLine(column, timeout)) return "";
  for (const auto& l : Lines()) {
    if (l.find(column) != std::string::npos) return l.substr(0, l.find('\t'));
  }
  return "";
}

std::vector<std::string> ServerProcess::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string ServerProcess::Transcript() const {
  std::string all;
  for (const auto& line : Lines()) all += line + "\n";
  return all;
}

int ServerProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  // Polls every 20 ms. It returns the exit code, or 128 plus the signal number (SIGKILL gives
  // 137), or -1 on a timeout with pid_ left set.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int ServerProcess::SignalAndWait(int signal, std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  const int code = Wait(timeout);
  // If the child is still alive, it is killed and reaped with a blocking wait, yet -1 is still
  // returned.
  if (code == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return code;
}

bool WriteLoopbackLibrarySettings(const std::filesystem::path& sys_ini) {
  return settings::WriteProfileString(sys_ini, "Library", "Port", "0") &&
         settings::WriteProfileString(sys_ini, "Library", "Host", "127.0.0.1");
}

bool WriteServiceAddresses(const std::filesystem::path& sys_ini,
                           const std::map<std::string, std::string>& services) {
  for (const char* key : {"Radio", "SpeechToken", "SpeechAudio"}) {
    const auto named = services.find(key);
    // Each of the three keys missing from services gets port 9 on loopback, and writing stops at
    // the first failure.
    const std::string address = named == services.end() ? "http://127.0.0.1:9" : named->second;
    if (!settings::WriteProfileString(sys_ini, "Services", key, address)) return false;
  }
  return true;
}

}  // namespace quilla::testing
