// The toolkit's own arguments are set aside before the client reads its options.

#include "client/core/toolkit_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quilla::client {
namespace {

using Args = std::vector<std::string>;

TEST(ToolkitArgumentsTest, TheToolkitsArgumentsGoAndTheProgramsStay) {
  struct Case {
    Args in, out;
  };
  for (const Case& c : std::vector<Case>{
           {{}, {}},
           {{"--server", "10.0.0.2:800", "--config-dir", "/tmp/q"},
            {"--server", "10.0.0.2:800", "--config-dir", "/tmp/q"}},
           {{"-platform", "offscreen", "--server", "1.2.3.4"}, {"--server", "1.2.3.4"}},
           {{"--platform", "xcb", "-style=Fusion", "--style", "Windows"}, {}},
           {{"-reverse", "--bogus", "-geometry", "300x200", "-qmljsdebugger=port:1"}, {"--bogus"}},
           {{"-display", ":1", "--stylesheet=a.qss", "-title", "听歌"}, {}},
           {{"--config-dir", "/x", "-platform"}, {"--config-dir", "/x"}},  // value missing
           // Not the toolkit's: kept for the program to refuse.
           {{"-platforms", "x", "--styles", "-x"}, {"-platforms", "x", "--styles", "-x"}},
           {{"platform", "style"}, {"platform", "style"}},
       }) {
    std::string joined;
    for (const auto& a : c.in) joined += a + " ";
    EXPECT_EQ(WithoutToolkitArguments(c.in), c.out) << joined;
  }
}

}  // namespace
}  // namespace quilla::client
