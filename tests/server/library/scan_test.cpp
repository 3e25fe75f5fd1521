// Indexing a music folder: tags of every format, names, covers, lyrics, what rescans and
// restarts read again, and what is no song or lies outside the folder.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include "library_folder.h"
#include "server/library/cover_source.h"
#include "server/library/default_cover.h"
#include "server/library/folder_scanner.h"
#include "server/library/index_store.h"
#include "server/library/library_files.h"
#include "server/library/lyrics_source.h"

namespace quilla::server::library {
namespace {

using testing::TestTags;

// One scanner over the folder and its index file, as the library's scanner thread has,
// and the files as the library's routes open them.
struct Indexer {
  // Members start in declaration order: note exists before Open writes its message into it, and
  // store is opened before the scanner takes *store. The scanner and the files get the same
  // follow_outside_links, so indexing and serving draw the folder's border in the same place.
  explicit Indexer(const LibraryFolder& folder, bool follow_outside_links = false)
      : folder(folder),
        store(IndexStore::Open(folder.IndexFile(), &note)),
        scanner(*store, follow_outside_links),
        files(folder.root().string(), follow_outside_links) {}

  // A fresh, uncancelled flag for each call, and a progress callback that ignores its argument.
  ScanReport Scan() {
    const std::atomic<bool> cancel{false};
    return scanner.Scan(folder.root().string(), cancel, [](bool) {});
  }
  // Songs by file name.
  std::map<std::string, LibrarySong> Songs() const {
    // Keyed by file name alone, so a song in another subfolder with the same file name would
    // replace an earlier one; the tests that use this map give every song a distinct file name.
    std::map<std::string, LibrarySong> out;
    for (auto& song : scanner.Songs()) out[std::filesystem::path(song.path).filename()] = song;
    return out;
  }

  std::optional<std::string> Lyrics(const LibrarySong& song) const {
    return FindLyrics(song, files);
  }
  CoverPicture Cover(const LibrarySong& song) const {
    // When FindCover gives nothing, a placeholder picture built from the words "the file changed"
    // stands in. Expectations on its bytes or type then fail with a readable value instead of
    // reading an empty optional.
    return FindCover(song, files).value_or(CoverPicture{"the file changed", ""});
  }

