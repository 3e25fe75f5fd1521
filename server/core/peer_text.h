#pragma once
// The checks every text from a peer passes before it reaches the log, the tables or the
// other listeners: its characters (text/characters.h) and its web addresses.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/characters.h"

namespace quilla::server {

using text::CharacterCount;
using text::WithoutControls;

// An http:// or https:// address with something after the scheme (any letter case).
bool IsWebAddress(std::string_view text);

}  // namespace quilla::server
