#pragma once
// The name a listener joins with. A client never joins without one: when the settings
// hold none, the name is the desktop account's login name (never its full name, which
// should not travel the LAN unless the listener types it), else the name box's own text.
// Pure functions except LoginName; thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace quilla::client {

// The name box's text before anything is typed into it.
inline constexpr std::string_view kDesignedNickname = "你的名字";
// The longest name the server takes, in characters.
inline constexpr std::size_t kMaxNicknameChars = 64;

// Whether `name` names anybody: it holds something besides control characters and blanks.
bool IsUsableNickname(std::string_view name);
// The name for a listener who set none: `login_name` without "-" (the queue's separator)
// and control characters, cut to kMaxNicknameChars; kDesignedNickname when nothing is left.
std::string DefaultNickname(std::string_view login_name);
// The login name of the account that runs the program ("" when it cannot be read).
std::string LoginName();

}  // namespace quilla::client
