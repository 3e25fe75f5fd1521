// The checks on a peer's texts: what counts as a web address.

#include "server/core/peer_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quilla::server {
namespace {

TEST(PeerTextTest, OnlyHttpAndHttpsAddressesAreWebAddresses) {
  struct Case {
    std::string text;
    bool web;
  } cases[] = {
      {"http://127.0.0.1/song.mp3", true},
      {"https://host/a", true},
      {"HTTP://HOST/A", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"ftp://host/a", false},
      {"/local/song.mp3", false},
      {" http://host/a", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
}

}  // namespace
}  // namespace quilla::server
