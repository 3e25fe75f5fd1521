// The demo library the build makes, as the library indexes it, and the choice of the folder
// the server serves when nobody has chosen one.

#include "server/library/demo_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "server/audio/mpv_audio_player.h"
#include "server/library/cover_source.h"
#include "server/library/default_cover.h"
#include "server/library/lyrics_source.h"
#include "server/library/music_folder_choice.h"
#include "server/library/music_library.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace quilla::server::library {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::WaitUntil;

// Returns true at the first single byte in the range, without decoding code points. So any
// three-byte UTF-8 character whose lead byte falls there counts, and an empty string gives false.
bool HasHan(const std::string& text) {
  // Han characters of the basic block are E4..E9 lead bytes in UTF-8.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xE4 && byte <= 0xE9) return true;
  }
  return false;
}

// Indexes the folder the build produced and checks each song's tags, cover, lyrics and playable
// length, then checks search by initials.
TEST(DemoLibraryTest, EightSongsWithTagsCoversAndLyricsThatTheLibraryIndexes) {
  // The test program is not installed: the folder is the one the build made.
  ASSERT_EQ(DemoLibraryFolder(), BuiltDemoLibraryFolder());
  // The index file goes in a temporary folder, apart from the demo folder being indexed.
  TempDir index;
  LibraryConfig config;
  config.folder = DemoLibraryFolder();
  config.index_file = (index / "library.db").string();
  config.bind_address = "127.0.0.1";
  config.port = 0;
  config.watch_folder = false;
  MusicLibrary library(config);
  std::string error;
  ASSERT_TRUE(library.Start(&error)) << error;
  // LastScan has no value until a scan has finished. The test polls for up to 30 seconds before
  // reading the snapshot.
  ASSERT_TRUE(WaitUntil([&] { return library.LastScan().has_value(); }, 30s));
  const auto songs = library.Snapshot()->songs();
  ASSERT_EQ(songs.size(), 8u);

  // Created with mpv's "null" output name, so the test can decode streams without a sound device.
  MpvAudioPlayer player("null", 5s);
  ASSERT_TRUE(player.Init());
  int chinese_titles = 0, english_titles = 0;
  std::set<std::string> covers, artists;
  for (const LibrarySong& song : songs) {
    SCOPED_TRACE(song.path);
    EXPECT_FALSE(song.title.empty());
    EXPECT_FALSE(song.artist.empty());
    EXPECT_FALSE(song.album.empty());
    EXPECT_FALSE(song.genre.empty());
    // The tags must give durations between 20 and 40 seconds; the stream check below compares
    // against the same value.
    EXPECT_GE(song.duration_ms, 20000);
    EXPECT_LE(song.duration_ms, 40000);
    (HasHan(song.title) ? chinese_titles : english_titles)++;
    artists.insert(song.artist);

    EXPECT_TRUE(song.embedded_cover);
    // value_or turns a missing cover into an empty picture, so the content-type check fails the
    // test instead of dereferencing an empty optional.
    const CoverPicture cover = FindCover(song, library.files()).value_or(CoverPicture{});
    EXPECT_EQ(cover.content_type, "image/png");
    // The cover must differ from the default picture, which shows the song's own cover was found
    // and not the fallback.
    EXPECT_NE(cover.bytes, std::string(DefaultCoverPng()));
    // Covers are collected as raw bytes; the check after the loop counts the distinct ones.
    covers.insert(cover.bytes);

    const std::optional<std::string> lyrics = FindLyrics(song, library.files());
    ASSERT_TRUE(lyrics);
    // Each lyric text must hold a timestamp under ten seconds ("[00:0") and the song's own title.
    EXPECT_NE(lyrics->find("[00:0"), std::string::npos) << *lyrics;
    EXPECT_NE(lyrics->find(song.title), std::string::npos) << *lyrics;

    // libmpv plays it, as long as the tag says.
    const StreamHandle stream = player.CreateStream(song.path, {}, {});
    // A zero handle means no stream was created.
    ASSERT_NE(stream, 0u);
    // Converts the stream length from bytes to seconds and compares it with the tag, allowing one
    // second either way. For example, a 30000 ms tag accepts anything from 29 to 31 seconds.
    EXPECT_NEAR(player.BytesToSeconds(stream, player.GetLength(stream)), song.duration_ms / 1000.0,
                1.0);
  }
  // Among the eight songs, at least three titles must be Chinese and at least three English.
  EXPECT_GE(chinese_titles, 3);
  EXPECT_GE(english_titles, 3);
  EXPECT_EQ(covers.size(), 8u) << "a cover of its own for every song";
  EXPECT_EQ(artists.size(), 8u);
  // Searchable like any music: pinyin initials of 月亮船.
  const SearchPage found = library.Search("ylc", 1);
  ASSERT_FALSE(found.songs.empty());
  EXPECT_EQ(found.songs.front().title, "月亮船");
}

// Fixture for folder choice. Put creates the parent folders and writes "x" by default, so each
// file is non-empty. Dir only builds a path: Dir("mine") or Dir("missing") names a folder that was
// never created.
class MusicFolderChoiceTest : public ::testing::Test {
 protected:
  void Put(const std::string& relative, const std::string& bytes = "x") {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    testing::WriteBytes(path, bytes);
  }
  std::string Dir(const std::string& relative) { return (root_ / relative).string(); }

  TempDir root_;
};

