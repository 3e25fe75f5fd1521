// quilla_server: the program on the computer with the speakers. ServerRuntime wires the
// engine to its real parts (transport, libmpv, the web services, the built-in library);
// this program adds a window or, with --headless, an operator console on standard input.

#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/lan_address.h"
#include "quilla/version.h"
#include "server/app/console.h"
#include "server/app/quit_signals.h"
#include "server/runtime/engine_host.h"
#include "server/app/library_console.h"
#include "server/runtime/library_host.h"
#include "server/runtime/server_runtime.h"
#include "server/core/server_engine.h"
#include "server/app/server_options.h"
#include "server/window/library_panel.h"
#include "server/window/main_window.h"

namespace {

using namespace quilla::server;

std::filesystem::path ProgramDir(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path();
}

// Serialises console output: log lines come from the engine thread, answers too, but the
// start-up messages come from the main thread.
class ConsoleOut {
 public:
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
    cv_.wait(lock, [this] { return quit_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool quit_ = false;
};

inline constexpr const char* kStateFileName = "server_state.txt";

// --log-state-writes: one line on standard output per write of the state file, so that a
// test knows what is on disk before it kills the server.
class StateWriteLog final : public EngineObserver {
 public:
  void OnStateWritten(std::uint64_t serial, bool ok) override {
    std::printf("%s %llu\n", ok ? "state-written" : "state-write-failed",
                static_cast<unsigned long long>(serial));
    std::fflush(stdout);
  }
};

int RunHeadless(ServerRuntime& runtime, const ServerOptions& options,
                const std::filesystem::path& sys_ini, ConsoleOut& out) {
  EngineHost& host = runtime.host();
  ServerEngine& engine = runtime.engine();
  LibraryHost& library = *runtime.library();
  QuitSignal quit;
  WatchQuitSignals([&quit] { quit.Request(); });

  if (options.start) host.Post([&engine] { engine.StartServer(); });

  // The console reader. End of input ends only the reading, not the server.
  std::thread([&host, &engine, &library, &quit, &out] {
    std::string line;
    while (std::getline(std::cin, line)) {
      host.Post([&engine, &library, &quit, &out, line] {
        auto print = [&out](const std::string& text) { out.Print(text); };
        if (ExecuteLibraryCommand(library, line, print)) return;
        if (ExecuteConsoleCommand(engine, line, print) == ConsoleResult::kQuit) quit.Request();
      });
    }
  }).detach();

  quit.Wait();
  host.PostAndWait([&engine, &sys_ini] { engine.Exit(sys_ini); });
  runtime.Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseServerOptions(args, ProgramDir(argv[0]), &error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s\n", error.c_str(), kServerUsage);
    return 2;
  }
  if (options->help) {
    std::printf("%s\n\n%s", kServerUsage, kServerOptionHelp);
    return 0;
  }
  if (options->version) {
    std::printf("quilla_server %s\n", quilla::kVersion);
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(options->config_dir, ec);
  const std::filesystem::path sys_ini = options->config_dir / "sys.ini";
  const int port = ResolvePort(*options, sys_ini);
  const std::string audio_output = ResolveAudioOutput(*options, sys_ini);
  // Before any thread starts, so that only the quit watcher receives them.
  BlockQuitSignals();

  RuntimeSettings settings;
  settings.port = port;
  settings.sys_ini = sys_ini;
  settings.lan_ip = quilla::protocol::LocalLanAddress();
  settings.audio_output = audio_output;
  settings.library = LoadLibrarySettings(sys_ini, options->library);
  settings.library_index = options->config_dir / "library.db";
  settings.state_file = options->config_dir / kStateFileName;
  ServerRuntime runtime(std::move(settings));
  StateWriteLog state_write_log;
  if (options->log_state_writes) runtime.AddObserver(&state_write_log);
  ServerEngine& engine = runtime.engine();
  EngineHost& host = runtime.host();
  LibraryHost& library = *runtime.library();

  if (options->headless) {
    ConsoleOut out;
    ConsoleLogPrinter log_printer([&out](const std::string& line) { out.Print(line); });
    runtime.AddObserver(&log_printer);
    runtime.Start();
    host.PostAndWait([] {});  // the creation steps have run: the console starts after them
    return RunHeadless(runtime, *options, sys_ini, out);
  }

  QApplication app(argc, argv);
  // Qt adopts the user's locale; libmpv only starts with the "C" numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  MainWindow window(host, engine, sys_ini);
  window.AddLibraryPanel(new LibraryPanel(
      [&library] { return library.Status(); },
      [&library, &sys_ini](const std::string& folder) { library.ChooseFolder(folder, sys_ini); }));
  runtime.AddObserver(window.observer());
  // A signal closes the window as its own exit does: sys.ini and the state are saved.
  WatchQuitSignals([&window] {
    QMetaObject::invokeMethod(&window, [&window] { window.close(); }, Qt::QueuedConnection);
  });
  // The window shows its designed state until the engine's first notifications come; it
  // never waits for the engine (with --start, the radio list arrives later as an event).
  runtime.Start();
  if (options->start) host.Post([&engine] { engine.StartServer(); });
  window.show();
  const int code = app.exec();
  runtime.Shutdown();
  return code;
}
