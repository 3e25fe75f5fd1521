#pragma once
// A music folder for the library's tests: real audio files with tags, lyrics and
// pictures beside them, links, and a place outside the folder, in temporary folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/test_audio.h"

namespace quilla::server::library {

class LibraryFolder {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }
  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }
  std::string IndexFile() const { return (index_dir_.path() / "library.db").string(); }

  // Another folder, outside the music folder: what links may lead to.
  std::string OutsidePath(const std::string& relative) const {
    return (outside_.path() / relative).string();
  }

  // A tone of `seconds` at `relative` (folders created), tagged when tags are given.
  std::string AddSong(const std::string& relative, const testing::TestTags& tags = {},
                      double seconds = 0.5) const {
    return WriteSong(Path(relative), tags, seconds);
  }
  std::string AddOutsideSong(const std::string& relative,
                             const testing::TestTags& tags = {}) const {
    return WriteSong(OutsidePath(relative), tags, 0.5);
  }

  void AddFile(const std::string& relative, const std::string& bytes) const {
    WriteFile(Path(relative), bytes);
  }
  void AddOutsideFile(const std::string& relative, const std::string& bytes) const {
    WriteFile(OutsidePath(relative), bytes);
  }

  // A symbolic link at `relative` in the music folder to `target` (any path).
  void AddLink(const std::string& relative, const std::string& target) const {
    const std::filesystem::path link = Path(relative);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
  }

 private:
  static std::string WriteSong(const std::string& path, const testing::TestTags& tags,
                               double seconds) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string error;
    EXPECT_TRUE(testing::WriteToneFile(path, seconds, &error)) << error;
    if (!tags.title.empty() || !tags.artist.empty() || tags.lyrics || tags.cover_bytes) {
      EXPECT_TRUE(testing::WriteTags(path, tags)) << path;
    }
    return path;
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing::WriteBytes(path, bytes);
  }

  testing::TempDir dir_{"quilla-music-"};
  testing::TempDir index_dir_{"quilla-index-"};
  testing::TempDir outside_{"quilla-outside-"};
};

}  // namespace quilla::server::library
