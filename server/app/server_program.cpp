/*
 * Holds the start-up that both server programs share, plus the run without a window.
 * ReadCommandLine parses the arguments, answers help, version or a bad argument itself, and
 * prepares the configuration directory. RuntimeSettingsFor turns the options into runtime
 * settings. RunHeadless builds a ServerRuntime and attaches the console and file log observers. A
 * detached thread reads console lines and posts each one to the engine thread, while the main
 * thread blocks until a quit command or signal, saves through engine.Exit and shuts the runtime
 * down.
 */
#include "server/app/server_program.h"

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/lan_address.h"
#include "server/app/console.h"
#include "server/app/library_console.h"
#include "server/app/log_file.h"
#include "server/app/quit_signals.h"
#include "settings/atomic_file.h"
#include "settings/config_dir.h"

namespace quilla::server {
namespace {

// kServerUsage names the window program; the other program prints its own name.
std::string UsageOf(std::string_view program) {
  // Only the first occurrence is replaced, so for quilla_server_headless the usage line names that
  // program.
  std::string usage = kServerUsage;
  const std::string_view window_program = "quilla_server";
  const auto at = usage.find(window_program);
  if (at != std::string::npos) usage.replace(at, window_program.size(), program);
  return usage;
}

// Serialises console output: log lines come from the engine thread, answers too, but the
// start-up messages come from the main thread.
class ConsoleOut {
 public:
  // The line and its newline are written and flushed under one lock, so a log line and a command
  // answer never share an output line.
  void Print(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// Waits for "quit", SIGINT or SIGTERM (see quit_signals.h).
class QuitSignal {
 public:
  void Request() {
    std::lock_guard lock(mutex_);
    quit_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    // The predicate makes a Request that came before Wait return at once, and it ignores spurious
    // wakeups.
    cv_.wait(lock, [this] { return quit_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool quit_ = false;
};

}  // namespace

void StateWriteLog::OnStateWritten(std::uint64_t serial, bool ok) {
  std::printf("%s %llu\n", ok ? "state-written" : "state-write-failed",
              static_cast<unsigned long long>(serial));
  std::fflush(stdout);
}

std::optional<ServerOptions> ReadCommandLine(int argc, char** argv, std::string_view program,
                                             std::string_view version, int* exit_code) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  // argv[0] locates the executable's directory, which gives the default configuration directory.
  auto options = ParseServerOptions(args, settings::ProgramDir(argv[0]), &error);
  *exit_code = 0;
  if (!options) {
    std::fprintf(stderr, "%s\n%s\n", error.c_str(), UsageOf(program).c_str());
    *exit_code = 2;
    return std::nullopt;
  }
  if (options->help) {
    std::printf("%s\n\n%s", UsageOf(program).c_str(), kServerOptionHelp);
    return std::nullopt;
  }
  if (options->version) {
    std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                static_cast<int>(version.size()), version.data());
    return std::nullopt;
  }
  // A failure to create the directory is ignored here.
  std::error_code ec;
  std::filesystem::create_directories(options->config_dir, ec);
  settings::RemoveAbandonedTempFiles(
      {options->config_dir / kSysIniFileName, options->config_dir / kStateFileName});
  return options;
}

RuntimeSettings RuntimeSettingsFor(const ServerOptions& options) {
  RuntimeSettings settings;
  settings.sys_ini = options.config_dir / kSysIniFileName;
  settings.port = ResolvePort(options, settings.sys_ini);
  settings.audio_output = ResolveAudioOutput(options, settings.sys_ini);
  settings.lan_ip = protocol::LocalLanAddress();
  settings.library = LoadLibrarySettings(settings.sys_ini, options.library);
  settings.library_index = options.config_dir / "library.db";
  settings.state_file = options.config_dir / kStateFileName;
  return settings;
}

int RunHeadless(const ServerOptions& options) {
  // Before any thread starts, so that only the quit watcher receives them.
  BlockQuitSignals();

  ServerRuntime runtime(RuntimeSettingsFor(options));
  StateWriteLog state_write_log;
  if (options.log_state_writes) runtime.AddObserver(&state_write_log);
  const std::filesystem::path sys_ini = runtime.settings().sys_ini;
  EngineHost& host = runtime.host();
  ServerEngine& engine = runtime.engine();
  LibraryHost& library = *runtime.library();

  ConsoleOut out;
  ConsoleLogPrinter log_printer([&out](const std::string& line) { out.Print(line); });
  runtime.AddObserver(&log_printer);
  std::unique_ptr<LogFileWriter> log_file;
  if (options.log_file) {
    log_file = std::make_unique<LogFileWriter>(*options.log_file);
    // An unopened log file is reported but does not stop the server. The writer stays attached and
    // drops every line.
    if (!log_file->ok()) out.Print("无法写入日志文件：" + options.log_file->string());
    runtime.AddObserver(log_file.get());
  }
  runtime.Start();
  // The main thread blocks until the engine thread reaches this empty task, which is queued behind
  // the steps Start posted.
  host.PostAndWait([] {});  // the creation steps have run: the console starts after them

  // Shared with the threads below, which are never joined.
  auto quit = std::make_shared<QuitSignal>();
  const QuitWatch quit_watch = WatchQuitSignals([quit] { quit->Request(); });

  if (options.start) host.Post([&engine] { engine.StartServer(); });

  // The console reader. End of input ends only the reading, not the server.
  std::thread([&host, &engine, &library, quit, &out] {
    std::string line;
    // Each line is captured by value in the posted task, because the reader overwrites its buffer
    // with the next line.
    while (std::getline(std::cin, line)) {
      host.Post([&engine, &library, quit, &out, line] {
        auto print = [&out](const std::string& text) { out.Print(text); };
        // Library commands are tried first, and only lines they decline reach the engine's
        // console.
        if (ExecuteLibraryCommand(library, line, print)) return;
        if (ExecuteConsoleCommand(engine, line, print) == ConsoleResult::kQuit) quit->Request();
      });
    }
  }).detach();

  quit->Wait();
  // Exit runs on the engine thread while the main thread waits, so sys.ini is saved before
  // Shutdown stops that thread.
  host.PostAndWait([&engine, &sys_ini] { engine.Exit(sys_ini); });
  runtime.Shutdown();
  // The code is 0 whether a command or a signal ended the run.
  return 0;
}

}  // namespace quilla::server