  // Held by reference: an Indexer must not outlive the LibraryFolder it was built over.
  const LibraryFolder& folder;
  std::string note;
  std::unique_ptr<IndexStore> store;
  FolderScanner scanner;
  LibraryFiles files;
};

TEST(ScanTest, EveryFormatIsIndexedWithItsTagsCoverAndLyrics) {
  LibraryFolder folder;
  const char* extensions[] = {"mp3", "flac", "ogg", "opus", "m4a", "wav"};
  // Each const char* is copied into a std::string, so "song." + ext and "标题 " + ext concatenate.
  for (const std::string ext : extensions) {
    // Every title and lyric carries its extension, so a format whose tags were read from the wrong
    // file shows up as a mismatch.
    folder.AddSong("song." + ext, TestTags()
                                      .Title("标题 " + ext)
                                      .Artist("歌手")
                                      .Album("专辑")
                                      .Genre("Pop")
                                      .Lyrics("[00:01.00]第一行 " + ext)
                                      .Cover(testing::FakeJpeg(ext)));
  }
  Indexer indexer(folder);
  const ScanReport report = indexer.Scan();
  // On a first scan every song is read: all six.
  EXPECT_EQ(report.read, 6u);
  const auto songs = indexer.Songs();
  ASSERT_EQ(songs.size(), 6u);
  for (const std::string ext : extensions) {
    SCOPED_TRACE(ext);
    const LibrarySong& song = songs.at("song." + ext);
    EXPECT_EQ(song.title, "标题 " + ext);
    EXPECT_EQ(song.artist, "歌手");
    EXPECT_EQ(song.album, "专辑");
    EXPECT_EQ(song.genre, "Pop");
    // A window rather than one exact value, since the six formats report length with their own
    // rounding.
    EXPECT_GT(song.duration_ms, 350);
    EXPECT_LT(song.duration_ms, 800);
    EXPECT_TRUE(song.embedded_cover);
    EXPECT_TRUE(song.embedded_lyrics);
    const CoverPicture cover = indexer.Cover(song);
    // The picture's bytes come back per extension, proving each format's picture frame is found,
    // not one shared cover.
    EXPECT_EQ(cover.bytes, testing::FakeJpeg(ext));
    EXPECT_EQ(cover.content_type, "image/jpeg");
    EXPECT_EQ(indexer.Lyrics(song).value_or(""), "[00:01.00]第一行 " + ext);
  }
}

TEST(ScanTest, NamesFillInMissingTags) {
  LibraryFolder folder;
  // "Artist - Title" splits at " - ": artist 周杰伦, title 晴天.
  folder.AddSong("周杰伦 - 晴天.wav");
  // A leading track number "01. " is dropped from the title; with no " - ", the artist stays
  // empty.
  folder.AddSong("albums/01. 稻香.mp3");
  // A title tag wins over the file name.
  folder.AddSong("only title tag.flac", TestTags().Title("夜曲"));
  // Title from the tag, artist from the part of the name before " - ".
  folder.AddSong("林俊杰 - 江南.ogg", TestTags().Title("江南"));
  folder.AddSong(std::string("\xC7\xE7\xBF\xD5", 4) + ".wav");  // 晴空 spelled in GBK
  Indexer indexer(folder);
  indexer.Scan();
  const auto songs = indexer.Songs();
  ASSERT_EQ(songs.size(), 5u);
  EXPECT_EQ(songs.at("周杰伦 - 晴天.wav").artist, "周杰伦");
  EXPECT_EQ(songs.at("周杰伦 - 晴天.wav").title, "晴天");
  EXPECT_EQ(songs.at("01. 稻香.mp3").title, "稻香");
  EXPECT_EQ(songs.at("01. 稻香.mp3").artist, "");
  EXPECT_EQ(songs.at("only title tag.flac").title, "夜曲");
  EXPECT_EQ(songs.at("林俊杰 - 江南.ogg").artist, "林俊杰");
  // The name's bytes are not UTF-8; both title and file_stem come back as UTF-8 text.
  const LibrarySong& gbk_named = songs.at(std::string("\xC7\xE7\xBF\xD5", 4) + ".wav");
  EXPECT_EQ(gbk_named.title, "晴空");
  EXPECT_EQ(gbk_named.file_stem, "晴空");
  // An untagged file has neither flag set.
  EXPECT_FALSE(gbk_named.embedded_cover);
  EXPECT_FALSE(gbk_named.embedded_lyrics);
}

TEST(ScanTest, GbkBytesInLegacyId3FieldsAreReadAsChinese) {
  LibraryFolder folder;
  const std::string path = folder.AddSong("legacy.mp3");
  {
    // What old Chinese taggers wrote: GBK bytes in frames that claim to be Latin-1.
    TagLib::MPEG::File file(path.c_str());
    // The bytes go in as Latin-1 so TagLib stores them unchanged, as the old taggers did.
    const TagLib::String title(std::string("\xC7\xE7\xCC\xEC"), TagLib::String::Latin1);  // 晴天
    // addFrame hands ownership of the frame to the tag, which deletes it.
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::Latin1);
    frame->setText(title);
    file.ID3v2Tag(true)->addFrame(frame);
    // The artist goes into ID3v1 instead, so both tag versions' text is decoded.
    file.ID3v1Tag(true)->setArtist(TagLib::String(std::string("\xD6\xDC\xBD\xDC\xC2\xD7"),
                                                  TagLib::String::Latin1));  // 周杰伦
    // The block closes the file once it is saved, before the scan reads it.
    ASSERT_TRUE(file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v3));
  }
  Indexer indexer(folder);
  indexer.Scan();
  const LibrarySong song = indexer.Songs().at("legacy.mp3");
  EXPECT_EQ(song.title, "晴天");
  EXPECT_EQ(song.artist, "周杰伦");
}

