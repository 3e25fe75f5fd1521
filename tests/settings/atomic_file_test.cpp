// What a crash in the middle of an atomic write leaves, and what the next start removes:
// only the temporary files of our own files whose writer is gone.

#include "settings/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quilla::settings {
namespace {

using quilla::testing::ReadBytes;
using quilla::testing::TempDir;
using quilla::testing::WriteBytes;

// The id of a process that has ended (and been reaped): nothing runs under it now.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(AtomicFileTest, AWriteReplacesTheFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto file = dir / "sys.ini";
  ASSERT_TRUE(WriteFileAtomically(file, "old"));
  ASSERT_TRUE(WriteFileAtomically(file, "new"));
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(AtomicFileTest, OnlyTheTemporaryFilesOfOurFilesWhoseWriterEndedAreRemoved) {
  TempDir dir;
  const auto sys_ini = dir / "sys.ini";
  const auto state = dir / "server_state.txt";
  const pid_t ended = EndedProcess();
  const std::string ended_text = std::to_string(ended);
  WriteBytes(sys_ini, "kept");
  struct Case {
    std::filesystem::path path;
    bool removed;
  };
  const std::vector<Case> cases = {
      {AtomicWriteTempFile(sys_ini, ended, 0), true},
      {AtomicWriteTempFile(state, ended, 17), true},
      {AtomicWriteTempFile(sys_ini, ::getpid(), 0), false},       // this process, writing now
      {AtomicWriteTempFile(sys_ini, 1, 0), false},                // a process that runs
      {AtomicWriteTempFile(dir / "other.ini", ended, 0), false},  // not a file of ours
      {dir / ("sys.ini.tmp" + ended_text), false},
      {dir / ("sys.ini.tmp" + ended_text + "-"), false},
      {dir / ("sys.ini.tmp" + ended_text + "-1x"), false},
      {dir / ("sys.ini.tmp0" + ended_text + "-1"), false},
      {dir / ("sys.ini.tmp-" + ended_text + "-1"), false},
      {dir / ("sys.ini.bak" + ended_text + "-1"), false},
      {dir / ("xsys.ini.tmp" + ended_text + "-1"), false},
      {dir / "notes.txt", false},
  };
  for (const Case& c : cases) WriteBytes(c.path, "half written");
  // Named like one, but a folder and a link: not a temporary file of ours.
  std::filesystem::create_directory(AtomicWriteTempFile(state, ended, 1));
  std::filesystem::create_symlink(dir / "notes.txt", AtomicWriteTempFile(state, ended, 2));

  std::vector<std::filesystem::path> removed = RemoveAbandonedTempFiles({sys_ini, state});
  std::sort(removed.begin(), removed.end());
  std::vector<std::filesystem::path> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::exists(c.path), !c.removed) << c.path;
    if (c.removed) expected.push_back(c.path);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(ReadBytes(sys_ini), "kept");
  EXPECT_TRUE(std::filesystem::is_directory(AtomicWriteTempFile(state, ended, 1)));
  EXPECT_TRUE(std::filesystem::is_symlink(AtomicWriteTempFile(state, ended, 2)));
  // A folder that is not there is no fault.
  EXPECT_TRUE(RemoveAbandonedTempFiles({dir / "missing" / "sys.ini"}).empty());
}

}  // namespace
}  // namespace quilla::settings
