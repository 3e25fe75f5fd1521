/*
 * Opens library files and checks them against the index and the music folder. OpenedFile::Open
 * takes a descriptor and its fstat identity, and IdentityOf builds the same kind of identity from
 * an index row, so OpenIndexedFile can compare the two. FolderRule resolves the folder with
 * realpath and tests a file's path as read back from its descriptor. LibraryFiles copies the
 * folder under its mutex and builds a fresh rule for each open, so a SetFolder takes effect for
 * the next file.
 */
#include "server/library/library_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace quilla::server::library {

FileIdentity IdentityOf(const LibrarySong& song) {
  return {song.device, song.inode, song.size, song.mtime_ns};
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<OpenedFile> OpenedFile::Open(const std::string& path) {
  // O_NONBLOCK: a FIFO named like a song must not hang the thread in open().
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // A directory, FIFO or device is closed here and gives nullopt.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return OpenedFile(fd, IdentityOf(info));
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

std::string OpenedFile::RealPath() const {
  // The descriptor's own link names the file that was opened, whatever the path led
  // through, and whatever happened to the path since.
  const std::string link = "/proc/self/fd/" + std::to_string(fd_);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  // A result that fills the whole buffer may have been cut short, so it gives "" just like a
  // failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
  return std::string(target, static_cast<std::size_t>(length));
}

std::optional<std::string> OpenedFile::ReadAll(std::size_t max_bytes) const {
  // The size is the one fstat gave at open, so a file that has grown since is read only up to that
  // size.
  if (identity_.size < 0 || static_cast<std::uint64_t>(identity_.size) > max_bytes)
    return std::nullopt;
  std::string bytes(static_cast<std::size_t>(identity_.size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 at end of file ends the loop, and so does any error other than EINTR; the
    // bytes read so far are kept.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

FolderRule FolderRule::Of(const std::string& folder, bool follow_outside_links) {
  FolderRule rule;
  rule.follow_outside_links_ = follow_outside_links;
  if (!folder.empty()) {
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
      rule.real_folder_ = real;
      std::free(real);
    }
  }
  return rule;
}

bool FolderRule::Inside(std::string_view real_path) const {
  // A folder that did not resolve (empty real_folder_) has nothing inside it.
  if (real_folder_.empty() || real_path.substr(0, real_folder_.size()) != real_folder_)
    return false;
  // "/music" holds "/music" and "/music/a", not "/music2"; "/" holds everything.
  return real_path.size() == real_folder_.size() || real_folder_.back() == '/' ||
         real_path[real_folder_.size()] == '/';
}

LibraryFiles::LibraryFiles(std::string folder, bool follow_outside_links,
                           std::function<void(const std::string& path)> changed)
    : folder_(std::move(folder)),
      follow_outside_links_(follow_outside_links),
      changed_(std::move(changed)) {}

void LibraryFiles::SetFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

FolderRule LibraryFiles::Rule() const {
  std::string folder;
  {
    std::lock_guard lock(mutex_);
    folder = folder_;
  }
  return FolderRule::Of(folder, follow_outside_links_);
}

std::optional<OpenedFile> LibraryFiles::OpenIndexedFile(const LibrarySong& song) const {
  std::optional<OpenedFile> file = OpenedFile::Open(song.path);
  // Any failure, whether the file is missing, swapped or outside the folder, is reported to
  // changed_ with the indexed path.
  if (file && file->identity() == IdentityOf(song) && Rule().Admits(file->RealPath())) return file;
  if (changed_) changed_(song.path);
  return std::nullopt;
}

std::optional<std::string> LibraryFiles::ReadFileBeside(const std::string& path,
                                                        std::size_t max_bytes) const {
  const std::optional<OpenedFile> file = OpenedFile::Open(path);
  if (!file || !Rule().Admits(file->RealPath())) return std::nullopt;
  return file->ReadAll(max_bytes);
}

}  // namespace quilla::server::library
