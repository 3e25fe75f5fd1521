/*
 * Picks the settings folder: beside the executable when that folder is writable and not named
 * "bin", otherwise under XDG_CONFIG_HOME or HOME.
 */
#include "settings/config_dir.h"

#include <unistd.h>

#include <cstdlib>

namespace quilla::settings {

std::filesystem::path ProgramDir(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path();
}

bool IsInstalledProgramDir(const std::filesystem::path& program_dir) {
  // "/usr/bin/" names the same folder as "/usr/bin".
  const std::filesystem::path normal = program_dir.lexically_normal();
  const std::filesystem::path name =
      normal.has_filename() ? normal.filename() : normal.parent_path().filename();
  return name == "bin";
}

std::filesystem::path DefaultConfigDir(const std::filesystem::path& program_dir) {
  if (!program_dir.empty() && !IsInstalledProgramDir(program_dir) &&
      access(program_dir.c_str(), W_OK) == 0) {
    return program_dir;
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::filesystem::path(xdg) / "quilla";
  }
  const char* home = std::getenv("HOME");
  // With HOME unset the result is ./.config/quilla, relative to the working directory.
  return std::filesystem::path(home != nullptr ? home : ".") / ".config" / "quilla";
}

}  // namespace quilla::settings
