// Reading a folder's songs leaves no trace the folder's watcher takes for a change: a scan
// that read files must not start another scan of the whole folder.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "library_folder.h"
#include "server/library/folder_scanner.h"
#include "server/library/folder_watcher.h"
#include "server/library/index_store.h"
#include "server/library/library_files.h"
#include "server/library/tag_reader.h"

namespace quilla::server::library {
namespace {

using testing::TestTags;

TEST(ReadingLeavesFilesTest, AScanAndTheCoverAndLyricsReadsAreNoChangeToTheWatcher) {
  LibraryFolder folder;
  const std::string tagged = folder.AddSong(
      "a/tagged.mp3",
      TestTags().Title("晴空").Artist("歌手").Lyrics("[00:01.00]第一句").Cover(testing::FakeJpeg("c")));
  const std::string named = folder.AddSong("b/Band - Rain.mp3");

  FolderWatcher watcher;
  ASSERT_TRUE(watcher.Watch(folder.root().string()));
  std::string note;
  const auto store = IndexStore::Open(folder.IndexFile(), &note);
  ASSERT_TRUE(store) << note;
  FolderScanner scanner(*store);
  const std::atomic<bool> cancel{false};
  const ScanReport report = scanner.Scan(folder.root().string(), cancel, [](bool) {});
  EXPECT_EQ(report.songs, 2u);
  const std::optional<OpenedFile> tagged_file = OpenedFile::Open(tagged);
  ASSERT_TRUE(tagged_file);
  EXPECT_TRUE(ReadEmbeddedCover(*tagged_file, tagged).has_value());
  EXPECT_TRUE(ReadEmbeddedLyrics(*tagged_file, tagged).has_value());
  const std::optional<OpenedFile> named_file = OpenedFile::Open(named);
  ASSERT_TRUE(named_file);
  EXPECT_EQ(ReadSong(*named_file, named).value_or(LibrarySong{}).artist, "Band");

  // inotify queues a close's event as the file is closed: anything there is here now.
  EXPECT_FALSE(watcher.ReadEvents()) << "reading the songs looked like writing them";

  // The watcher itself still sees a real change.
  folder.AddSong("a/new.mp3");
  EXPECT_TRUE(watcher.ReadEvents());
}

}  // namespace
}  // namespace quilla::server::library
