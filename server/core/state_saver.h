#pragma once
// When the state file is written: at once after a change when the last write is at least
// kMinInterval old, else once that much time has passed (however many changes came in
// between), and at exit. A crash thus loses at most kMinInterval of changes.
//
// Engine thread only, apart from what the writer does on its own thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/core/deferrer.h"
#include "server/core/state_file.h"

namespace quilla::server {

class StateSaver {
 public:
  static constexpr std::chrono::milliseconds kMinInterval{2000};
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // What is written: the state as it is now.
  using Snapshot = std::function<std::string()>;
  // Engine thread: a write has finished (posted through the deferrer).
  using Written = std::function<void(std::uint64_t serial, bool ok)>;

  StateSaver(Deferrer& engine, Clock now) : engine_(engine), now_(std::move(now)) {}

  // Before the first change. Without a file nothing is ever written.
  void UseFile(std::filesystem::path file, Snapshot snapshot, Written written);
  bool enabled() const { return writer_ != nullptr; }

  // Something that is saved has changed.
  void Changed();
  // Exit: writes the state now and waits for the disk; false when the write failed (true
  // without a file).
  bool SaveNow();

 private:
  void WriteLatest();

  Deferrer& engine_;
  Clock now_;
  Snapshot snapshot_;
  std::unique_ptr<StateFileWriter> writer_;
  std::optional<std::chrono::steady_clock::time_point> last_write_;
  bool scheduled_ = false;
  std::uint64_t serial_ = 0;
  // Shared with the deferred writes, so that one that fires after the saver has gone
  // does nothing.
  std::shared_ptr<StateSaver*> self_ = std::make_shared<StateSaver*>(this);
};

}  // namespace quilla::server
