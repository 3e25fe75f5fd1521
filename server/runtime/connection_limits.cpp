#include "server/runtime/connection_limits.h"

#include <string_view>

#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

void Override(const std::filesystem::path& sys_ini, std::string_view key, std::size_t& limit) {
  const int value = settings::TextToInt(settings::ReadProfileString(sys_ini, sys_ini::kLimits, key));
  if (value > 0) limit = static_cast<std::size_t>(value);
}

}  // namespace

ConnectionLimits LoadConnectionLimits(const std::filesystem::path& sys_ini) {
  ConnectionLimits limits;
  Override(sys_ini, sys_ini::kLimitConnections, limits.connections);
  Override(sys_ini, sys_ini::kLimitPerAddress, limits.per_address);
  return limits;
}

}  // namespace quilla::server