TEST(ScanTest, CoversComeFromTheFileThenBesideItThenTheDefault) {
  LibraryFolder folder;
  // Embedded beats the cover.jpg beside it.
  folder.AddSong("embedded/a.mp3", TestTags().Title("a").Cover(testing::FakeJpeg("inside")));
  folder.AddFile("embedded/cover.jpg", testing::FakeJpeg("beside"));
  folder.AddSong("beside/b.mp3", TestTags().Title("b"));
  // A capitalised Folder.jpg is still found beside the song.
  folder.AddFile("beside/Folder.jpg", testing::FakeJpeg("folder"));
  folder.AddSong("own/c.flac", TestTags().Title("c"));
  // A picture named after the song's own stem beats the folder's cover.jpg, and its type comes
  // from the PNG signature at its start.
  folder.AddFile("own/c.png", std::string("\x89PNG\r\n\x1A\n", 8) + "own picture");
  folder.AddFile("own/cover.jpg", testing::FakeJpeg("less specific"));
  folder.AddSong("none/d.wav", TestTags().Title("d"));
  // A cover.jpg that is no picture is passed over, leaving the built-in default PNG.
  folder.AddFile("none/cover.jpg", "not a picture at all");
  Indexer indexer(folder);
  indexer.Scan();
  const auto songs = indexer.Songs();
  EXPECT_EQ(indexer.Cover(songs.at("a.mp3")).bytes, testing::FakeJpeg("inside"));
  EXPECT_EQ(indexer.Cover(songs.at("b.mp3")).bytes, testing::FakeJpeg("folder"));
  const CoverPicture own = indexer.Cover(songs.at("c.flac"));
  EXPECT_EQ(own.content_type, "image/png");
  EXPECT_NE(own.bytes.find("own picture"), std::string::npos);
  const CoverPicture fallback = indexer.Cover(songs.at("d.wav"));
  EXPECT_EQ(fallback.bytes, std::string(DefaultCoverPng()));
  EXPECT_EQ(fallback.content_type, "image/png");
  // The default picture is itself recognised as PNG by its bytes.
  EXPECT_EQ(PictureContentType(DefaultCoverPng()), "image/png");
}

TEST(ScanTest, LyricsFromLrcFilesInTheirEncodingOrEmbedded) {
  LibraryFolder folder;
  folder.AddSong("utf8.mp3", TestTags().Title("u"));
  // LF line endings come back as CRLF, the trailing one included.
  folder.AddFile("utf8.lrc", "[00:01.00]晴天\n[00:02.00]第二行\n");
  folder.AddSong("gbk.mp3", TestTags().Title("g"));
  folder.AddFile("gbk.lrc", "[00:01.00]\xC7\xE7\xCC\xEC\r\n");  // 晴天 in GBK
  folder.AddSong("utf16.mp3", TestTags().Title("w"));
  // An upper-case .LRC is still found; the file is UTF-16 with a byte order mark. Text that ends
  // without a newline gains none.
  folder.AddFile("utf16.LRC", std::string("\xFF\xFE[\0"
                                          "0\0]\0"
                                          "\x74\x66\x29\x59",
                                          12));  // [0]晴天
  folder.AddSong("embedded.m4a", TestTags().Title("e").Lyrics("[00:03.00]embedded words"));
  // When both exist, the .lrc beside the song wins over the embedded lyrics.
  folder.AddSong("both.mp3", TestTags().Title("b").Lyrics("[00:03.00]embedded words"));
  folder.AddFile("both.lrc", "[00:01.00]file wins");
  folder.AddSong("none.mp3", TestTags().Title("n"));
  // Only .lrc files are taken as lyrics; a .txt beside the song is not.
  folder.AddFile("none.txt", "not lyrics");
  folder.AddSong("blank.mp3", TestTags().Title("blank"));
  // A file holding only whitespace and line breaks counts as no lyrics.
  folder.AddFile("blank.lrc", " \r\n ");
  Indexer indexer(folder);
  indexer.Scan();
  const auto songs = indexer.Songs();
  EXPECT_EQ(indexer.Lyrics(songs.at("utf8.mp3")), "[00:01.00]晴天\r\n[00:02.00]第二行\r\n");
  EXPECT_EQ(indexer.Lyrics(songs.at("gbk.mp3")), "[00:01.00]晴天\r\n");
  EXPECT_EQ(indexer.Lyrics(songs.at("utf16.mp3")), "[0]晴天");
  EXPECT_EQ(indexer.Lyrics(songs.at("embedded.m4a")), "[00:03.00]embedded words");
  EXPECT_EQ(indexer.Lyrics(songs.at("both.mp3")), "[00:01.00]file wins");
  EXPECT_EQ(indexer.Lyrics(songs.at("none.mp3")), std::nullopt);
  EXPECT_EQ(indexer.Lyrics(songs.at("blank.mp3")), std::nullopt);
}

