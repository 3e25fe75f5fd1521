#pragma once
// The state file on disk: read at start (a damaged file is moved aside, never fatal) and
// written by a thread of its own, so that the engine never waits on the disk.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "server/core/server_state.h"

namespace quilla::server {

struct LoadedState {
  std::optional<ServerState> state;   // nullopt: no file, or a damaged one
  std::filesystem::path moved_aside;  // where a damaged file went; empty otherwise
  bool damaged = false;
};

// Reads `file`. A missing file gives nothing; one that cannot be read or parsed is renamed
// to "<file>.damaged" (replacing an older one) and reported as damaged. Blocks on file I/O.
LoadedState LoadStateFile(const std::filesystem::path& file);

// Writes the newest of the texts handed to it, atomically, on its own thread. A text
// superseded before its turn is never written.
class StateFileWriter {
 public:
  // `written` is called on the writer's thread (or in Flush's caller) after each write,
  // with the serial of the text written and whether the write succeeded.
  using Written = std::function<void(std::uint64_t serial, bool ok)>;
  StateFileWriter(std::filesystem::path file, Written written);
  ~StateFileWriter();  // writes what is still pending, then stops the thread
  StateFileWriter(const StateFileWriter&) = delete;
  StateFileWriter& operator=(const StateFileWriter&) = delete;

  // Any thread; never blocks on the disk. Serials must grow.
  void Submit(std::uint64_t serial, std::string text);
  // Any thread; blocks. Writes `text` now, ahead of anything pending with a lower serial.
  bool WriteNow(std::uint64_t serial, const std::string& text);

 private:
  void Run(std::stop_token stop);
  bool WriteIfNewer(std::uint64_t serial, const std::string& text);

  const std::filesystem::path file_;
  const Written written_;
  std::mutex pending_mutex_;
  std::condition_variable_any wake_;
  std::optional<std::pair<std::uint64_t, std::string>> pending_;
  std::mutex file_mutex_;  // held for a whole write
  std::uint64_t last_written_ = 0;
  std::jthread thread_;
};

}  // namespace quilla::server