TEST_F(MusicFolderChoiceTest, ConfiguredThenDesktopMusicWithSongsThenTheDemo) {
  // The upper-case .FLAC, two folders down, still makes "music" count as holding songs.
  Put("music/albums/one/song.FLAC");
  Put("notes/readme.txt");
  // The only audio under "notes" is in a hidden folder, so "notes" counts as having no music.
  Put("notes/.hidden/song.mp3");  // hidden folders are not music
  Put("demo/a.mp3");
  std::filesystem::create_directories(root_ / "empty");

  struct Case {
    std::string configured, desktop, demo;
    MusicFolderSource source;
    std::string folder;
  };
  // Cases in order: a configured folder wins even though it does not exist; a desktop folder with
  // songs comes next; a desktop folder without songs (notes, empty, missing, or none at all) gives
  // way to the demo. In the last case the demo folder is absent, so the desktop folder is chosen
  // even though it is empty.
  for (const Case& c : std::vector<Case>{
           {Dir("mine"), Dir("music"), Dir("demo"), MusicFolderSource::kConfigured, Dir("mine")},
           {"", Dir("music"), Dir("demo"), MusicFolderSource::kDesktopMusic, Dir("music")},
           {"", Dir("notes"), Dir("demo"), MusicFolderSource::kDemo, Dir("demo")},
           {"", Dir("empty"), Dir("demo"), MusicFolderSource::kDemo, Dir("demo")},
           {"", Dir("missing"), Dir("demo"), MusicFolderSource::kDemo, Dir("demo")},
           {"", "", Dir("demo"), MusicFolderSource::kDemo, Dir("demo")},
           // No demo either (not built, not installed): the desktop folder, empty for now.
           {"", Dir("empty"), Dir("no-demo"), MusicFolderSource::kDesktopMusic, Dir("empty")},
       }) {
    const MusicFolderChoice choice = ChooseMusicFolder(c.configured, c.desktop, c.demo);
    EXPECT_EQ(choice.source, c.source) << c.configured << " | " << c.desktop;
    EXPECT_EQ(choice.folder, c.folder) << c.configured << " | " << c.desktop;
  }
  // The operator's choice needs no look at the disk.
  EXPECT_EQ(ChooseMusicFolder("/srv/music").folder, "/srv/music");
}

// A demo choice must carry a log line with the demo marker, the strings --library, [Library] and
// Folder, and its path. It must also carry a window note.
TEST_F(MusicFolderChoiceTest, TheDemoSaysSoAndHowToChooseARealFolder) {
  const MusicFolderChoice demo{Dir("demo"), MusicFolderSource::kDemo};
  const std::string line = MusicFolderLogLine(demo);
  for (const char* part : {"演示曲库", "--library", "[Library]", "Folder"}) {
    EXPECT_NE(line.find(part), std::string::npos) << part;
  }
  EXPECT_NE(line.find(Dir("demo")), std::string::npos);
  EXPECT_NE(MusicFolderWindowNote(demo).find("演示曲库"), std::string::npos);

  const MusicFolderChoice mine{"/srv/music", MusicFolderSource::kConfigured};
  EXPECT_NE(MusicFolderLogLine(mine).find("/srv/music"), std::string::npos);
  // A configured choice logs its path without the demo marker and has an empty window note.
  EXPECT_EQ(MusicFolderLogLine(mine).find("演示"), std::string::npos);
  EXPECT_EQ(MusicFolderWindowNote(mine), "");
}

// Points HOME and XDG_CONFIG_HOME into the temporary root, so DesktopMusicFolder reads only files
// the test writes. TearDown puts back the earlier values.
class DesktopMusicFolderTest : public MusicFolderChoiceTest {
 protected:
  void SetUp() override {
    Save("HOME", saved_home_);
    Save("XDG_CONFIG_HOME", saved_config_);
    ::setenv("HOME", Dir("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Dir("config").c_str(), 1);
  }
  void TearDown() override {
    Restore("HOME", saved_home_);
    Restore("XDG_CONFIG_HOME", saved_config_);
  }
  // Leaves `into` empty when the variable is unset; Restore then calls unsetenv instead of setting
  // an empty value.
  static void Save(const char* name, std::optional<std::string>& into) {
    if (const char* value = std::getenv(name)) into = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> saved_home_, saved_config_;
};

TEST_F(DesktopMusicFolderTest, TheDesktopsEntryWithHomeExpanded) {
  // No user-dirs.dirs has been written yet, so the result is HOME with /Music added.
  EXPECT_EQ(DesktopMusicFolder(), Dir("home") + "/Music") << "no user-dirs.dirs";

  struct Case {
    std::string line;
    std::string folder;
  };
  // Cases: $HOME is expanded; leading spaces are allowed; a trailing slash is dropped; a music
  // entry that is the home itself gives ""; a commented-out line is ignored and the default comes
  // back.
  for (const Case& c : std::vector<Case>{
           {"XDG_MUSIC_DIR=\"$HOME/音乐\"", Dir("home") + "/音乐"},
           {"  XDG_MUSIC_DIR=\"/data/music/\"", "/data/music"},
           {"XDG_MUSIC_DIR=\"$HOME/\"", ""},  // the home itself: the desktop has none
           {"XDG_MUSIC_DIR=\"$HOME\"", ""},
           {"# XDG_MUSIC_DIR=\"/nope\"", Dir("home") + "/Music"},
       }) {
    // Each case rewrites the file with a desktop entry first, so the reader must pick out the
    // XDG_MUSIC_DIR line rather than take the first line.
    Put("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
    EXPECT_EQ(DesktopMusicFolder(), c.folder) << c.line;
  }
  ::unsetenv("HOME");
  // With HOME unset, the file's last case is only a commented line, so the result falls back to
  // the HOME-based default; without HOME that default is "".
  EXPECT_EQ(DesktopMusicFolder(), "");
}

}  // namespace
}  // namespace quilla::server::library
