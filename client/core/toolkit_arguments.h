#pragma once
// The arguments Qt takes for itself ("-platform NAME", "-style=NAME", "-reverse", each also
// with two dashes), so that the program's own options can be read before the toolkit
// starts: starting it needs a display, and a bad option must be answered without one.

#include <string>
#include <vector>

namespace quilla::client {

// `args` (without the program name) without the toolkit's arguments and their values,
// in their order. A value option at the end without its value is dropped too.
std::vector<std::string> WithoutToolkitArguments(const std::vector<std::string>& args);

}  // namespace quilla::client