TEST(ScanTest, RescansAndRestartsReadOnlyWhatChangedAndKeepIds) {
  LibraryFolder folder;
  folder.AddSong("a.mp3", TestTags().Title("a"));
  const std::string b = folder.AddSong("b.mp3", TestTags().Title("b"));
  const std::string c = folder.AddSong("c.mp3", TestTags().Title("c"));
  std::map<std::string, SongId> ids;
  {
    Indexer indexer(folder);
    // The first scan reads all three files.
    EXPECT_EQ(indexer.Scan().read, 3u);
    for (const auto& [name, song] : indexer.Songs()) ids[name] = song.id;

    // New tags change the file, so the rescan reads b again and keeps its id.
    ASSERT_TRUE(testing::WriteTags(b, TestTags().Title("b changed")));
    std::filesystem::remove(c);
    folder.AddSong("sub/d.mp3", TestTags().Title("d"));
    const ScanReport rescan = indexer.Scan();
    EXPECT_EQ(rescan.read, 2u);  // b and d
    EXPECT_EQ(rescan.unchanged, 1u);
    // c is gone from the folder, so it leaves the index.
    EXPECT_EQ(rescan.removed, 1u);
    const auto songs = indexer.Songs();
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs.at("a.mp3").id, ids["a.mp3"]);
    EXPECT_EQ(songs.at("b.mp3").id, ids["b.mp3"]);
    EXPECT_EQ(songs.at("b.mp3").title, "b changed");
    // A new file never gets the id of a removed one.
    EXPECT_GT(songs.at("d.mp3").id, ids["c.mp3"]);
    ids["d.mp3"] = songs.at("d.mp3").id;
  }
  {
    // A restart over the same folder and index reads nothing again.
    Indexer indexer(folder);
    EXPECT_EQ(indexer.Songs().size(), 3u);  // known before any scan
    const ScanReport restart = indexer.Scan();
    // Nothing changed while the server was down: all three count as unchanged and none is read.
    EXPECT_EQ(restart.read, 0u);
    EXPECT_EQ(restart.unchanged, 3u);
    for (const auto& [name, song] : indexer.Songs()) EXPECT_EQ(song.id, ids[name]) << name;
    EXPECT_EQ(indexer.Songs().at("b.mp3").title, "b changed");
  }
  {
    // Touching one file while the server is down: the next start reads that one only.
    const auto a = folder.Path("a.mp3");
    // Only the modification time moves, 5 s forward, with the bytes untouched. That alone is
    // enough for the next start to read the file again.
    std::filesystem::last_write_time(a,
                                     std::filesystem::last_write_time(a) + std::chrono::seconds(5));
    Indexer indexer(folder);
    const ScanReport restart = indexer.Scan();
    EXPECT_EQ(restart.read, 1u);
    // Reading it again keeps the id it had.
    EXPECT_EQ(indexer.Songs().at("a.mp3").id, ids["a.mp3"]);
  }
}

