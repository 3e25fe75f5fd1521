/*
 * Writes the interval text and the voice switch to the [Wind] section of "sys.ini".
 */
#include "server/core/window_settings.h"

#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {

bool WriteWindowSettings(const std::filesystem::path& sys_ini, const std::string& interval_text,
                         bool voice_enabled) {
  const bool interval_saved =
      settings::WriteProfileString(sys_ini, sys_ini::kWind, sys_ini::kInterval, interval_text);
  const bool voice_saved = settings::WriteProfileString(sys_ini, sys_ini::kWind, sys_ini::kVoiceOn,
                                                        settings::BoolText(voice_enabled));
  // Both writes are tried even if the first fails, and the result is true only when both
  // succeeded.
  return interval_saved && voice_saved;
}

}  // namespace quilla::server
