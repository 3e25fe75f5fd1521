/*
 * Reads the state file at start-up and writes it from a thread of its own. LoadStateFile parses
 * the whole file, and on any failure renames it aside. StateFileWriter keeps a single pending slot
 * that Submit overwrites and Run empties, while WriteNow writes on its caller's thread. Both paths
 * pass through WriteIfNewer, which under file_mutex_ drops any serial not above the last one
 * written.
 */
#include "server/core/state_file.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "settings/atomic_file.h"

namespace quilla::server {

LoadedState LoadStateFile(const std::filesystem::path& file) {
  LoadedState result;
  std::error_code ec;
  // An error while checking counts as no file: nothing is loaded and nothing is reported damaged.
  if (!std::filesystem::exists(file, ec)) return result;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (in && !in.bad()) result.state = ParseServerState(text.str());
  if (result.state) return result;
  result.damaged = true;
  std::filesystem::path aside = file;
  aside += ".damaged";
  // If the rename fails, moved_aside stays empty but the file is still reported damaged.
  std::filesystem::rename(file, aside, ec);
  if (!ec) result.moved_aside = aside;
  return result;
}

StateFileWriter::StateFileWriter(std::filesystem::path file, Written written)
    : file_(std::move(file)),
      written_(std::move(written)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

StateFileWriter::~StateFileWriter() {
  thread_.request_stop();
  thread_.join();
}

void StateFileWriter::Submit(std::uint64_t serial, std::string text) {
  {
    std::lock_guard lock(pending_mutex_);
    // Replaces any text still waiting, so a superseded text is never written.
    pending_.emplace(serial, std::move(text));
  }
  wake_.notify_one();
}

bool StateFileWriter::WriteNow(std::uint64_t serial, const std::string& text) {
  return WriteIfNewer(serial, text);
}

bool StateFileWriter::WriteIfNewer(std::uint64_t serial, const std::string& text) {
  bool ok = true;
  {
    std::lock_guard lock(file_mutex_);
    // Reports success without calling written_.
    if (serial <= last_written_) return true;  // a newer text is on disk already
    ok = settings::WriteFileAtomically(file_, text);
    if (ok) last_written_ = serial;
  }
  if (written_) written_(serial, ok);
  return ok;
}

void StateFileWriter::Run(std::stop_token stop) {
  for (;;) {
    std::optional<std::pair<std::uint64_t, std::string>> next;
    {
      std::unique_lock lock(pending_mutex_);
      // After a stop request the wait still returns true while a text is pending, so that text is
      // written before the loop ends.
      wake_.wait(lock, stop, [this] { return pending_.has_value(); });
      if (!pending_) return;  // stopped with nothing left to write
      next = std::move(pending_);
      pending_.reset();
    }
    WriteIfNewer(next->first, next->second);
  }
}

}  // namespace quilla::server
