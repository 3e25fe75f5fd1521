#pragma once
// Walking the music folder and bringing the index up to date: new and changed files
// (device, inode, size or modification time) are read with TagLib, unchanged ones are
// taken from the index, files that went away or stopped being songs are removed.
//
// Only songs are indexed: a file whose audio TagLib cannot read (a text file named .mp3,
// an empty one) is passed over, and named in the scan's report. A link is followed only
// when what it points at lies inside the music folder, unless links to outside places
// are followed too; a link to a folder inside the folder is never followed (its songs are
// indexed once, where they lie), and a folder met twice (a loop) is walked once.
//
// Not thread-safe: the library's scanner thread owns it (and the store).

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/library/index_store.h"
#include "server/library/library_files.h"
#include "server/library/song.h"

namespace quilla::server::library {

// Files a scan passed over, for one summary line of each kind: how many, and the first
// few names (relative to the music folder, as the file system spells them).
struct SkippedFiles {
  static constexpr std::size_t kMaxNamed = 10;
  std::size_t count = 0;
  std::vector<std::string> names;

  void Add(std::string name);
};

struct ScanReport {
  std::string folder;
  std::size_t songs = 0;        // indexed after the scan
  std::size_t read = 0;         // files whose tags were read (new or changed)
  std::size_t unchanged = 0;    // files taken from the index as they were
  std::size_t removed = 0;      // songs whose files went away
  SkippedFiles unreadable;      // named like songs, but no audio TagLib can read
  SkippedFiles outside_links;   // links to songs, lyrics, pictures or folders outside
  bool folder_missing = false;  // the folder is not there: the index was left alone
  bool cancelled = false;       // stopped part-way; nothing was removed
  std::chrono::milliseconds took{0};
};

class FolderScanner {
 public:
  // Takes the songs the store holds as the starting point.
  explicit FolderScanner(IndexStore& store, bool follow_outside_links = false);

  // The indexed songs (any order).
  std::vector<LibrarySong> Songs() const;
  std::size_t size() const { return songs_.size(); }

  // Scans `folder` recursively (hidden files and folders are skipped, links as above).
  // `progress(false)` is called now and then while files are being read, with the index
  // already holding them, and `progress(true)` once at the end when anything changed;
  // the scan stops early when `cancel` becomes true.
  ScanReport Scan(const std::string& folder, const std::atomic<bool>& cancel,
                  const std::function<void(bool done)>& progress);

  // Looks again at indexed files that changed since they were indexed (found so when
  // they were to be served): each is read again, or leaves the index when it is gone, no
  // song or no longer where `folder`'s rule admits. True when the index changed.
  bool Recheck(const std::string& folder, const std::vector<std::string>& paths);

 private:
  enum class Verdict {
    kRead,        // a new or changed song, now in the index
    kUnchanged,   // in the index as it is
    kNotSaved,    // a song the index file could not take: left as it was
    kUnreadable,  // no audio TagLib can read
    kOutside,     // lies where the rule does not admit
    kGone,        // missing, unreadable or not a regular file
  };
  // Decides on the file at `path`, reading it when it is new or changed. A file indexed
  // before and refused now is left in the index for the caller to remove.
  Verdict Take(const std::string& path, const FolderRule& rule);
  // kUnchanged or kUnreadable when the file at `path` is, as stat tells, the one the
  // scanner decided on before; nullopt when it must be looked at. Only for files the
  // walk found inside, not through a link: those lie where they were admitted.
  std::optional<Verdict> AsBefore(const std::string& path) const;
  void Forget(const std::string& path);

  IndexStore& store_;
  const bool follow_outside_links_;
  std::unordered_map<std::string, LibrarySong> songs_;  // by path
  // Files found to be no songs, as they were then: not read again until they change.
  std::unordered_map<std::string, FileIdentity> no_songs_;  // by path
};

}  // namespace quilla::server::library
