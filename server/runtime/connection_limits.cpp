/*
 * Reads connection caps and HTTP deadlines from the settings file. Each starts from its struct's
 * defaults, and only the keys that ReadLimitSize accepts override them. A file that fails to load
 * leaves every default in place.
 */
#include "server/runtime/connection_limits.h"

#include <algorithm>

#include "server/core/peer_limits.h"
#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

// Seconds are read like the sizes, so a 0 left after reading means the key set nothing and `limit`
// keeps its default. Larger values are capped at a day, e.g. 100000 becomes 86400 seconds.
void ReadLimitSeconds(const settings::IniDocument& ini, std::string_view key,
                      std::chrono::milliseconds& limit) {
  std::size_t seconds = 0;
  ReadLimitSize(ini, key, seconds);
  // A day is beyond any deadline worth having, and keeps the milliseconds in range.
  if (seconds != 0) limit = std::chrono::seconds(std::min<std::size_t>(seconds, 24 * 3600));
}

}  // namespace

ConnectionLimits LoadConnectionLimits(const std::filesystem::path& file) {
  ConnectionLimits limits;
  settings::IniDocument ini;
  if (!ini.Load(file)) return limits;
  ReadLimitSize(ini, sys_ini::kLimitConnections, limits.connections);
  ReadLimitSize(ini, sys_ini::kLimitPerAddress, limits.per_address);
  return limits;
}

http::HttpServerLimits LoadHttpLimits(const std::filesystem::path& file) {
  http::HttpServerLimits limits;
  settings::IniDocument ini;
  if (!ini.Load(file)) return limits;
  ReadLimitSize(ini, sys_ini::kLimitHttpConnections, limits.connections);
  ReadLimitSize(ini, sys_ini::kLimitHttpPerAddress, limits.per_address);
  ReadLimitSeconds(ini, sys_ini::kLimitHttpHeadSeconds, limits.deadlines.head);
  ReadLimitSeconds(ini, sys_ini::kLimitHttpBodySeconds, limits.deadlines.body);
  ReadLimitSeconds(ini, sys_ini::kLimitHttpIdleSeconds, limits.deadlines.idle);
  return limits;
}

}  // namespace quilla::server
