// The library's settings as the server program reads them from sys.ini ("Library": Port,
// Folder, Host, FollowOutsideLinks) and --library, the folder it then serves (the
// configured one, else the desktop's music folder when it holds music, else the demo
// library), and what the operator reads of its scans.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/core/sys_ini.h"
#include "server/library/demo_library.h"
#include "server/runtime/library_host.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"
#include "support/wait_until.h"

namespace quilla::server {
namespace {

using quilla::testing::TempDir;
using quilla::testing::WriteBytes;

// One key of the "Library" section of sys.ini. The name is a plain literal, so each case can be
// written as a brace list.
struct Key {
  const char* name;
  std::string value;
};

// Writes the keys in order into the "Library" section of `sys_ini`. An ASSERT in a void helper
// returns only from this helper: a failed write is recorded, and the calling test still runs on.
void WriteLibraryKeys(const std::filesystem::path& sys_ini, const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    ASSERT_TRUE(settings::WriteProfileString(sys_ini, sys_ini::kLibrary, key.name, key.value));
  }
}

// Each row loads settings from a sys.ini that holds only that row's keys, with no --library
// option.
TEST(LibrarySettingsTest, KeysOfSysIniWithTheirDefaults) {
  struct Case {
    std::vector<Key> keys;
    LibrarySettings expected;
  };
  // Port accepts 0 to 65535, with surrounding spaces trimmed. Values out of range, negative,
  // partly numeric, empty or overflowing fall back to 8801: for example " 9000 " gives 9000 and
  // "65536" gives 8801. Folder and Host are trimmed and keep inner spaces and non-ASCII letters.
  // FollowOutsideLinks is true only for "真", even with spaces around it; "假" and "true" give
  // false.
  for (const Case& c : std::vector<Case>{
           {{}, {8801, "", ""}},
           {{{"Port", "9000"}, {"Folder", "/srv/music"}, {"Host", "10.0.0.5"}},
            {9000, "/srv/music", "10.0.0.5"}},
           {{{"Port", " 9000 "}, {"Folder", "  /srv/我的 音乐 "}, {"Host", " 127.0.0.1"}},
            {9000, "/srv/我的 音乐", "127.0.0.1"}},
           {{{"Port", "0"}}, {0, "", ""}},  // any free port
           {{{"Port", "65535"}}, {65535, "", ""}},
           {{{"Port", "65536"}}, {8801, "", ""}},
           {{{"Port", "-1"}}, {8801, "", ""}},
           {{{"Port", "80x"}}, {8801, "", ""}},
           {{{"Port", "abc"}}, {8801, "", ""}},
           {{{"Port", ""}}, {8801, "", ""}},
           {{{"Port", "99999999999999999999"}}, {8801, "", ""}},
           {{{"Folder", ""}, {"Host", ""}}, {8801, "", ""}},
           {{{"FollowOutsideLinks", "真"}}, {8801, "", "", true}},
           {{{"FollowOutsideLinks", " 真 "}}, {8801, "", "", true}},
           {{{"FollowOutsideLinks", "假"}}, {8801, "", "", false}},
           {{{"FollowOutsideLinks", "true"}}, {8801, "", "", false}},
       }) {
    // A fresh directory per case, so keys written for one row never reach the next.
    TempDir dir;
    const auto sys_ini = dir / "sys.ini";
    WriteLibraryKeys(sys_ini, c.keys);
    std::string keys;
    for (const Key& key : c.keys) keys += std::string(key.name) + "=" + key.value + ";";
    // std::nullopt stands for a command line without --library.
    const LibrarySettings settings = LoadLibrarySettings(sys_ini, std::nullopt);
    EXPECT_EQ(settings.port, c.expected.port) << keys;
    EXPECT_EQ(settings.folder, c.expected.folder) << keys;
    EXPECT_EQ(settings.host, c.expected.host) << keys;
    EXPECT_EQ(settings.follow_outside_links, c.expected.follow_outside_links) << keys;
  }
}

TEST(LibrarySettingsTest, TheLibraryOptionWinsOverFolderAndLeavesTheRest) {
  TempDir dir;
  const auto sys_ini = dir / "sys.ini";
  WriteLibraryKeys(sys_ini, {{"Port", "9000"}, {"Folder", "/srv/music"}, {"Host", "10.0.0.5"}});
  // The option replaces only the folder; port and host still come from the file.
  const LibrarySettings settings = LoadLibrarySettings(sys_ini, std::string("/media/usb"));
  EXPECT_EQ(settings.folder, "/media/usb");
  EXPECT_EQ(settings.port, 9000);
  EXPECT_EQ(settings.host, "10.0.0.5");
  // No file at all: the defaults, the option still counts.
  EXPECT_EQ(LoadLibrarySettings(dir / "missing.ini", std::string("/media/usb")).folder,
            "/media/usb");
}

// The whole way from the settings to the folder the running library serves, in a home of
// the test's own (the desktop's music folder is $HOME/Music there).
class LibraryFolderChoiceTest : public ::testing::Test {
 protected:
  // HOME and XDG_CONFIG_HOME point into the test's own root, so the desktop's music folder is
  // root_/home/Music and nothing of the real user is read. Port 0 lets each run take any free
  // port.
  void SetUp() override {
    ASSERT_EQ(setenv("HOME", (root_ / "home").c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1), 0);
    std::filesystem::create_directories(root_ / "home");
    WriteLibraryKeys(sys_ini_, {{"Port", "0"}, {"Host", "127.0.0.1"}});
  }

