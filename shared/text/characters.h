#pragma once
// UTF-8 text by characters (code points): counting, cutting, and removing the control
// characters that would let a text forge a log line or break a table row. Pure functions,
// thread-safe; a malformed byte counts as one character and is kept as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace quilla::text {

// UTF-8 `text` without control characters (C0 and C1, DEL; CR and LF included).
std::string WithoutControls(std::string_view text);
// Characters (code points) of UTF-8 `text`; a malformed byte counts as one.
std::size_t CharacterCount(std::string_view text);
// The first `count` characters of `text` (all of it when it has no more), never cutting
// a character apart.
std::string_view FirstCharacters(std::string_view text, std::size_t count);

}  // namespace quilla::text
