/*
 * Walks UTF-8 text one code point at a time with encoding::NextCodePoint, which moves pos past
 * each character, so counting, cutting and filtering all agree on where a character ends.
 */
#include "text/characters.h"

#include "encoding/utf8.h"

namespace quilla::text {
namespace {

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = encoding::NextCodePoint(text, pos);
    // Copies the character's own bytes rather than re-encoding cp, so a malformed byte is kept
    // exactly as it was.
    if (!IsControl(cp)) out.append(text.substr(start, pos - start));
  }
  return out;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) encoding::NextCodePoint(text, pos);
  return count;
}

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
    encoding::NextCodePoint(text, pos);
  }
  return text.substr(0, pos);
}

}  // namespace quilla::text
