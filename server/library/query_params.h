#pragma once
// Reading the query parameters of the library's radio and speech answers, apart from the
// routes so that the reading can be tested and fuzzed on its own. Pure.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/library/song.h"

namespace quilla::server::library {

inline constexpr std::size_t kMaxSongIdsPerRequest = 50;
inline constexpr std::size_t kMaxSpeechTextBytes = 1024;

// "12" or "12,7,30": decimal ids, each of 1 to 18 digits, at most kMaxSongIdsPerRequest of
// them. nullopt for anything else.
std::optional<std::vector<SongId>> ParseSongIds(std::string_view text);

// A text to speak, from the "tex" and "per" parameters.
struct SpeechAsk {
  std::string text;  // UTF-8
  int voice = 0;     // 0 .. kSpeechVoices - 1
};

// Why a "tex" is not spoken: the speech service's error number and message.
struct SpeechRefusal {
  int code = 0;
  std::string why;
};

// "tex" is spoken when it is UTF-8, holds more than blanks and is at most
// kMaxSpeechTextBytes long. "per" picks the voice: one digit below kSpeechVoices, anything
// else is voice 0.
std::variant<SpeechAsk, SpeechRefusal> ReadSpeechAsk(std::string tex, std::string_view per);

}  // namespace quilla::server::library
