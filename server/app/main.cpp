// quilla_server: the program on the computer with the speakers. ServerRuntime wires the
// engine to its real parts (transport, libmpv, the web services, the built-in library);
// this program adds a window or, with --headless, an operator console on standard input.

#include <QApplication>
#include <clocale>
#include <filesystem>
#include <memory>
#include <string>

#include "quilla/version.h"
#include "server/app/log_file.h"
#include "server/app/quit_signals.h"
#include "server/app/server_program.h"
#include "server/window/library_panel.h"
#include "server/window/main_window.h"

int main(int argc, char** argv) {
  using namespace quilla::server;
  int exit_code = 0;
  const auto options = ReadCommandLine(argc, argv, "quilla_server", quilla::kVersion, &exit_code);
  if (!options) return exit_code;
  if (options->headless) return RunHeadless(*options);
  // Before any thread starts, so that only the quit watcher receives them.
  BlockQuitSignals();

  ServerRuntime runtime(RuntimeSettingsFor(*options));
  StateWriteLog state_write_log;
  if (options->log_state_writes) runtime.AddObserver(&state_write_log);
  const std::filesystem::path sys_ini = runtime.settings().sys_ini;
  ServerEngine& engine = runtime.engine();
  EngineHost& host = runtime.host();
  LibraryHost& library = *runtime.library();
  std::unique_ptr<LogFileWriter> log_file;
  if (options->log_file) {
    log_file = std::make_unique<LogFileWriter>(*options->log_file);
    runtime.AddObserver(log_file.get());
  }

  QApplication app(argc, argv);
  // Qt adopts the user's locale; libmpv only starts with the "C" numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  MainWindow window(host, engine, sys_ini);
  window.AddLibraryPanel(new LibraryPanel(
      [&library] { return library.Status(); },
      [&library, &sys_ini](const std::string& folder) { library.ChooseFolder(folder, sys_ini); }));
  runtime.AddObserver(window.observer());
  // A signal closes the window as its own exit does: sys.ini and the state are saved. The
  // watch goes before the window does, so a late signal never reaches a window destroyed.
  const QuitWatch quit_watch = WatchQuitSignals([&window] {
    QMetaObject::invokeMethod(
        &window, [&window] { window.close(); }, Qt::QueuedConnection);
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
