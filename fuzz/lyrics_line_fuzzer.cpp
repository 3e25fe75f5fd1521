// libFuzzer target for the lyrics line lookup of the song playing: FindLyricLine over the
// lyrics a request carried, with the position text as the server makes it ("mm:ss") or
// any key, and TextAfterLast. The first input byte picks the kind of key.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "server/core/lyrics.h"

namespace {

using namespace quilla::server;
using quilla::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quilla::fuzz::FuzzInput input(data, size);
  if (input.empty()) return 0;
  std::string key;
  if (input.Byte() % 2 == 0) {
    char position[8];
    std::snprintf(position, sizeof position, "%02u:%02u", input.Byte() % 100u, input.Byte() % 60u);
    key = position;
  } else {
    key = std::string(input.Take(input.Byte() % 16));
  }
  const std::string_view lyrics = input.Rest();

  const std::string line = FindLyricLine(lyrics, key);
  if (!line.empty()) {
    Check(lyrics.find(key) != std::string_view::npos);
    Check(lyrics.find(line) != std::string_view::npos);  // a piece of the lyrics, never more
    Check(line.find('[') == std::string::npos);          // never runs into the next tag
  }
  const std::string after = TextAfterLast(lyrics, key);
  Check(lyrics.ends_with(after));
  return 0;
}