// What a careless or hostile folder holds besides songs: text named like a song, empty
// files, a FIFO, hidden files, links leading outside (to a text, to a song, to a folder,
// to lyrics), links inside (to a song, to a folder, up to the folder itself), a link
// loop outside and a link to nothing.
void FillHostileFolder(const LibraryFolder& folder) {
  folder.AddSong("song.mp3", TestTags().Title("song"));
  // Untagged short songs in every format; they are still indexed, and each has a duration above
  // zero.
  for (const std::string ext : {"mp3", "flac", "ogg", "opus", "m4a", "wav"})
    folder.AddSong("short/short." + ext, {}, 0.3);
  folder.AddSong("album/track.flac");
  folder.AddSong("lyrics.mp3", TestTags().Title("lyrics"));
  // AAC under an MP3's name, as downloads often are: a song all the same.
  std::filesystem::rename(folder.AddSong("aac.m4a"), folder.Path("aac in disguise.mp3"));
  // Text under a song's name: reported as unreadable, never indexed.
  folder.AddFile("secret.mp3", "user=root password=hunter2\n");
  // An empty file is unreadable too.
  folder.AddFile("empty.mp3", "");
  // A .txt is not named at all, neither indexed nor unreadable.
  folder.AddFile("notes.txt", "text");
  // Hidden folders and hidden files are passed over without a mention.
  folder.AddSong(".Trash/deleted.wav");
  folder.AddSong(".hidden.mp3");
  // A FIFO named .mp3 is in no list. Opening a FIFO for reading blocks until a writer appears, so
  // the scan must pass it by without reading it.
  ASSERT_EQ(::mkfifo(folder.Path("fifo.mp3").c_str(), 0600), 0);

  folder.AddOutsideFile("passwd", "root:x:0:0:root:/root:/bin/bash\n");
  // A link to an outside text: an outside link when links stay inside; when they are followed it
  // is opened and found unreadable.
  folder.AddLink("passwd.mp3", folder.OutsidePath("passwd"));
  folder.AddOutsideSong("elsewhere.mp3", TestTags().Title("elsewhere"));
  // Indexed under the link's own name only when outside links are followed.
  folder.AddLink("outside song.mp3", folder.OutsidePath("elsewhere.mp3"));
  folder.AddOutsideSong("outside dir/deep.ogg");
  // A loop inside the outside folder; following "more music" still yields deep.ogg once and does
  // not go round the loop.
  std::filesystem::create_symlink(folder.OutsidePath("outside dir"),
                                  folder.OutsidePath("outside dir/loop"));
  folder.AddLink("more music", folder.OutsidePath("outside dir"));
  folder.AddOutsideFile("words.lrc", "[00:01.00]not for listeners\n");
  // A lyrics file reached through an outside link: read for lyrics.mp3 only when outside links are
  // followed.
  folder.AddLink("lyrics.lrc", folder.OutsidePath("words.lrc"));
  // A link to nothing appears in no list.
  folder.AddLink("dangling.mp3", folder.OutsidePath("missing.mp3"));

  // A link to a song inside is indexed under its own name, beside the song it leads to.
  folder.AddLink("inside link.mp3", folder.Path("song.mp3"));
  // Links to folders inside, and up to the folder itself, add nothing: album/track.flac is indexed
  // once.
  folder.AddLink("album again", "album");
  folder.AddLink("album/up", "..");
}

std::set<std::string> RelativePaths(const LibraryFolder& folder,
                                    const std::vector<LibrarySong>& songs) {
  std::set<std::string> paths;
  for (const LibrarySong& song : songs)
    paths.insert(std::filesystem::path(song.path).lexically_relative(folder.root()).string());
  return paths;
}

std::set<std::string> Named(const SkippedFiles& skipped) {
  // The count must agree with the names listed; in a set, any repeated names would collapse into
  // one.
  EXPECT_EQ(skipped.count, skipped.names.size());
  return {skipped.names.begin(), skipped.names.end()};
}

TEST(ScanTest, OnlySongsAreIndexedAndLinksOnlyWhereTheyStayInside) {
  const std::set<std::string> songs_inside = {
      "song.mp3",         "short/short.mp3", "short/short.flac",   "short/short.ogg",
      "short/short.opus", "short/short.m4a", "short/short.wav",    "album/track.flac",
      "lyrics.mp3",       "inside link.mp3", "aac in disguise.mp3"};
  struct Case {
    bool follow_outside_links;
    std::set<std::string> songs_also;
    std::set<std::string> unreadable;
    std::set<std::string> outside_links;
    std::optional<std::string> linked_lyrics;
  };
  // The same hostile folder twice: first with links kept inside, then with outside links followed.
  for (const Case& c : std::vector<Case>{
           {false,
            {},
            {"secret.mp3", "empty.mp3"},
            {"passwd.mp3", "outside song.mp3", "more music", "lyrics.lrc"},
            std::nullopt},
           {true,
            {"outside song.mp3", "more music/deep.ogg"},
            {"secret.mp3", "empty.mp3", "passwd.mp3"},
            {},
            "[00:01.00]not for listeners\r\n"},
       }) {
    SCOPED_TRACE(c.follow_outside_links ? "following outside links" : "links inside only");
    LibraryFolder folder;
    FillHostileFolder(folder);
    Indexer indexer(folder, c.follow_outside_links);
    const ScanReport report = indexer.Scan();
    std::set<std::string> expected = songs_inside;
    expected.insert(c.songs_also.begin(), c.songs_also.end());
    EXPECT_EQ(RelativePaths(folder, indexer.scanner.Songs()), expected);
    // The report counts exactly the songs indexed.
    EXPECT_EQ(report.songs, expected.size());
    EXPECT_EQ(Named(report.unreadable), c.unreadable);
    EXPECT_EQ(Named(report.outside_links), c.outside_links);
    for (const LibrarySong& song : indexer.scanner.Songs()) {
      EXPECT_GT(song.duration_ms, 0) << song.path;
      // Everything indexed opens as the file it was.
      EXPECT_TRUE(indexer.files.OpenIndexedFile(song)) << song.path;
    }
    // The lyrics linked from outside are read only when outside links are followed.
    EXPECT_EQ(indexer.Lyrics(indexer.Songs().at("lyrics.mp3")), c.linked_lyrics);

    // A rescan reads nothing again, and still names what it passed over.
    const ScanReport rescan = indexer.Scan();
    // Nothing is read again, yet the unreadable files are still named.
    EXPECT_EQ(rescan.read, 0u);
    EXPECT_EQ(Named(rescan.unreadable), c.unreadable);
    EXPECT_EQ(RelativePaths(folder, indexer.scanner.Songs()), expected);
  }
}

