// The pure parts behind the HTTP service: the search form, the JSON answer, ranges, names
// and media types.

#include <gtest/gtest.h>

#include <optional>

#include "client_answer.h"
#include "server/library/byte_range.h"
#include "server/library/file_names.h"
#include "server/library/media_type.h"
#include "server/library/search_answer.h"
#include "server/library/search_form.h"

namespace quilla::server::library {
namespace {

// The form is percent-decoded as UTF-8, page is read as a number, and filter and type are kept
// exactly as sent.
TEST(SearchFormTest, ReadsTheClientsForm) {
  const auto form = ParseSearchForm("input=%E6%99%B4%E5%A4%A9&filter=name&type=qq&page=2");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->input, "晴天");
  EXPECT_EQ(form->page, 2);
  EXPECT_EQ(form->filter, "name");
  EXPECT_EQ(form->type, "qq");
  // Both + and %20 become spaces.
  EXPECT_EQ(ParseSearchForm("input=a+b%20c")->input, "a b c");
  // Without a page field the page is 1.
  EXPECT_EQ(ParseSearchForm("input=x")->page, 1);
  // The order of fields does not matter, and a repeated input keeps its first value.
  EXPECT_EQ(ParseSearchForm("page=3&input=first&input=second")->input, "first");
  // An empty input is accepted, unlike a missing one.
  EXPECT_EQ(ParseSearchForm("input=")->input, "");
}

TEST(SearchFormTest, RejectsBadForms) {
  // Rejected bodies: empty or without input; cut or invalid UTF-8; broken escapes; a page that is
  // zero, negative, has trailing characters, is above 100000, is empty, or overflows.
  for (const char* body :
       {"", "filter=name&page=1", "input=%E6%99", "input=%FF%FE%FD", "input=%zz", "input=abc%",
        "input=a&page=0", "input=a&page=-1", "input=a&page=1x", "input=a&page=100001",
        "input=a&page=", "input=a&page=99999999999999999999"}) {
    EXPECT_FALSE(ParseSearchForm(body)) << body;
  }
}

// The values carry quotes, backslashes, commas, the word null, a literal "%20", CRLF and an emoji,
// so escaping and unescaping must round-trip them. The second entry has no lyrics.
TEST(SearchAnswerTest, ValuesSurviveTheClientsPatternAndUnescaping) {
  std::vector<AnswerEntry> entries = {
      {12, "晴天", "周杰伦", "叶惠美", "[00:01.00]第一行\r\n[00:02.00]Null, or 100%20",
       "http://h:1/media/12", "http://h:1/cover/12"},
      {7, "Say \"hi\", null, \\up 'x' 🎵", "A,B", "", std::nullopt, "http://h:1/media/7",
       "http://h:1/cover/7"},
  };
  // The arguments after the entries are the total and the page, as the empty-page test shows with
  // total 0 and page 3.
  const std::string json = SearchAnswerJson(entries, 2, 1);
  // Plain ASCII, as clients that read the bytes in their own code page need.
  for (const char c : json) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << json;

  // Read the way the clients read it.
  const std::vector<ClientSong> songs = ParseLikeTheClient(json);
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].title, "晴天");
  EXPECT_EQ(songs[0].author, "周杰伦");
  EXPECT_EQ(songs[0].lrc, "[00:01.00]第一行\r\n[00:02.00]Null, or 100%20");
  EXPECT_EQ(songs[0].url, "http://h:1/media/12");
  EXPECT_EQ(songs[0].pic, "http://h:1/cover/12");
  EXPECT_EQ(songs[1].title, "Say \"hi\", null, \\up 'x' 🎵");
  EXPECT_EQ(songs[1].author, "A,B");
  // An entry without lyrics reaches the client as this fixed sentence.
  EXPECT_EQ(songs[1].lrc, "No lyrics that match the song.");
}

// The whole answer is compared byte for byte; an empty page still carries code, total, page, an
// empty data array and an empty error.
TEST(SearchAnswerTest, EmptyPageIsAnEmptyList) {
  EXPECT_EQ(SearchAnswerJson({}, 0, 3), R"({"code":200,"total":0,"page":3,"data":[],"error":""})");
}

// In each pair, -1 marks a missing side: {10,-1} is "from 10 to the end" and {-1,30} is "the last
// 30". For example, {-1,30} on 100 bytes gives 70..99 and {90,500} is cut to 90..99. A start at or
// past the size, a suffix of 0, first after last, or any range on a zero-size file is
// unsatisfiable.
TEST(ByteRangeTest, DecidesEveryKindOfRange) {
  struct Case {
    std::vector<std::pair<ssize_t, ssize_t>> ranges;
    std::uint64_t size;
    RangeOutcome outcome;
    std::uint64_t first, last;
  };
  const Case cases[] = {
      {{}, 100, RangeOutcome::kWhole, 0, 0},
      {{{0, 9}}, 100, RangeOutcome::kPartial, 0, 9},
      {{{10, -1}}, 100, RangeOutcome::kPartial, 10, 99},
      {{{50, 60}}, 100, RangeOutcome::kPartial, 50, 60},
      {{{90, 500}}, 100, RangeOutcome::kPartial, 90, 99},  // end cut to the size
      {{{-1, 30}}, 100, RangeOutcome::kPartial, 70, 99},   // the last 30 bytes
      {{{-1, 500}}, 100, RangeOutcome::kPartial, 0, 99},   // longer suffix: all of it
      {{{99, 99}}, 100, RangeOutcome::kPartial, 99, 99},
      {{{100, -1}}, 100, RangeOutcome::kUnsatisfiable, 0, 0},
      {{{100, 200}}, 100, RangeOutcome::kUnsatisfiable, 0, 0},
      {{{-1, 0}}, 100, RangeOutcome::kUnsatisfiable, 0, 0},
      {{{60, 50}}, 100, RangeOutcome::kUnsatisfiable, 0, 0},
      {{{0, -1}}, 0, RangeOutcome::kUnsatisfiable, 0, 0},
      {{{0, 1}, {5, 6}}, 100, RangeOutcome::kWhole, 0, 0},  // several: served whole
  };
  // first and last are only meaningful for a partial outcome, so they are checked only then.
  for (const Case& c : cases) {
    const RangeDecision d = DecideRange(c.ranges, c.size);
    EXPECT_EQ(d.outcome, c.outcome);
    if (c.outcome == RangeOutcome::kPartial) {
      EXPECT_EQ(d.first, c.first);
      EXPECT_EQ(d.last, c.last);
    }
  }
}

