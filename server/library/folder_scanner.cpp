#include "server/library/folder_scanner.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <unordered_set>
#include <utility>

#include "server/library/file_names.h"
#include "server/library/tag_reader.h"

namespace quilla::server::library {
namespace {

namespace fs = std::filesystem;

// How often a scan that reads files shows its progress and writes the index.
constexpr auto kProgressPeriod = std::chrono::milliseconds(700);

bool Hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name.front() == '.';
}

// Where `path` leads, every link resolved; "" when it leads nowhere.
std::string RealPathOf(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string result(real);
  std::free(real);
  return result;
}

}  // namespace

void SkippedFiles::Add(std::string name) {
  if (names.size() < kMaxNamed) names.push_back(std::move(name));
  ++count;
}

FolderScanner::FolderScanner(IndexStore& store, bool follow_outside_links)
    : store_(store), follow_outside_links_(follow_outside_links) {
  for (LibrarySong& song : store_.LoadAll()) {
    std::string path = song.path;
    songs_.emplace(std::move(path), std::move(song));
  }
}

std::vector<LibrarySong> FolderScanner::Songs() const {
  std::vector<LibrarySong> songs;
  songs.reserve(songs_.size());
  for (const auto& [path, song] : songs_) songs.push_back(song);
  return songs;
}

FolderScanner::Verdict FolderScanner::Take(const std::string& path, const FolderRule& rule) {
  // Everything below is decided on the descriptor opened here, so what is checked is
  // what is read, whatever the path points at a moment later.
  const std::optional<OpenedFile> file = OpenedFile::Open(path);
  if (!file) return Verdict::kGone;
  if (!rule.Admits(file->RealPath())) return Verdict::kOutside;
  const FileIdentity& identity = file->identity();
  if (const auto known = songs_.find(path);
      known != songs_.end() && IdentityOf(known->second) == identity)
    return Verdict::kUnchanged;
  if (const auto refused = no_songs_.find(path);
      refused != no_songs_.end() && refused->second == identity)
    return Verdict::kUnreadable;
  std::optional<LibrarySong> song =
      identity.size > 0 ? ReadSong(*file, path) : std::optional<LibrarySong>();
  if (!song) {
    no_songs_[path] = identity;
    return Verdict::kUnreadable;
  }
  no_songs_.erase(path);
  song->id = store_.Save(*song);
  if (song->id == 0) return Verdict::kNotSaved;
  songs_[path] = std::move(*song);
  return Verdict::kRead;
}

std::optional<FolderScanner::Verdict> FolderScanner::AsBefore(const std::string& path) const {
  const auto known = songs_.find(path);
  const auto refused = known == songs_.end() ? no_songs_.find(path) : no_songs_.end();
  if (known == songs_.end() && refused == no_songs_.end()) return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const FileIdentity identity = IdentityOf(info);
  if (known != songs_.end() && IdentityOf(known->second) == identity) return Verdict::kUnchanged;
  if (refused != no_songs_.end() && refused->second == identity) return Verdict::kUnreadable;
  return std::nullopt;
}

void FolderScanner::Forget(const std::string& path) {
  const auto song = songs_.find(path);
  if (song == songs_.end()) return;
  store_.Remove(song->second.id);
  songs_.erase(song);
}

