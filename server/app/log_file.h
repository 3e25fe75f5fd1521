#pragma once
// --log FILE: every log line of the engine (the library's included) appended to a file,
// each with the local time it was written.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "server/core/engine_observer.h"

namespace quilla::server {

class LogFileWriter final : public EngineObserver {
 public:
  using Clock = std::function<std::tm()>;
  // Opens `file` for appending (created when missing); `now` gives the local time
  // (default: the system clock). ok() is false when the file could not be opened.
  explicit LogFileWriter(const std::filesystem::path& file, Clock now = {});
  ~LogFileWriter() override;
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  // Engine thread. One line per append ("YYYY-MM-DD HH:MM:SS text"), written through at
  // once so that nothing is lost when the program is killed; empty appends are skipped.
  void OnLogAppended(const std::string& text) override;

 private:
  std::FILE* file_ = nullptr;
  Clock now_;
  std::mutex mutex_;
};

}  // namespace quilla::server
