// quilla_server's command line: every option with its value, and the arguments it refuses.

#include "server/app/server_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quilla::server {
namespace {

// One command line and what it should parse to: `library` is checked only when accepted,
// `error_part` only when refused.
struct OptionCase {
  std::vector<std::string> args;
  bool accepted;
  std::optional<std::string> library;  // when accepted
  std::string error_part;              // when refused: a part of the error
};

// When --library is repeated, the last one counts. A missing or empty value is refused. A
// misspelled option or a bare path is refused with the unknown-argument text naming it. --port
// refuses values above 65535 and non-numbers, and options that need a value are refused when it is
// missing.
TEST(ServerOptionsTest, LibraryFolderAndTheArgumentsAroundIt) {
  for (const OptionCase& c : std::vector<OptionCase>{
           {{}, true, std::nullopt, ""},
           {{"--library", "/srv/music"}, true, "/srv/music", ""},
           {{"--library", "/srv/音乐 合集"}, true, "/srv/音乐 合集", ""},
           {{"--headless", "--library", "rel/dir", "--start"}, true, "rel/dir", ""},
           {{"--library", "/a", "--library", "/b"}, true, "/b", ""},  // the last one counts
           {{"--library"}, false, std::nullopt, "--library"},
           {{"--library", ""}, false, std::nullopt, "--library"},
           {{"--start", "--library"}, false, std::nullopt, "--library"},
           {{"--libary", "/srv/music"}, false, std::nullopt, "未知参数：--libary"},
           {{"--port", "65536"}, false, std::nullopt, "--port"},
           {{"--port", "8x"}, false, std::nullopt, "--port"},
           {{"--port"}, false, std::nullopt, "--port"},
           {{"--config-dir"}, false, std::nullopt, "--config-dir"},
           {{"--audio-output"}, false, std::nullopt, "--audio-output"},
           {{"/srv/music"}, false, std::nullopt, "未知参数：/srv/music"},
       }) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    std::string error;
    const auto options = ParseServerOptions(c.args, "/opt/quilla", &error);
    // ASSERT stops at the first row whose acceptance differs, printing the arguments and the
    // error.
    ASSERT_EQ(options.has_value(), c.accepted) << joined << error;
    if (options) {
      EXPECT_EQ(options->library, c.library) << joined;
    } else {
      // Only a part of the error is matched, so the wording around it may change.
      EXPECT_NE(error.find(c.error_part), std::string::npos) << joined << " → " << error;
    }
  }
}

// All options in one call, --version and -h among them, still fill every field; neither stops the
// parsing of the rest.
TEST(ServerOptionsTest, EveryOptionTogether) {
  std::string error;
  const auto options = ParseServerOptions(
      {"--config-dir", "/etc/q", "--port", "0", "--audio-output", "null", "--start", "--headless",
       "--library", "/srv/music", "--log-state-writes", "--version", "-h"},
      "/opt/quilla", &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->config_dir, "/etc/q");
  EXPECT_EQ(options->port, 0);
  EXPECT_EQ(options->audio_output, "null");
  EXPECT_TRUE(options->start);
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->library, "/srv/music");
  EXPECT_TRUE(options->log_state_writes);
  EXPECT_TRUE(options->version);
  EXPECT_TRUE(options->help);
}

}  // namespace
}  // namespace quilla::server
