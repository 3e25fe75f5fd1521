#pragma once
// What both server programs share: the command line and what it leads to, and the run
// without a window (the console on standard input). quilla_server opens its window unless
// told --headless; quilla_server_headless never does and links no desktop library.

#include <cstdint>
#include <optional>
#include <string_view>

#include "server/app/server_options.h"
#include "server/core/engine_observer.h"
#include "server/runtime/server_runtime.h"

namespace quilla::server {

// The settings file and the state file beside it, in the configuration directory.
inline constexpr const char* kSysIniFileName = "sys.ini";
inline constexpr const char* kStateFileName = "server_state.txt";

// --log-state-writes: one line on standard output per write of the state file
// ("state-written N"), so that a test knows what is on disk before it kills the server.
class StateWriteLog final : public EngineObserver {
 public:
  void OnStateWritten(std::uint64_t serial, bool ok) override;
};

// Reads the command line of `program`. Answers --help and --version, and a bad argument
// with the usage on stderr; then returns nullopt with the exit code in `*exit_code`.
// Otherwise creates the configuration directory, removes from it the temporary files that
// a crash left in the middle of writing the server's files, and returns the options.
std::optional<ServerOptions> ReadCommandLine(int argc, char** argv, std::string_view program,
                                             std::string_view version, int* exit_code);

// The runtime's settings from the options and sys.ini (port, audio output, the library,
// the state file).
RuntimeSettings RuntimeSettingsFor(const ServerOptions& options);

// Runs the server without a window until "quit", SIGINT or SIGTERM, then saves the
// settings. Call on the main thread before any other thread has started. Returns the
// program's exit code.
int RunHeadless(const ServerOptions& options);

}  // namespace quilla::server
