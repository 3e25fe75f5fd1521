/*
 * Appends each engine log message to a file as one time-stamped record. The text is cut to a
 * console line, prefixed with the local time from the clock given at construction, stripped of CR,
 * and then written and flushed under a mutex so that appends from different threads do not mix
 * their bytes.
 */
#include "server/app/log_file.h"

#include <ctime>

#include "server/app/console.h"

namespace quilla::server {
namespace {

std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

LogFileWriter::LogFileWriter(const std::filesystem::path& file, Clock now)
    : file_(std::fopen(file.c_str(), "ab")), now_(now ? std::move(now) : SystemLocalTime) {}

LogFileWriter::~LogFileWriter() {
  if (file_) std::fclose(file_);
}

void LogFileWriter::OnLogAppended(const std::string& text) {
  const std::string line = ConsoleLogLine(text);
  // A file that failed to open turns every append into a no-op.
  if (line.empty() || !file_) return;
  const std::tm t = now_();
  char stamp[32];
  // With a four-digit year the stamp is 20 characters, trailing space included, well inside the
  // buffer.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &t);
  std::string record = stamp;
  // Inner line breaks of one append stay inside its record, as plain LF.
  for (char c : line) {
    if (c != '\r') record += c;
  }
  record += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(record.data(), 1, record.size(), file_);
  std::fflush(file_);
}

}  // namespace quilla::server
