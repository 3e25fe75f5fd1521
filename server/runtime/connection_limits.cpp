#include "server/runtime/connection_limits.h"

#include <string_view>

#include "server/core/peer_limits.h"
#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

void Override(const settings::IniDocument& ini, std::string_view key, std::size_t& limit) {
  if (const auto value = ReadLimitNumber(ini, key); value && *value > 0) {
    limit = static_cast<std::size_t>(*value);
  }
}

}  // namespace

ConnectionLimits LoadConnectionLimits(const std::filesystem::path& file) {
  ConnectionLimits limits;
  settings::IniDocument ini;
  if (!ini.Load(file)) return limits;
  Override(ini, sys_ini::kLimitConnections, limits.connections);
  Override(ini, sys_ini::kLimitPerAddress, limits.per_address);
  return limits;
}

}  // namespace quilla::server
