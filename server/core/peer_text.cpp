#include "server/core/peer_text.h"

#include <cctype>


namespace quilla::server {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    // Only text is folded, so lower_prefix must already be lowercase. The unsigned char cast keeps
    // UTF-8 bytes valid for tolower.
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view text) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (text.size() > scheme.size() && StartsWithNoCase(text, scheme)) return true;
  }
  return false;
}

}  // namespace quilla::server
