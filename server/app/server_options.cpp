/*
 * Turns the argument list into ServerOptions and settles the two settings that may come from the
 * command line or from sys.ini. ParseServerOptions walks the arguments once: flags set booleans,
 * and valued options consume the argument after them. The first bad argument stops parsing with a
 * message. ResolvePort and ResolveAudioOutput prefer the option, then the ini value, then a
 * default.
 */
#include "server/app/server_options.h"

#include <charconv>

#include "server/core/sys_ini.h"
#include "settings/config_dir.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

// Accepts only a whole decimal text in 0..65535. For example, "8080" gives 8080, while "80x", "",
// "+80", "-1" and "70000" all give nullopt.
std::optional<int> ParsePort(const std::string& text) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 0 || value > 65535) {
    return std::nullopt;
  }
  return value;
}

std::optional<ServerOptions> Fail(std::string* error, std::string text) {
  *error = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                const std::filesystem::path& program_dir,
                                                std::string* error) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns the next argument and advances i past it, so the loop never reads it again as an
    // option. At the end of the list it returns nullopt and leaves i where it is.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "--start") {
      options.start = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--log-state-writes") {
      options.log_state_writes = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--config-dir") {
      auto dir = value();
      if (!dir) return Fail(error, "--config-dir 需要一个目录");
      options.config_dir = *dir;
    } else if (arg == "--port") {
      auto text = value();
      // A missing value and an unparsable one get the same error.
      auto port = text ? ParsePort(*text) : std::nullopt;
      if (!port) return Fail(error, "--port 需要 0 到 65535 之间的端口号");
      options.port = port;
    } else if (arg == "--audio-output") {
      auto name = value();
      if (!name) return Fail(error, "--audio-output 需要一个输出名称");
      options.audio_output = *name;
    } else if (arg == "--log") {
      auto file = value();
      if (!file || file->empty()) return Fail(error, "--log 需要一个文件");
      options.log_file = *file;
    } else if (arg == "--library") {
      auto dir = value();
      if (!dir || dir->empty()) return Fail(error, "--library 需要一个音乐文件夹");
      options.library = *dir;
    } else {
      return Fail(error, "未知参数：" + arg);
    }
  }
  // An empty --config-dir value also ends up here and falls back to the default directory.
  if (options.config_dir.empty()) options.config_dir = settings::DefaultConfigDir(program_dir);
  return options;
}

int ResolvePort(const ServerOptions& options, const std::filesystem::path& sys_ini) {
  if (options.port) return *options.port;
  // Any text that ParsePort rejects, an empty one included, yields kDefaultPort.
  const auto port = ParsePort(settings::ReadProfileString(sys_ini, sys_ini::kWind, sys_ini::kPort));
  return port.value_or(kDefaultPort);
}

std::string ResolveAudioOutput(const ServerOptions& options, const std::filesystem::path& sys_ini) {
  if (options.audio_output) return *options.audio_output;
  return settings::ReadProfileString(sys_ini, sys_ini::kAudio, sys_ini::kAudioOutput);
}

}  // namespace quilla::server