TEST(ScanTest, ASongThatStopsBeingOneLeavesTheIndex) {
  LibraryFolder folder;
  const std::string song = folder.AddSong("song.mp3", TestTags().Title("song"));
  Indexer indexer(folder);
  indexer.Scan();
  ASSERT_EQ(indexer.Songs().size(), 1u);
  // New bytes that are no audio: the rescan drops the song and names it unreadable.
  testing::WriteBytes(song, "now a text file");
  const ScanReport report = indexer.Scan();
  EXPECT_EQ(report.removed, 1u);
  EXPECT_EQ(Named(report.unreadable), std::set<std::string>{"song.mp3"});
  EXPECT_TRUE(indexer.Songs().empty());
}

TEST(ScanTest, ASongSwappedForALinkAfterTheScanIsNotReadAndGoesBackToTheScanner) {
  LibraryFolder folder;
  const std::string path = folder.AddSong(
      "song.mp3", TestTags().Title("song").Lyrics("[00:01.00]words").Cover(testing::FakeJpeg("c")));
  folder.AddOutsideFile("secret", "not for listeners");
  Indexer indexer(folder);
  indexer.Scan();
  const LibrarySong song = indexer.Songs().at("song.mp3");
  std::vector<std::string> changed;
  // Its own LibraryFiles with a callback, to record each path it reports changed.
  const LibraryFiles files(
      folder.root().string(), false,
      [&changed](const std::string& changed_path) { changed.push_back(changed_path); });
  ASSERT_TRUE(files.OpenIndexedFile(song));

  std::filesystem::remove(path);
  folder.AddLink("song.mp3", folder.OutsidePath("secret"));
  // The same path now leads outside through a link, so the indexed song no longer opens.
  EXPECT_FALSE(files.OpenIndexedFile(song));
  EXPECT_FALSE(FindCover(song, files).has_value());
  EXPECT_EQ(FindLyrics(song, files), std::nullopt);
  // Each of the three refusals (open, cover, lyrics) reports the path once: three copies.
  EXPECT_EQ(changed, std::vector<std::string>(3, path));
  // Rechecking just that path drops the song from the index.
  EXPECT_TRUE(indexer.scanner.Recheck(folder.root().string(), {path}));
  EXPECT_TRUE(indexer.Songs().empty());
}

