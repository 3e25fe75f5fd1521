#include "server/runtime/connection_limits.h"

#include "server/core/peer_limits.h"
#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {

ConnectionLimits LoadConnectionLimits(const std::filesystem::path& file) {
  ConnectionLimits limits;
  settings::IniDocument ini;
  if (!ini.Load(file)) return limits;
  ReadLimitSize(ini, sys_ini::kLimitConnections, limits.connections);
  ReadLimitSize(ini, sys_ini::kLimitPerAddress, limits.per_address);
  return limits;
}

}  // namespace quilla::server
