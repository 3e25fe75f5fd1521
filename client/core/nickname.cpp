/*
 * Checks and derives listener nicknames, and reads the login name from the password database,
 * falling back to the USER variable.
 */
#include "client/core/nickname.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "text/characters.h"

namespace quilla::client {

bool IsUsableNickname(std::string_view name) {
  // " \t " becomes "  " once control characters are dropped; no character other than a blank is
  // left, so the name is not usable.
  return text::WithoutControls(name).find_first_not_of(' ') != std::string::npos;
}

std::string DefaultNickname(std::string_view login_name) {
  std::string name = text::WithoutControls(login_name);
  // Hyphens are removed before the cut, so the length limit counts only characters that are kept.
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  name = std::string(text::FirstCharacters(name, kMaxNicknameChars));
  return IsUsableNickname(name) ? name : std::string(kDesignedNickname);
}

std::string LoginName() {
  // The password database names the account even without a terminal or a login session.
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  // The reentrant lookup is used; a non-zero result or a null entry falls through to USER.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  const char* user = std::getenv("USER");
  // Empty when neither source names the account.
  return user != nullptr ? user : "";
}

}  // namespace quilla::client
