/*
 * Checks how connection caps and HTTP deadlines are read from the Limits section of a sys.ini
 * file, and that a running server applies its per-address cap. The first two tests write keys with
 * settings::WriteProfileString into a temporary file and compare what LoadConnectionLimits and
 * LoadHttpLimits return against default-constructed limits. The third builds a runtime with fakes
 * whose sys.ini allows one connection per address. It joins one peer, then watches a second peer
 * from the same loopback address get closed while an observer collects every line the engine
 * appends to its log.
 */
#include "server/runtime/connection_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/server_transport.h"
#include "server/core/engine_observer.h"
#include "server/core/server_engine.h"
#include "settings/ini_file.h"
#include "support/protocol_peer.h"
#include "support/server_fakes/runtime_with_fakes.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace quilla::server {
namespace {

using namespace std::chrono_literals;

// Each row pairs what is written with what must come back. Missing keys, zero, a negative number,
// non-numeric text and an empty value all keep the default. Surrounding spaces are accepted, so "
// 20 " reads as 20.
TEST(ConnectionLimitsTest, SysIniReplacesADefaultOnlyWithAPositiveNumber) {
  const ConnectionLimits defaults;
  // A null pointer means the key is not written at all, which differs from the empty string
  // written in the last row.
  struct Case {
    const char* connections;  // nullptr: the key is missing
    const char* per_address;
    std::size_t want_connections, want_per_address;
  } cases[] = {
      {nullptr, nullptr, defaults.connections, defaults.per_address},
      {"5000", "40", 5000, 40},
      {" 20 ", "1", 20, 1},
      {"0", "-3", defaults.connections, defaults.per_address},
      {"很多", "", defaults.connections, defaults.per_address},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.connections ? c.connections : "(missing)") + " / " +
                 (c.per_address ? c.per_address : "(missing)"));
    quilla::testing::TempDir dir;
    const auto ini = dir / "sys.ini";
    // A key in another section is written every time, so the file exists even in the first row;
    // that row then tests absent keys in an existing file, not an absent file.
    settings::WriteProfileString(ini, "Wind", "端口", "800");
    if (c.connections) settings::WriteProfileString(ini, "Limits", "Connections", c.connections);
    if (c.per_address) settings::WriteProfileString(ini, "Limits", "PerAddress", c.per_address);
    const ConnectionLimits limits = LoadConnectionLimits(ini);
    EXPECT_EQ(limits.connections, c.want_connections);
    EXPECT_EQ(limits.per_address, c.want_per_address);
  }
  // A path that cannot be opened falls back to the defaults for both fields, the same as absent
  // keys.
  const ConnectionLimits missing = LoadConnectionLimits("/nonexistent/sys.ini");
  EXPECT_EQ(missing.connections, defaults.connections);
  EXPECT_EQ(missing.per_address, defaults.per_address);
}

TEST(ConnectionLimitsTest, TheHttpSidesCapsAndDeadlinesComeFromTheSameSection) {
  // Pins the HTTP defaults themselves, so the later comparisons against `defaults` prove which
  // keys were rejected.
  const http::HttpServerLimits defaults;
  EXPECT_EQ(defaults.connections, 2000u);
  EXPECT_EQ(defaults.per_address, 32u);
  EXPECT_EQ(defaults.deadlines.head, 10s);
  EXPECT_EQ(defaults.deadlines.body, 10s);
  EXPECT_EQ(defaults.deadlines.idle, 30s);
  quilla::testing::TempDir dir;
  const auto ini = dir / "sys.ini";
  // Each key exercises one rule: a positive number replaces its default, zero and non-numeric text
  // keep it, and a number far beyond a day is held to 24 hours, as the idle check below expects.
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"HttpConnections", "5000"},
           {"HttpPerAddress", "0"},  // not positive: the default stays
           {"HttpHeadSeconds", "2"},
           {"HttpBodySeconds", "x"},
           {"HttpIdleSeconds", "99999999999999"},  // held to a day
       }) {
    settings::WriteProfileString(ini, "Limits", key, value);
  }
  const http::HttpServerLimits limits = LoadHttpLimits(ini);
  EXPECT_EQ(limits.connections, 5000u);
  EXPECT_EQ(limits.per_address, defaults.per_address);
  EXPECT_EQ(limits.deadlines.head, 2s);
  EXPECT_EQ(limits.deadlines.body, defaults.deadlines.body);
  EXPECT_EQ(limits.deadlines.idle, 24h);
  // An unreadable file gives the default HTTP limits as well.
  EXPECT_EQ(LoadHttpLimits("/nonexistent/sys.ini").connections, defaults.connections);
}

// Records every text the engine appends to its log. The mutex lets Has be polled from the test
// thread while appends may arrive on the thread that notifies observers.
class LogLines final : public EngineObserver {
 public:
  void OnLogAppended(const std::string& text) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
  }
  // Matches a whole appended text exactly, not a substring, so an expected line must carry its
  // leading CR LF.
  bool Has(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The program's server takes its limits from sys.ini: a second connection from one address
// is refused, told in the server's log, and leaves the first one's service alone.
TEST(ConnectionLimitsTest, TheServerRefusesBeyondItsSysIniLimitAndLogsIt) {
  quilla::testing::TempDir dir;
  RuntimeSettings settings;
  settings.sys_ini = dir / "sys.ini";
  settings::WriteProfileString(settings.sys_ini, "Limits", "PerAddress", "1");
  testing::RuntimeWithFakes with_fakes(settings);
  LogLines log;
  // The observer is added before serving starts, so no log line about the refusal can be missed.
  with_fakes.runtime.AddObserver(&log);
  ASSERT_TRUE(with_fakes.StartServingWithoutSongs());
  ServerRuntime& runtime = with_fakes.runtime;
  const int port = runtime.transport()->port();

  quilla::testing::ProtocolPeer first;
  ASSERT_TRUE(first.Connect(port));
  ASSERT_TRUE(first.Join("甲"));
  // Waiting for the first message after joining proves the first connection is fully served before
  // the second one is tried, so the refusal can only hit the second.
  ASSERT_FALSE(first.WaitFor("首次获取", 10s).command.empty());

  quilla::testing::ProtocolPeer second;  // from 127.0.0.1 as well
  // Connect's result is not asserted; the test only requires that this connection ends up closed
  // by the server.
  second.Connect(port);
  EXPECT_TRUE(quilla::testing::WaitUntil([&] { return second.closed(); }));
  EXPECT_TRUE(quilla::testing::WaitUntil(
      [&] { return log.Has("\r\n已拒绝 1 个新连接（同一地址连接过多 1 个）：来自 127.0.0.1 1 个"); }));

  std::vector<OnlineUser> users;
  // The engine's user list is read on the host's thread through PostAndWait, since the engine is
  // not read from the test thread directly.
  runtime.host().PostAndWait([&] { users = runtime.engine().users(); });
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, "甲");
  EXPECT_FALSE(first.closed());
  // The server is stopped on the engine's thread before the runtime and the peers go out of scope.
  runtime.host().PostAndWait([&] { runtime.engine().StopServer(); });
}

}  // namespace
}  // namespace quilla::server