ScanReport FolderScanner::Scan(const std::string& folder, const std::atomic<bool>& cancel,
                               const std::function<void(bool done)>& progress) {
  const auto started = std::chrono::steady_clock::now();
  ScanReport report;
  report.folder = folder;
  struct stat root {};
  if (folder.empty() || ::stat(folder.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
    report.folder_missing = true;
    report.songs = songs_.size();
    return report;
  }
  const FolderRule rule = FolderRule::Of(folder, follow_outside_links_);
  const auto relative = [&folder](const fs::path& path) {
    return path.lexically_relative(folder).string();
  };

  // Folders by device and inode: one reached twice (a loop of links) is walked once.
  std::set<std::pair<dev_t, ino_t>> walked{{root.st_dev, root.st_ino}};
  std::vector<fs::path> pending{fs::path(folder)};
  std::unordered_set<std::string> seen, refused;
  bool changed = false, incomplete = false;
  auto last_progress = std::chrono::steady_clock::now();
  store_.Begin();
  while (!pending.empty() && !report.cancelled) {
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator entries(dir, fs::directory_options::skip_permission_denied, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      if (cancel.load()) {
        report.cancelled = true;
        break;
      }
      const fs::directory_entry& entry = *entries;
      // Hidden files and folders (".Trash", ".cache") are left out.
      if (Hidden(entry.path())) continue;
      const std::string path = entry.path().string();
      // The entry's type comes with the listing; only links and folders need a stat.
      std::error_code type_error;
      const bool link = entry.is_symlink(type_error);
      struct stat target {};
      if (link || entry.is_directory(type_error)) {
        if (::stat(path.c_str(), &target) != 0) continue;  // a link to nothing
      } else if (!entry.is_regular_file(type_error)) {
        continue;  // a FIFO, a socket, a device
      } else {
        target.st_mode = S_IFREG;
      }
      if (S_ISDIR(target.st_mode)) {
        if (link) {
          // A folder inside is walked where it lies; its link would only repeat it.
          if (rule.Inside(RealPathOf(path))) continue;
          if (!rule.follow_outside_links()) {
            report.outside_links.Add(relative(entry.path()));
            continue;
          }
        }
        if (walked.insert({target.st_dev, target.st_ino}).second) pending.push_back(entry.path());
        continue;
      }
      if (!S_ISREG(target.st_mode)) continue;
      if (!IsAudioFileName(path)) {
        // Lyrics and pictures are read when a song asks for them, and only where the rule
        // admits; the scan names the links of theirs that lead outside.
        if (link && IsLyricsOrPictureFileName(path) && !rule.Admits(RealPathOf(path)))
          report.outside_links.Add(relative(entry.path()));
        continue;
      }
      // A restart finds most files as they were: a stat tells, without opening them.
      const std::optional<Verdict> as_before = link ? std::nullopt : AsBefore(path);
      switch (as_before ? *as_before : Take(path, rule)) {
        case Verdict::kRead:
          ++report.read;
          changed = true;
          seen.insert(path);
          break;
        case Verdict::kUnchanged:
          ++report.unchanged;
          seen.insert(path);
          break;
        case Verdict::kNotSaved:
          seen.insert(path);
          break;
        case Verdict::kUnreadable:
          report.unreadable.Add(relative(entry.path()));
          refused.insert(path);
          break;
        case Verdict::kOutside:
          report.outside_links.Add(relative(entry.path()));
          break;
        case Verdict::kGone:
          break;
      }
      if (changed && std::chrono::steady_clock::now() - last_progress >= kProgressPeriod) {
        store_.Commit();
        store_.Begin();
        progress(false);
        last_progress = std::chrono::steady_clock::now();
      }
    }
    if (error) incomplete = true;
  }
  // A walk that broke off part-way has not seen everything: remove nothing then.
  if (!report.cancelled && !incomplete) {
    for (auto it = songs_.begin(); it != songs_.end();) {
      if (seen.count(it->first)) {
        ++it;
        continue;
      }
      store_.Remove(it->second.id);
      it = songs_.erase(it);
      ++report.removed;
      changed = true;
    }
    std::erase_if(no_songs_, [&refused](const auto& entry) { return !refused.count(entry.first); });
  }
  store_.Commit();
  if (changed) progress(true);
  report.songs = songs_.size();
  report.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  return report;
}

bool FolderScanner::Recheck(const std::string& folder, const std::vector<std::string>& paths) {
  const FolderRule rule = FolderRule::Of(folder, follow_outside_links_);
  bool changed = false;
  store_.Begin();
  for (const std::string& path : paths) {
    if (!songs_.count(path)) continue;
    switch (Take(path, rule)) {
      case Verdict::kRead:
        changed = true;
        break;
      case Verdict::kUnchanged:
      case Verdict::kNotSaved:
        break;
      case Verdict::kUnreadable:
      case Verdict::kOutside:
      case Verdict::kGone:
        Forget(path);
        changed = true;
        break;
    }
  }
  store_.Commit();
  return changed;
}

}  // namespace quilla::server::library
