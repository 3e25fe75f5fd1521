// What counts as a character and as a control character in UTF-8 text from outside.

#include "text/characters.h"

#include <gtest/gtest.h>

#include <string>

namespace quilla::text {
namespace {

TEST(CharactersTest, ControlCharactersGoAndEverythingElseStays) {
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

TEST(CharactersTest, CharactersAreCodePoints) {
  EXPECT_EQ(CharacterCount(""), 0u);
  EXPECT_EQ(CharacterCount("abc"), 3u);
  EXPECT_EQ(CharacterCount("歌手"), 2u);
  EXPECT_EQ(CharacterCount("\xF0\x9F\x8E\xB5"), 1u);  // one character of four bytes
  EXPECT_EQ(CharacterCount("\xFF\xFE"), 2u);          // malformed: one per byte
}

TEST(CharactersTest, FirstCharactersNeverCutsACharacterApart) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string kept;
  } cases[] = {
      {"abc", 2, "ab"},
      {"歌手名", 2, "歌手"},
      {"ab", 5, "ab"},
      {"\xF0\x9F\x8E\xB5x", 1, "\xF0\x9F\x8E\xB5"},
      {"\xFF\xFEz", 2, "\xFF\xFE"},  // malformed: one per byte
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstCharacters(c.text, c.count), c.kept) << c.text;
}

}  // namespace
}  // namespace quilla::text
