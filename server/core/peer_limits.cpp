/*
 * Reads the "Limits" section of sys.ini over the PeerLimits defaults. ReadLimitNumber accepts only
 * a complete whole number. ReadLimitSize takes it when it is above 0, and ReadDuration when it is
 * 0 or more; anything else keeps the default.
 */
#include "server/core/peer_limits.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

// The whole number under "Limits"/`key`; nullopt when the key is missing or its value is
// not a whole number.
std::optional<long long> ReadLimitNumber(const settings::IniDocument& ini, std::string_view key) {
  const std::string text = ini.GetOr(sys_ini::kLimits, key);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must consume the whole text: "12abc", " 12", "+12" and out-of-range values all
  // fail, and an empty value is rejected explicitly.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <typename Duration>
void ReadDuration(const settings::IniDocument& ini, std::string_view key, Duration& limit) {
  // Unlike a size, 0 is accepted here. The number is read in Duration's own unit, so 1500 for a
  // milliseconds field means 1.5 s.
  if (const auto value = ReadLimitNumber(ini, key); value && *value >= 0) limit = Duration(*value);
}

}  // namespace

void ReadLimitSize(const settings::IniDocument& ini, std::string_view key, std::size_t& limit) {
  if (const auto value = ReadLimitNumber(ini, key); value && *value > 0) {
    limit = static_cast<std::size_t>(*value);
  }
}

PeerLimits ReadPeerLimits(const std::filesystem::path& file) {
  PeerLimits limits;
  settings::IniDocument ini;
  // A file that fails to load returns every default.
  if (!ini.Load(file)) return limits;
  ReadLimitSize(ini, sys_ini::kLimitName, limits.name_chars);
  ReadLimitSize(ini, sys_ini::kLimitTitle, limits.title_chars);
  ReadLimitSize(ini, sys_ini::kLimitAddress, limits.address_bytes);
  ReadLimitSize(ini, sys_ini::kLimitLyrics, limits.lyrics_bytes);
  ReadLimitSize(ini, sys_ini::kLimitVoice, limits.voice_chars);
  ReadLimitSize(ini, sys_ini::kLimitQueue, limits.queue_rows);
  ReadDuration(ini, sys_ini::kLimitVoiceSeconds, limits.voice_interval);
  ReadDuration(ini, sys_ini::kLimitJoinSeconds, limits.join_deadline);
  ReadDuration(ini, sys_ini::kLimitKickMilliseconds, limits.kick_grace);
  return limits;
}

}  // namespace quilla::server
