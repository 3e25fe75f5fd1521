#include "server/core/peer_limits.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

void ReadSize(const std::filesystem::path& sys_ini, std::string_view key, std::size_t& limit) {
  if (const auto value = ReadLimitNumber(sys_ini, key); value && *value > 0) {
    limit = static_cast<std::size_t>(*value);
  }
}

template <typename Duration>
void ReadDuration(const std::filesystem::path& sys_ini, std::string_view key, Duration& limit) {
  if (const auto value = ReadLimitNumber(sys_ini, key); value && *value >= 0) limit = Duration(*value);
}

}  // namespace

std::optional<long long> ReadLimitNumber(const std::filesystem::path& sys_ini, std::string_view key) {
  const std::string text = settings::ReadProfileString(sys_ini, sys_ini::kLimits, key);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

PeerLimits ReadPeerLimits(const std::filesystem::path& sys_ini) {
  PeerLimits limits;
  std::error_code ec;
  if (!std::filesystem::exists(sys_ini, ec)) return limits;
  ReadSize(sys_ini, sys_ini::kLimitName, limits.name_chars);
  ReadSize(sys_ini, sys_ini::kLimitTitle, limits.title_chars);
  ReadSize(sys_ini, sys_ini::kLimitAddress, limits.address_bytes);
  ReadSize(sys_ini, sys_ini::kLimitLyrics, limits.lyrics_bytes);
  ReadSize(sys_ini, sys_ini::kLimitVoice, limits.voice_chars);
  ReadSize(sys_ini, sys_ini::kLimitQueue, limits.queue_rows);
  ReadDuration(sys_ini, sys_ini::kLimitVoiceSeconds, limits.voice_interval);
  ReadDuration(sys_ini, sys_ini::kLimitJoinSeconds, limits.join_deadline);
  ReadDuration(sys_ini, sys_ini::kLimitKickMilliseconds, limits.kick_grace);
  return limits;
}

}  // namespace quilla::server
