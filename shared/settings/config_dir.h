#pragma once
// Where a program keeps its settings files.

#include <filesystem>

namespace quilla::settings {

// The folder of the running executable (/proc/self/exe), or of `argv0` made absolute when
// that link cannot be read.
std::filesystem::path ProgramDir(const char* argv0);

// True when `program_dir` is an installed program's folder: a folder named "bin"
// (/usr/bin, /usr/local/bin, ~/.local/bin, <prefix>/bin), the layout the packages and
// `cmake --install` give. Such a folder belongs to the package manager or the installer,
// never to the program's settings. Pure.
bool IsInstalledProgramDir(const std::filesystem::path& program_dir);

// The program's own directory when it is writable and not an installed program's folder
// (the files have always lain beside the executable of an unpacked or built program),
// otherwise $XDG_CONFIG_HOME/quilla (or ~/.config/quilla). Whoever runs an installed
// program, root included, never gets its settings written under the install prefix.
// Does not create the directory.
std::filesystem::path DefaultConfigDir(const std::filesystem::path& program_dir);

}  // namespace quilla::settings
