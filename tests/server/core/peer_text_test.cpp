// The checks on a peer's texts: what counts as a character, a control character and a web
// address.

#include "server/core/peer_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quilla::server {
namespace {

TEST(PeerTextTest, ControlCharactersGoAndEverythingElseStays) {
  const std::string not_utf8 = "\xFF\xFE" + std::string("bytes");
  struct Case {
    std::string text;
    std::string kept;
  } cases[] = {
      {"Ann\r\n[12:00] Bob离开了", "Ann[12:00] Bob离开了"},
      {std::string("a\0b", 3), "ab"},
      {"tab\tdel\x7f", "tabdel"},
      {"next\xC2\x85line", "nextline"},            // U+0085, a line break to some viewers
      {"wide\xC2\xA0space", "wide\xC2\xA0space"},  // U+00A0 is no control character
      {"全角－连字符", "全角－连字符"},
      {not_utf8, not_utf8},  // kept byte for byte, never cut apart
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutControls(c.text), c.kept) << c.text;
}

TEST(PeerTextTest, CharactersAreCodePoints) {
  EXPECT_EQ(CharacterCount(""), 0u);
  EXPECT_EQ(CharacterCount("abc"), 3u);
  EXPECT_EQ(CharacterCount("歌手"), 2u);
  EXPECT_EQ(CharacterCount("\xF0\x9F\x8E\xB5"), 1u);  // one character of four bytes
  EXPECT_EQ(CharacterCount("\xFF\xFE"), 2u);          // malformed: one per byte
}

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
