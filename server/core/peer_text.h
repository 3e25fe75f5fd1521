#pragma once
// The checks every text from a peer passes before it reaches the log, the tables or the
// other listeners.

#include <cstddef>
#include <string>
#include <string_view>

namespace quilla::server {

// UTF-8 `text` without control characters (C0 and C1, DEL; CR and LF included), so that
// nobody can forge a log line or break a table row.
std::string WithoutControls(std::string_view text);
// Characters (code points) of UTF-8 `text`; a malformed byte counts as one.
std::size_t CharacterCount(std::string_view text);
// An http:// or https:// address with something after the scheme (any letter case).
bool IsWebAddress(std::string_view text);

}  // namespace quilla::server
