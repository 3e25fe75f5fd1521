// The window program (offscreen) ended by SIGTERM or SIGINT, as a logout or a shutdown
// ends it: it exits cleanly and has saved sys.ini and the state file.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>

#include "server/core/server_state.h"
#include "settings/ini_file.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace quilla::testing {
namespace {

using namespace std::chrono_literals;

TEST(WindowProgramSignal, TermAndIntSaveTheSettingsAndTheState) {
  TempDir home;
  ASSERT_EQ(setenv("HOME", home.path().c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1), 0);
  ASSERT_EQ(setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    TempDir config;
    const auto ini = config.path() / "sys.ini";
    ASSERT_TRUE(WriteServiceAddresses(ini));
    ASSERT_TRUE(WriteLoopbackLibrarySettings(ini));
    const auto state_file = config.path() / "server_state.txt";

    ServerProcess server;
    ASSERT_TRUE(server.Start(QUILLA_SERVER_BINARY,
                             {"--start", "--port", std::to_string(FreeLoopbackPort()),
                              "--config-dir", config.path().string(), "--audio-output", "null",
                              "--log-state-writes"}));
    // The engine has been created and has written its first state.
    ASSERT_TRUE(server.WaitForLine("state-written", 20s));
    std::filesystem::remove(state_file);
    ASSERT_FALSE(settings::ReadProfileString(ini, "Wind", "时间间隔").size());

    EXPECT_EQ(server.SignalAndWait(signal, 20s), 0);
    EXPECT_EQ(settings::ReadProfileString(ini, "Wind", "时间间隔"), "1");
    EXPECT_EQ(settings::ReadProfileString(ini, "Wind", "是否选中"), "假");
    ASSERT_TRUE(std::filesystem::exists(state_file));
    EXPECT_TRUE(quilla::server::ParseServerState(ReadBytes(state_file)).has_value());
  }
}

}  // namespace
}  // namespace quilla::testing
