#pragma once
// Raises the server's connection limits in a sys.ini, for tests and benchmarks that open
// more loopback connections (all from one address) than a school's server allows.

#include <cstddef>
#include <filesystem>
#include <string>

#include "server/core/sys_ini.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace quilla::testing {

// Sets "Limits"/"Connections" and "Limits"/"PerAddress" to `connections`; false when the
// file cannot be written.
inline bool WriteConnectionLimits(const std::filesystem::path& sys_ini, std::size_t connections) {
  const std::string value = std::to_string(connections);
  namespace keys = server::sys_ini;
  return settings::WriteProfileString(sys_ini, keys::kLimits, keys::kLimitConnections, value) &&
         settings::WriteProfileString(sys_ini, keys::kLimits, keys::kLimitPerAddress, value);
}

// A sys.ini of its own, in a temporary folder, with nothing but the limits raised.
class RaisedLimitsIni {
 public:
  explicit RaisedLimitsIni(std::size_t connections) { WriteConnectionLimits(path(), connections); }
  std::filesystem::path path() const { return dir_ / "sys.ini"; }

 private:
  TempDir dir_{"quilla-limits-"};
};

}  // namespace quilla::testing
