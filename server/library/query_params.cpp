/*
 * Parses the id lists and speech parameters of radio and speech requests into values or refusals.
 */
#include "server/library/query_params.h"

#include <charconv>

#include "encoding/utf8.h"
#include "server/library/speech_synthesizer.h"

namespace quilla::server::library {

std::optional<std::vector<SongId>> ParseSongIds(std::string_view text) {
  std::vector<SongId> ids;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    const std::size_t length = end - start;
    // An empty piece refuses the whole list, so "1,,2", ",1" and "1," all give nullopt.
    if (length == 0 || length > 18) return std::nullopt;
    SongId id = 0;
    const char* first = text.data() + start;
    const auto [stop, error] = std::from_chars(first, first + length, id);
    // The whole piece must be digits: "12a" stops early, and a leading sign is refused.
    if (error != std::errc() || stop != first + length || *first == '-' || *first == '+') {
      return std::nullopt;
    }
    ids.push_back(id);
    // Checked after each push, so the 51st id refuses the list.
    if (ids.size() > kMaxSongIdsPerRequest) return std::nullopt;
    if (comma == std::string_view::npos) return ids;
    start = comma + 1;
  }
}

std::variant<SpeechAsk, SpeechRefusal> ReadSpeechAsk(std::string tex, std::string_view per) {
  // Length is checked first, so an overlong text gets 513 even when it is blank or not UTF-8.
  if (tex.size() > kMaxSpeechTextBytes) {
    return SpeechRefusal{513, "tex is " + std::to_string(tex.size()) + " bytes long; at most " +
                                  std::to_string(kMaxSpeechTextBytes) + " are spoken"};
  }
  if (tex.find_first_not_of(" \t\r\n") == std::string::npos) {
    return SpeechRefusal{501, "tex is empty"};
  }
  if (!encoding::IsValidUtf8(tex)) return SpeechRefusal{501, "tex is not UTF-8"};
  // per "1" gives voice 1 when kSpeechVoices exceeds 1; "" and "12" are not one character and give
  // voice 0.
  const bool voice_digit = per.size() == 1 && per[0] >= '0' && per[0] < '0' + kSpeechVoices;
  return SpeechAsk{std::move(tex), voice_digit ? per[0] - '0' : 0};
}

}  // namespace quilla::server::library
