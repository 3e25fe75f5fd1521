/*
 * Builds ServiceSettings from the services section of sys.ini on top of given defaults, with
 * Override replacing one field per key. BuiltInLibrary instead points the three service bases at a
 * loopback port and keeps the default credentials.
 */
#include "server/voice/service_settings.h"

#include <string_view>
#include <utility>

#include "server/core/sys_ini.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

void Override(const settings::IniDocument& ini, std::string_view key, bool is_base,
              std::string& value) {
  std::optional<std::string> stored = ini.Get(sys_ini::kServices, key);
  if (!stored) return;
  if (is_base) {
    while (!stored->empty() && stored->back() == '/') stored->pop_back();
  }
  // An empty entry would leave no address at all; it counts as not set.
  if (!stored->empty()) value = std::move(*stored);
}

}  // namespace

ServiceSettings ServiceSettings::Load(const std::filesystem::path& sys_ini,
                                      ServiceSettings defaults) {
  ServiceSettings services = std::move(defaults);
  settings::IniDocument ini;
  // A file that cannot be loaded leaves every default in place.
  if (!ini.Load(sys_ini)) return services;
  Override(ini, sys_ini::kRadio, true, services.radio);
  Override(ini, sys_ini::kSpeechToken, true, services.speech_token);
  Override(ini, sys_ini::kSpeechAudio, true, services.speech_audio);
  Override(ini, sys_ini::kSpeechClientId, false, services.speech_client_id);
  Override(ini, sys_ini::kSpeechClientSecret, false, services.speech_client_secret);
  return services;
}

ServiceSettings ServiceSettings::Load(const std::filesystem::path& sys_ini) {
  return Load(sys_ini, ServiceSettings());
}

ServiceSettings ServiceSettings::BuiltInLibrary(int library_port) {
  ServiceSettings services;
  const std::string base = "http://127.0.0.1:" + std::to_string(library_port);
  services.radio = base;
  services.speech_token = base;
  services.speech_audio = base;
  return services;
}

}  // namespace quilla::server
