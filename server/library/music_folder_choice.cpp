/*
 * Picks the music folder the library serves, and words the log line and window note about it. The
 * desktop music folder comes from HOME and the user-dirs.dirs file under XDG_CONFIG_HOME or
 * ~/.config. FolderHoldsAudio walks a folder, up to a bounded number of entries, looking for one
 * visible audio file. ChooseMusicFolder takes the configured folder, else the desktop one when it
 * holds audio, else the demo folder, else the desktop one anyway.
 */
#include "server/library/music_folder_choice.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "server/library/demo_library.h"
#include "server/library/file_names.h"

namespace quilla::server::library {
namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  // An unset variable reads as an empty string, which the callers treat as absent.
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_MUSIC_DIR in a user-dirs.dirs file: `XDG_MUSIC_DIR="$HOME/Music"`.
// nullopt when the file or the line is missing.
std::optional<std::string> MusicDirEntry(const fs::path& file) {
  // A file that cannot be opened yields no lines and so gives nullopt.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    // 14 is the length of "XDG_MUSIC_DIR="; the key may be indented, and the first matching line
    // wins.
    if (start == std::string::npos || line.compare(start, 14, "XDG_MUSIC_DIR=") != 0) continue;
    std::string value = line.substr(start + 14);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    // Trailing CR and spaces are trimmed before the quotes are stripped, so a value of
    // "$HOME/Music" in quotes followed by " \r" still gives $HOME/Music.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::string DesktopMusicFolder() {
  // Trailing slashes are trimmed but a lone "/" is kept: HOME "/home/u/" becomes "/home/u".
  std::string home = Environment("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty()) return "";
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  const std::optional<std::string> entry = MusicDirEntry(fs::path(config) / "user-dirs.dirs");
  // Without the file or the line, the answer is home + "/Music", whether or not it exists.
  if (!entry) return home + "/Music";
  std::string folder = *entry;
  // "$HOME/Music" with home "/home/u" becomes "/home/u/Music".
  if (folder.rfind("$HOME", 0) == 0) folder = home + folder.substr(5);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // An empty or relative entry, or one naming the home folder itself, gives no desktop music
  // folder.
  if (folder.empty() || folder.front() != '/' || folder == home) return "";
  return folder;
}

bool FolderHoldsAudio(const std::string& folder, std::size_t max_entries) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return false;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  std::size_t seen = 0;
  // An error from the iterator ends the walk, and the answer is then false.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Directories count towards max_entries too, so a large tree with no audio near its top can
    // give false.
    if (++seen > max_entries) return false;
    const fs::path& path = it->path();
    const bool hidden = path.filename().string().starts_with(".");
    // An entry that cannot be looked at is passed over; the walk goes on.
    std::error_code entry_error;
    if (it->is_directory(entry_error)) {
      // Hidden folders and symlinked folders are counted but not descended into.
      if (hidden || it->is_symlink(entry_error)) it.disable_recursion_pending();
      continue;
    }
    // Hidden files are skipped, and a name that looks like audio must also be a regular file.
    if (!hidden && IsAudioFileName(path.string()) && it->is_regular_file(entry_error)) return true;
  }
  return false;
}

MusicFolderChoice ChooseMusicFolder(const std::string& configured, const std::string& desktop_music,
                                    const std::string& demo) {
  if (!configured.empty()) return {configured, MusicFolderSource::kConfigured};
  if (FolderHoldsAudio(desktop_music)) return {desktop_music, MusicFolderSource::kDesktopMusic};
  std::error_code error;
  if (!demo.empty() && fs::is_directory(demo, error)) return {demo, MusicFolderSource::kDemo};
  // With no audio on the desktop and no demo folder, the desktop folder is still returned, even
  // when it is empty.
  return {desktop_music, MusicFolderSource::kDesktopMusic};
}

MusicFolderChoice ChooseMusicFolder(const std::string& configured) {
  // Checked here too, so the desktop and demo folders are not looked up when a folder is
  // configured.
  if (!configured.empty()) return {configured, MusicFolderSource::kConfigured};
  return ChooseMusicFolder(configured, DesktopMusicFolder(), DemoLibraryFolder());
}

std::string MusicFolderLogLine(const MusicFolderChoice& choice) {
  const std::string how_to_choose =
      "请在设置里选择音乐文件夹，或在 sys.ini 的 [Library] 设置 Folder=文件夹，或用 --library "
      "文件夹 启动服务端";
  switch (choice.source) {
    case MusicFolderSource::kConfigured:
      return "曲库：音乐文件夹 " + choice.folder + "（要换一个文件夹，" + how_to_choose + "）";
    case MusicFolderSource::kDesktopMusic:
      return "曲库：桌面的音乐文件夹 " + choice.folder + "（要换一个文件夹，" + how_to_choose + "）";
    case MusicFolderSource::kDemo:
      return "曲库：没有设置音乐文件夹，桌面的音乐文件夹里也没有歌曲，现在播放的是演示曲库（" +
             choice.folder + "）。要播放自己的音乐，" + how_to_choose;
  }
  // Reached only for a source value outside the three cases.
  return "";
}

std::string MusicFolderWindowNote(const MusicFolderChoice& choice) {
  // Only the demo library gets a note; every other source gives an empty string.
  return choice.source == MusicFolderSource::kDemo ? "这是演示曲库：请选择你自己的音乐文件夹" : "";
}

}  // namespace quilla::server::library
