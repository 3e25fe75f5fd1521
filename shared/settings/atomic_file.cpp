/*
 * Replaces a file by writing an exclusively created temporary sibling, flushing it and renaming it
 * over the target, and later removes siblings whose writer process has ended. The temporary's name
 * carries the writer's pid and a per-process counter; WriterOf accepts exactly the names
 * AtomicWriteTempFile builds, so the two must change together.
 */
#include "settings/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>
#include <string>

namespace quilla::settings {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

constexpr std::string_view kTempMarker = ".tmp";

// Digits as std::to_string writes a number: no sign, no leading zero.
bool IsPlainNumber(std::string_view text) {
  // Only the digits std::to_string produces pass, e.g. "0" and "123" but not "0123" or "", so one
  // writer has exactly one spelling.
  return !text.empty() && (text == "0" || text.front() != '0') &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that wrote `name` when it is "<base>.tmp<pid>-<n>" exactly; 0 otherwise.
pid_t WriterOf(std::string_view name, std::string_view base) {
  // Example: base "a.ini" and name "a.ini.tmp4711-3" leave "4711-3" and give 4711; "a.ini.tmp4711"
  // (no dash) and "a.ini.tmp-3" (empty pid) give 0.
  if (name.substr(0, base.size()) != base) return 0;
  name.remove_prefix(base.size());
  if (name.substr(0, kTempMarker.size()) != kTempMarker) return 0;
  name.remove_prefix(kTempMarker.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid_text = name.substr(0, dash), n_text = name.substr(dash + 1);
  pid_t pid = 0;
  unsigned n = 0;
  if (!IsPlainNumber(pid_text) || !IsPlainNumber(n_text) ||
      std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid).ec != std::errc() ||
      std::from_chars(n_text.data(), n_text.data() + n_text.size(), n).ec != std::errc())
    return 0;
  return pid > 0 ? pid : 0;
}

// A process we may not signal runs all the same.
bool IsRunning(pid_t pid) {
  // Signal 0 only probes whether the process exists; EPERM means it exists under another user, so
  // its file stays. The own pid counts as running, so this process never removes a write it may
  // still be making.
  return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::filesystem::path AtomicWriteTempFile(const std::filesystem::path& file, pid_t pid,
                                          unsigned n) {
  std::filesystem::path temp = file;
  temp += std::string(kTempMarker) + std::to_string(pid) + "-" + std::to_string(n);
  return temp;
}

std::vector<std::filesystem::path> RemoveAbandonedTempFiles(
    const std::vector<std::filesystem::path>& files) {
  namespace fs = std::filesystem;
  std::map<fs::path, std::vector<std::string>> names_by_folder;
  for (const fs::path& file : files) {
    names_by_folder[file.parent_path()].push_back(file.filename().string());
  }
  std::vector<fs::path> removed;
  for (const auto& [folder, names] : names_by_folder) {
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      std::error_code type_error;
      if (!entry.is_regular_file(type_error) || entry.is_symlink(type_error)) continue;
      const std::string name = entry.path().filename().string();
      for (const std::string& base : names) {
        const pid_t writer = WriterOf(name, base);
        if (writer == 0 || IsRunning(writer)) continue;
        std::error_code remove_error;
        if (fs::remove(entry.path(), remove_error)) removed.push_back(entry.path());
        break;
      }
    }
  }
  return removed;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  // The atomic counter keeps concurrent calls in this process on distinct names; the pid keeps
  // processes apart.
  const std::filesystem::path temp = AtomicWriteTempFile(file, ::getpid(), counter++);

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat existing {};
  // Copies the target's permission bits so the rename keeps them; with no target the file keeps
  // 0666 less the umask.
  if (::stat(file.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
  // The fsync puts the bytes on disk before the rename makes the name point at them; close is
  // checked too, since it can report a late write error.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace quilla::settings