  // Starts a host on settings read from sys_ini_ at this moment, so keys written between calls
  // count. It reads the status while the host runs and stops the host before returning; every call
  // shares one library.db.
  LibraryStatus Served(const std::optional<std::string>& option) {
    LibraryHost host(LoadLibrarySettings(sys_ini_, option), "127.0.0.1", root_ / "library.db");
    EXPECT_TRUE(host.Start());
    LibraryStatus status = host.Status();
    host.Stop();
    return status;
  }

  // root_ must stay declared before sys_ini_, whose initializer uses it; members are initialised
  // in declaration order.
  TempDir root_;
  std::filesystem::path sys_ini_ = root_ / "sys.ini";
};

TEST_F(LibraryFolderChoiceTest, ConfiguredThenTheDesktopsMusicThenTheDemo) {
  // Nothing configured, no music at home: the demo, and the window says so.
  LibraryStatus status = Served(std::nullopt);
  EXPECT_TRUE(status.demo);
  EXPECT_EQ(status.folder, library::DemoLibraryFolder());
  EXPECT_NE(status.note, "");
  // rfind with position 0 only matches at the start, so this checks that the address begins with
  // the loopback prefix.
  EXPECT_EQ(status.address.rfind("http://127.0.0.1:", 0), 0u) << status.address;

  // Music in the desktop's music folder.
  std::filesystem::create_directories(root_ / "home" / "Music" / "album");
  // One byte "x" in a file named .mp3 is enough for this folder to be served instead of the demo.
  WriteBytes(root_ / "home" / "Music" / "album" / "song.mp3", "x");
  status = Served(std::nullopt);
  EXPECT_FALSE(status.demo);
  EXPECT_EQ(status.folder, (root_ / "home" / "Music").string());
  EXPECT_EQ(status.note, "");

  // "Folder" of sys.ini, then --library over it (even a folder that is not there).
  WriteLibraryKeys(sys_ini_, {{"Folder", (root_ / "chosen").string()}});
  EXPECT_EQ(Served(std::nullopt).folder, (root_ / "chosen").string());
  // The option's folder does not exist and is still served rather than the demo.
  status = Served(std::string("/nonexistent/usb"));
  EXPECT_EQ(status.folder, "/nonexistent/usb");
  EXPECT_FALSE(status.demo);
}

// A tone counts as a song; "secret.mp3" holds text and cannot be read; "linked.mp3" is a symlink
// to a real song outside the served folder.
TEST_F(LibraryFolderChoiceTest, TheScanNamesWhatItPassedOverAndTheKeyThatFollowsLinksOut) {
  const auto music = root_ / "music";
  std::filesystem::create_directories(music);
  std::string error;
  ASSERT_TRUE(quilla::testing::WriteToneFile((music / "song.wav").string(), 0.3, &error)) << error;
  WriteBytes(music / "secret.mp3", "not a song");
  ASSERT_TRUE(quilla::testing::WriteToneFile((root_ / "elsewhere.mp3").string(), 0.3, &error))
      << error;
  std::filesystem::create_symlink(root_ / "elsewhere.mp3", music / "linked.mp3");
  WriteLibraryKeys(sys_ini_, {{"Folder", music.string()}});
  struct Case {
    std::string follow;  // "FollowOutsideLinks"
    std::size_t songs;
  };
  // With the key empty, one song is counted and the link's log line names the key to set. With
  // "真", the linked song is counted too (two songs), and no line names the link.
  for (const Case& c : std::vector<Case>{{"", 1}, {"真", 2}}) {
    SCOPED_TRACE("FollowOutsideLinks=" + c.follow);
    WriteLibraryKeys(sys_ini_, {{"FollowOutsideLinks", c.follow}});
    // A separate database per case (library1.db, library2.db), so the second scan does not start
    // from the songs the first one stored.
    LibraryHost host(LoadLibrarySettings(sys_ini_, std::nullopt), "127.0.0.1",
                     root_ / ("library" + std::to_string(c.songs) + ".db"));
    // The callbacks are guarded, as they may run on a thread other than the test's; `scanned` is
    // polled by WaitUntil from this one.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<bool> scanned{false};
    host.SetLog([&](const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    });
    host.SetOnScanFinished([&] { scanned = true; });
    ASSERT_TRUE(host.Start());
    // Counts are read only after the scan-finished callback, never while the scan runs.
    ASSERT_TRUE(quilla::testing::WaitUntil([&] { return scanned.load(); }));
    EXPECT_EQ(host.Status().songs, c.songs);
    host.Stop();

    std::lock_guard lock(mutex);
    // Gives the first log line that contains `part`, or an empty string when there is none, so the
    // checks below print what they found.
    const auto line_with = [&lines](const std::string& part) {
      const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
      });
      return found == lines.end() ? std::string() : *found;
    };
    const std::string unreadable = line_with("secret.mp3");
    // The unreadable file's line also carries the count text, here with one file.
    EXPECT_NE(unreadable.find("1 个文件读不出声音"), std::string::npos) << unreadable;
    const std::string link = line_with("linked.mp3");
    if (c.follow.empty()) {
      EXPECT_NE(link.find("[Library] 设置 FollowOutsideLinks=真"), std::string::npos) << link;
    } else {
      EXPECT_EQ(link, "");
    }
  }
}

}  // namespace
}  // namespace quilla::server
