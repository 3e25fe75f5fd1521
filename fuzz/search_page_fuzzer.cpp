// libFuzzer target for the client's reading of a search service's answer: ReplaceNullValues,
// the song pattern over the whole answer (ParseSearchPage) and DecodeJsonText of one value.
// The first input byte picks the entry point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/search/json_text.h"
#include "client/search/search_page.h"
#include "encoding/utf8.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace quilla::client;
using quilla::encoding::IsValidUtf8;
using quilla::fuzz::Check;

bool HoldsNullValue(std::string_view text) {
  for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
    std::string word(text.substr(at, 5));
    for (char& c : word) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (word == "null,") return true;
  }
  return false;
}

void CheckAnswer(std::string_view answer) {
  const std::string replaced = ReplaceNullValues(answer);
  Check(!HoldsNullValue(replaced));
  const bool utf8 = IsValidUtf8(answer);
  for (const SongRecord& song : ParseSearchPage(answer)) {
    for (const std::string* field : {&song.title, &song.artist, &song.url, &song.picture}) {
      Check(field->size() <= kMaxFieldBytes);
      Check(!utf8 || IsValidUtf8(*field));  // decoding and cutting never break a character
    }
    Check(song.lyrics.size() <= kMaxLyricsBytes);
    Check(!utf8 || IsValidUtf8(song.lyrics));
  }
}

void CheckValue(std::string_view value) {
  const std::string decoded = DecodeJsonText(value);
  if (decoded == value) return;  // left as it came
  Check(!decoded.empty());
  Check(decoded.find('\0') == std::string::npos);
  Check(!IsValidUtf8(value) || IsValidUtf8(decoded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quilla::fuzz::FuzzInput input(data, size);
  if (input.empty()) return 0;
  if (input.Byte() % 2 == 0) {
    CheckAnswer(input.Rest());
  } else {
    CheckValue(input.Rest());
  }
  return 0;
}
