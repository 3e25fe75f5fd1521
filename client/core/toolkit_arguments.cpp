#include "client/core/toolkit_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quilla::client {
namespace {

// The toolkit's options that take a value (as the next argument, or after "=").
constexpr std::array<std::string_view, 16> kWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",       "qwindowgeometry",
    "geometry", "qwindowtitle",       "title",         "qwindowicon",  "icon",
    "session",  "style",              "stylesheet",    "display",      "name",
    "visual"};
// The toolkit's switches, and the one that takes its value only after "=".
constexpr std::array<std::string_view, 7> kSwitches = {
    "reverse", "widgetcount", "testability", "nograb", "dograb", "sync", "qmljsdebugger"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> WithoutToolkitArguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (!name.starts_with('-')) {
      kept.push_back(args[i]);
      continue;
    }
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    const auto equals = name.find('=');
    const bool has_value = equals != std::string_view::npos;
    name = name.substr(0, equals);
    if (Contains(kWithValue, name)) {
      if (!has_value) ++i;  // its value
    } else if (!Contains(kSwitches, name)) {
      kept.push_back(args[i]);
    }
  }
  return kept;
}

}  // namespace quilla::client
