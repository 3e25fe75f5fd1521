#pragma once
// The headless console's commands about the built-in library:
//   library   the folder served, the song count, the search address, the demo notice
//   rescan    scan the folder again now

#include <functional>
#include <string>
#include <string_view>

namespace quilla::server {

class LibraryHost;

// Carries out `line` when it is one of the library's commands and returns true; returns
// false (printing nothing) for any other line. Any thread; answers through `print`, one
// line per call, without line terminator.
bool ExecuteLibraryCommand(LibraryHost& library, std::string_view line,
                           const std::function<void(const std::string&)>& print);

}  // namespace quilla::server