// The grammar is strict. Whitespace is allowed only after a comma, "bytes" must be lower-case, and
// signs, hex and trailing commas are refused. 9223372036854775807 fits a 64-bit ssize_t; one more
// overflows and is refused. "bytes=-" parses to {-1,-1}.
TEST(ByteRangeTest, ReadsTheRangeHeader) {
  using Ranges = std::vector<std::pair<ssize_t, ssize_t>>;
  struct Case {
    const char* header;
    std::optional<Ranges> ranges;
  };
  const Case cases[] = {
      {"bytes=0-99", Ranges{{0, 99}}},
      {"bytes=500-", Ranges{{500, -1}}},
      {"bytes=-500", Ranges{{-1, 500}}},
      {"bytes=-", Ranges{{-1, -1}}},  // read, then unsatisfiable
      {"bytes=0-1,5-6", Ranges{{0, 1}, {5, 6}}},
      {"bytes=0-1, \t5-", Ranges{{0, 1}, {5, -1}}},
      {"bytes=9223372036854775807-", Ranges{{9223372036854775807, -1}}},
      {"bytes=5-5", Ranges{{5, 5}}},
      {"bytes=6-5", std::nullopt},  // first after last
      {"bytes=9223372036854775808-", std::nullopt},
      {"bytes=", std::nullopt},
      {"bytes= 0-1", std::nullopt},
      {"bytes=0-1 ", std::nullopt},
      {"bytes=0-1,", std::nullopt},
      {"bytes=1", std::nullopt},
      {"bytes=1-2-3", std::nullopt},
      {"bytes=+1-2", std::nullopt},
      {"bytes=0x1-2", std::nullopt},
      {"Bytes=0-1", std::nullopt},
      {"items=0-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRangeHeader(c.header), c.ranges) << c.header;
  }
}

TEST(FileNamesTest, ArtistAndTitleFromNames) {
  // A stem splits at a dash, with or without spaces and including the full-width one. A leading
  // track number with "." or "、" is dropped. Numbers that belong to the title stay, several bare
  // dashes are not split, the first " - " wins, and surrounding spaces are trimmed.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"周杰伦 - 晴天", "周杰伦", "晴天"},
      {"周杰伦-晴天", "周杰伦", "晴天"},
      {"周杰伦－晴天", "周杰伦", "晴天"},
      {"01. 周杰伦 - 晴天", "周杰伦", "晴天"},
      {"01 - 晴天", "", "晴天"},
      {"03、稻香", "", "稻香"},
      {"2002年的第一场雪", "", "2002年的第一场雪"},
      {"7 Years", "", "7 Years"},
      {"Jay-Z-Song-Name", "", "Jay-Z-Song-Name"},  // several dashes: no guess
      {"A - B - C", "A", "B - C"},
      {"  spaced  ", "", "spaced"},
  };
  for (const auto& [stem, artist, title] : cases) {
    const NameTags tags = TagsFromFileName(stem);
    EXPECT_EQ(tags.artist, artist) << stem;
    EXPECT_EQ(tags.title, title) << stem;
  }
  // The extension is matched without regard to case and only at the end of the final path part, so
  // "a.mp3.txt" and a folder named "m.mp3" do not count.
  EXPECT_TRUE(IsAudioFileName("/m/a.MP3"));
  EXPECT_TRUE(IsAudioFileName("/m/a.opus"));
  EXPECT_FALSE(IsAudioFileName("/m/a.mp3.txt"));
  EXPECT_FALSE(IsAudioFileName("/m.mp3/readme"));
}

// Extensions are matched without regard to case, .opus maps to audio/ogg, and a file with no
// extension gets application/octet-stream.
TEST(MediaTypeTest, ByExtension) {
  EXPECT_EQ(MediaContentType("/a/b.MP3"), "audio/mpeg");
  EXPECT_EQ(MediaContentType("/a/b.flac"), "audio/flac");
  EXPECT_EQ(MediaContentType("/a/b.opus"), "audio/ogg");
  EXPECT_EQ(MediaContentType("/a/b.m4a"), "audio/mp4");
  EXPECT_EQ(MediaContentType("/a/b.wav"), "audio/wav");
  EXPECT_EQ(MediaContentType("/a/b"), "application/octet-stream");
}

}  // namespace
}  // namespace quilla::server::library
