/*
 * Tests how the settings folder is chosen. IsInstalledProgramDir judges a program's folder from
 * its path alone. DefaultConfigDir keeps settings beside a writable program that is not installed,
 * and otherwise uses $XDG_CONFIG_HOME/quilla, or $HOME/.config/quilla when that variable is unset
 * or empty. The fixture points HOME at a temporary folder and unsets XDG_CONFIG_HOME for each
 * test, then puts both back afterwards.
 */
#include "settings/config_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace quilla::settings {
namespace {

using quilla::testing::TempDir;

// The cases expect a folder whose last component is "bin" to count as installed wherever it lies,
// even with a trailing slash or a path through "..". A component that only starts with "bin", a
// build folder, the root and an empty path do not count.
TEST(ConfigDirTest, InstalledProgramFolders) {
  const struct {
    const char* dir;
    bool installed;
  } cases[] = {
      {"/usr/bin", true},
      {"/usr/bin/", true},
      {"/usr/local/bin", true},
      {"/opt/quilla/bin", true},
      {"/home/ann/.local/bin", true},
      {"/tmp/unpacked/usr/bin", true},
      {"/usr/bin/../bin", true},
      {"/home/ann/quilla/build/server/app", false},
      {"/home/ann/quilla", false},
      {"/home/ann/binaries", false},
      {"/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInstalledProgramDir(c.dir), c.installed) << c.dir;
  }
}

class DefaultConfigDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("HOME", home_.path().c_str(), 1), 0);
    ASSERT_EQ(unsetenv("XDG_CONFIG_HOME"), 0);
  }
  void TearDown() override {
    RestoreVariable("HOME", saved_home_);
    RestoreVariable("XDG_CONFIG_HOME", saved_config_home_);
  }

  static std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  // A variable that was absent is unset again rather than set to an empty value.
  static void RestoreVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  // These are initialised when the fixture is built, before SetUp overwrites HOME, so TearDown
  // restores the runner's own values.
  std::optional<std::string> saved_home_ = Saved("HOME");
  std::optional<std::string> saved_config_home_ = Saved("XDG_CONFIG_HOME");
  TempDir home_;
};

TEST_F(DefaultConfigDirTest, AWritableBuildFolderKeepsItsFilesBesideTheProgram) {
  TempDir program;
  // A fresh temporary folder is writable and not named bin, so the program's own folder comes back
  // unchanged.
  EXPECT_EQ(DefaultConfigDir(program.path()), program.path());
}

TEST_F(DefaultConfigDirTest, AnInstalledProgramUsesTheUsersConfigFolderEvenWhenItCouldWrite) {
  // The folder is writable for whoever runs this (root can write /usr/bin too): being an
  // installed program's folder is what keeps the settings out of it.
  TempDir prefix;
  const auto bin = prefix.path() / "usr" / "bin";
  std::filesystem::create_directories(bin);
  ASSERT_EQ(access(bin.c_str(), W_OK), 0);
  EXPECT_EQ(DefaultConfigDir(bin), home_.path() / ".config" / "quilla");
  EXPECT_EQ(DefaultConfigDir("/usr/bin"), home_.path() / ".config" / "quilla");
}

TEST_F(DefaultConfigDirTest, XdgConfigHomeWinsOverTheHomeFolder) {
  TempDir config_home;
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", config_home.path().c_str(), 1), 0);
  EXPECT_EQ(DefaultConfigDir("/usr/bin"), config_home.path() / "quilla");
  // An empty value counts as unset.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", "", 1), 0);
  EXPECT_EQ(DefaultConfigDir("/usr/bin"), home_.path() / ".config" / "quilla");
}

TEST_F(DefaultConfigDirTest, AFolderThatCannotBeWrittenUsesTheUsersConfigFolder) {
  EXPECT_EQ(DefaultConfigDir(home_.path() / "missing"), home_.path() / ".config" / "quilla");
}

}  // namespace
}  // namespace quilla::settings
