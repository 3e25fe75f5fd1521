// The library's settings as the server program reads them from sys.ini ("Library": Port,
// Folder, Host) and --library, and the folder it then serves: the configured one, else the
// desktop's music folder when it holds music, else the demo library.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/core/sys_ini.h"
#include "server/library/demo_library.h"
#include "server/runtime/library_host.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace quilla::server {
namespace {

using quilla::testing::TempDir;
using quilla::testing::WriteBytes;

struct Key {
  const char* name;
  std::string value;
};

void WriteLibraryKeys(const std::filesystem::path& sys_ini, const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    ASSERT_TRUE(settings::WriteProfileString(sys_ini, sys_ini::kLibrary, key.name, key.value));
  }
}

TEST(LibrarySettingsTest, KeysOfSysIniWithTheirDefaults) {
  struct Case {
    std::vector<Key> keys;
    LibrarySettings expected;
  };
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
       }) {
    TempDir dir;
    const auto sys_ini = dir / "sys.ini";
    WriteLibraryKeys(sys_ini, c.keys);
    std::string keys;
    for (const Key& key : c.keys) keys += std::string(key.name) + "=" + key.value + ";";
    const LibrarySettings settings = LoadLibrarySettings(sys_ini, std::nullopt);
    EXPECT_EQ(settings.port, c.expected.port) << keys;
    EXPECT_EQ(settings.folder, c.expected.folder) << keys;
    EXPECT_EQ(settings.host, c.expected.host) << keys;
  }
}

TEST(LibrarySettingsTest, TheLibraryOptionWinsOverFolderAndLeavesTheRest) {
  TempDir dir;
  const auto sys_ini = dir / "sys.ini";
  WriteLibraryKeys(sys_ini, {{"Port", "9000"}, {"Folder", "/srv/music"}, {"Host", "10.0.0.5"}});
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
  void SetUp() override {
    ASSERT_EQ(setenv("HOME", (root_ / "home").c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1), 0);
    std::filesystem::create_directories(root_ / "home");
    WriteLibraryKeys(sys_ini_, {{"Port", "0"}, {"Host", "127.0.0.1"}});
  }

  LibraryStatus Served(const std::optional<std::string>& option) {
    LibraryHost host(LoadLibrarySettings(sys_ini_, option), "127.0.0.1", root_ / "library.db");
    EXPECT_TRUE(host.Start());
    LibraryStatus status = host.Status();
    host.Stop();
    return status;
  }

  TempDir root_;
  std::filesystem::path sys_ini_ = root_ / "sys.ini";
};

TEST_F(LibraryFolderChoiceTest, ConfiguredThenTheDesktopsMusicThenTheDemo) {
  // Nothing configured, no music at home: the demo, and the window says so.
  LibraryStatus status = Served(std::nullopt);
  EXPECT_TRUE(status.demo);
  EXPECT_EQ(status.folder, library::DemoLibraryFolder());
  EXPECT_NE(status.note, "");
  EXPECT_EQ(status.address.rfind("http://127.0.0.1:", 0), 0u) << status.address;

  // Music in the desktop's music folder.
  std::filesystem::create_directories(root_ / "home" / "Music" / "album");
  WriteBytes(root_ / "home" / "Music" / "album" / "song.mp3", "x");
  status = Served(std::nullopt);
  EXPECT_FALSE(status.demo);
  EXPECT_EQ(status.folder, (root_ / "home" / "Music").string());
  EXPECT_EQ(status.note, "");

  // "Folder" of sys.ini, then --library over it (even a folder that is not there).
  WriteLibraryKeys(sys_ini_, {{"Folder", (root_ / "chosen").string()}});
  EXPECT_EQ(Served(std::nullopt).folder, (root_ / "chosen").string());
  status = Served(std::string("/nonexistent/usb"));
  EXPECT_EQ(status.folder, "/nonexistent/usb");
  EXPECT_FALSE(status.demo);
}

}  // namespace
}  // namespace quilla::server
