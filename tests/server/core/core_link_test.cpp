// The engine's core runs without a desktop, a socket library, an audio engine or an HTTP
// client: a small box by the speakers, tests and benchmarks build it alone. Two checks:
// the libraries its target pulls in (as CMake links it), and the shared objects that a
// program linking only the core actually loads.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/core/server_engine.h"

namespace {

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

// Names of libraries the core must not depend on, as they appear in target names and in
// the paths of shared objects.
const std::vector<std::string> kForbidden = {"Qt6", "libQt", "asio", "mpv", "curl", "CURL"};

TEST(CoreLinkTest, TheCoreTargetPullsInNoForbiddenLibrary) {
  const std::vector<std::string> links = Split(QUILLA_CORE_LINKS);
  ASSERT_FALSE(links.empty()) << "the core links at least the protocol library";
  bool has_protocol = false;
  for (const std::string& link : links) {
    if (link == "quilla_protocol") has_protocol = true;
    for (const std::string& word : kForbidden) {
      EXPECT_EQ(link.find(word), std::string::npos) << "the core links " << link;
    }
  }
  EXPECT_TRUE(has_protocol) << "the closure missed a direct dependency: " << QUILLA_CORE_LINKS;
}

TEST(CoreLinkTest, AProgramWithOnlyTheCoreLoadsNoForbiddenLibrary) {
  // Something of the core is used, so that the linker keeps it.
  EXPECT_FALSE(quilla::server::kProgramTitle.empty());
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps) << "needs /proc";
  std::string line;
  int mapped = 0;
  while (std::getline(maps, line)) {
    if (line.find(".so") == std::string::npos) continue;
    ++mapped;
    for (const std::string& word : {std::string("libQt"), std::string("libmpv"),
                                    std::string("libcurl")}) {
      EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
  }
  EXPECT_GT(mapped, 0) << "a dynamically linked test maps at least the C library";
}

}  // namespace
