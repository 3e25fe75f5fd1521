#pragma once
// What the library opens, and where it may read. A song is served only while its file is
// still the one indexed: the same device, inode, size and modification time, as fstat
// tells of the descriptor actually opened, so a file swapped for a link (or for anything
// else) after the scan is never served. Songs, lyrics and pictures are read only inside
// the music folder (links resolved), unless links to places outside it were allowed.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/library/song.h"

namespace quilla::server::library {

// Which file a path led to, and as it was then.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;      // bytes
  std::int64_t mtime_ns = 0;  // modification time, ns since the epoch

  bool operator==(const FileIdentity&) const = default;
};

// The identity the song's file had when it was indexed.
FileIdentity IdentityOf(const LibrarySong& song);
// The identity of the file `info` (from stat or fstat) describes.
FileIdentity IdentityOf(const struct stat& info);

// A regular file open for reading, closed when it goes. Move-only.
class OpenedFile {
 public:
  // Opens `path` (following links) without ever blocking on a FIFO or a device; nullopt
  // when it is missing, unreadable or not a regular file. Thread-safe; touches the disk.
  static std::optional<OpenedFile> Open(const std::string& path);

  ~OpenedFile();
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;

  int fd() const { return fd_; }
  const FileIdentity& identity() const { return identity_; }
  // Where the opened file lies, every link resolved; "" when the system cannot tell.
  std::string RealPath() const;
  // The whole file; nullopt when it holds more than `max_bytes` or cannot be read. A
  // file that shrinks while it is read gives what it still had.
  std::optional<std::string> ReadAll(std::size_t max_bytes) const;

 private:
  OpenedFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}

  int fd_ = -1;
  FileIdentity identity_;
};

// Where the library may read: inside the music folder, or anywhere when links to outside
// places are followed. Cheap to copy.
class FolderRule {
 public:
  // The rule for `folder` as the file system has it now (its own links resolved). A
  // folder that is not there has no inside.
  static FolderRule Of(const std::string& folder, bool follow_outside_links);

  // True when `real_path` (links resolved) is the folder or lies below it.
  bool Inside(std::string_view real_path) const;
  // True when a file at `real_path` may be read: inside, or links outward are followed.
  bool Admits(std::string_view real_path) const {
    return follow_outside_links_ || Inside(real_path);
  }
  bool follow_outside_links() const { return follow_outside_links_; }

 private:
  std::string real_folder_;  // "" when the folder is not there
  bool follow_outside_links_ = false;
};

// The files of one library, for the threads that serve it. Thread-safe.
class LibraryFiles {
 public:
  // `changed` is called, on the thread that found it, with the path of an indexed song
  // whose file is no longer the one indexed (so the scanner can look at it again).
  LibraryFiles(std::string folder, bool follow_outside_links,
               std::function<void(const std::string& path)> changed = {});

  // Serve another music folder from now on.
  void SetFolder(std::string folder);
  FolderRule Rule() const;

  // The song's file while it is the one indexed and lies where the rule admits; nullopt,
  // and `changed` called, otherwise.
  std::optional<OpenedFile> OpenIndexedFile(const LibrarySong& song) const;
  // A lyrics file or a picture beside a song: its bytes when it is a regular file of at
  // most `max_bytes` that lies where the rule admits (a link is followed only so far).
  std::optional<std::string> ReadFileBeside(const std::string& path, std::size_t max_bytes) const;

 private:
  mutable std::mutex mutex_;
  std::string folder_;  // guarded by mutex_
  const bool follow_outside_links_;
  const std::function<void(const std::string&)> changed_;
};

}  // namespace quilla::server::library