TEST(ScanTest, AnIndexOfTheFirstVersionKeepsItsIdsAndDropsWhatIsNoSong) {
  LibraryFolder folder;
  const std::string song = folder.AddSong("song.wav", TestTags().Title("song"));
  const std::string garbage = folder.Path("garbage.mp3");
  folder.AddFile("garbage.mp3", "no audio, indexed by the first version");
  {
    // The first version's table, holding both files.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.IndexFile().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE songs(id INTEGER PRIMARY KEY AUTOINCREMENT, path BLOB NOT "
                           "NULL UNIQUE, size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, title "
                           "TEXT NOT NULL, artist TEXT NOT NULL, album TEXT NOT NULL, genre TEXT "
                           "NOT NULL, duration_ms INTEGER NOT NULL, embedded_cover INTEGER NOT "
                           "NULL, embedded_lyrics INTEGER NOT NULL); PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Ids 41 and 42, so the ids kept and the ids given out next are both visible.
    for (const auto& [id, path] : {std::pair{41, song}, std::pair{42, garbage}}) {
      sqlite3_stmt* insert = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db,
                                   "INSERT INTO songs VALUES(?1, ?2, 1, 1, 'old', '', '', '', 0, "
                                   "0, 0)",
                                   -1, &insert, nullptr),
                SQLITE_OK);
      sqlite3_bind_int(insert, 1, id);
      // SQLITE_TRANSIENT makes SQLite copy the bytes before the bound string goes away.
      sqlite3_bind_blob(insert, 2, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_finalize(insert);
    }
    sqlite3_close(db);
  }
  Indexer indexer(folder);
  // Opening the old index says so in the note.
  EXPECT_NE(indexer.note.find("older version"), std::string::npos) << indexer.note;
  EXPECT_EQ(indexer.Songs().size(), 2u);  // served from the index until the scan
  const ScanReport report = indexer.Scan();
  // The song is read again, replacing its stored title "old", and the file that is no audio is
  // removed.
  EXPECT_EQ(report.read, 1u);
  EXPECT_EQ(report.removed, 1u);
  const auto songs = indexer.Songs();
  ASSERT_EQ(songs.size(), 1u);
  // The upgrade keeps the id the first version gave.
  EXPECT_EQ(songs.at("song.wav").id, 41);
  EXPECT_EQ(songs.at("song.wav").title, "song");
  // New songs never take an id the first version gave out.
  folder.AddSong("new.wav");
  indexer.Scan();
  // AUTOINCREMENT never reuses an id, so a new song gets more than 42, even though 42 was removed.
  EXPECT_GT(indexer.Songs().at("new.wav").id, 42);
}

TEST(ScanTest, ACancelledScanRemovesNothing) {
  LibraryFolder folder;
  folder.AddSong("a.wav", TestTags().Title("a"));
  folder.AddSong("b.wav", TestTags().Title("b"));
  Indexer indexer(folder);
  indexer.Scan();
  // Cancelled before it has seen the files: they must not count as gone.
  const std::atomic<bool> cancel{true};
  // The flag is set before the call starts.
  const ScanReport report = indexer.scanner.Scan(folder.root().string(), cancel, [](bool) {});
  EXPECT_TRUE(report.cancelled);
  // A cancelled scan has not seen every file, so nothing it missed counts as removed.
  EXPECT_EQ(report.removed, 0u);
  EXPECT_EQ(indexer.Songs().size(), 2u);
}

TEST(ScanTest, AMissingFolderLeavesTheIndexAlone) {
  LibraryFolder folder;
  folder.AddSong("a.wav", TestTags().Title("a"));
  Indexer indexer(folder);
  indexer.Scan();
  const std::atomic<bool> cancel{false};
  const ScanReport report = indexer.scanner.Scan(folder.Path("not there"), cancel, [](bool) {});
  // A missing folder is reported as such, not taken for a folder whose songs were all removed.
  EXPECT_TRUE(report.folder_missing);
  EXPECT_EQ(indexer.Songs().size(), 1u);
}

TEST(ScanTest, ADamagedIndexFileIsMovedAsideAndStartedAgain) {
  LibraryFolder folder;
  folder.AddSong("a.wav", TestTags().Title("a"));
  // 4096 bytes of 'x' are no SQLite database.
  testing::WriteBytes(folder.IndexFile(), std::string(4096, 'x'));
  Indexer indexer(folder);
  EXPECT_NE(indexer.note.find("moved to"), std::string::npos) << indexer.note;
  // The damaged file is kept under the name with ".broken" added, and a new index starts empty.
  EXPECT_TRUE(std::filesystem::exists(folder.IndexFile() + ".broken"));
  // With nothing known, the one song is read again.
  EXPECT_EQ(indexer.Scan().read, 1u);
  EXPECT_EQ(indexer.Songs().size(), 1u);
}

}  // namespace
}  // namespace quilla::server::library
