#pragma once
// The command line of quilla_server and the files it points at.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quilla::server {

struct ServerOptions {
  std::filesystem::path config_dir;        // where "sys.ini" lives
  std::optional<int> port;                 // --port: overrides "Wind"/"端口"
  std::optional<std::string> audio_output; // --audio-output: overrides "Audio"/"Output"
  bool start = false;                      // --start: press "启动服务端" at once
  bool headless = false;                   // --headless: no window, console on stdin
  bool log_state_writes = false;           // --log-state-writes: a line per state file write
  std::optional<std::string> library;      // --library: overrides "Library"/"Folder"
  std::optional<std::filesystem::path> log_file;  // --log: every log line also goes here
  bool help = false;                       // --help: print kServerUsage and kServerOptionHelp
  bool version = false;                    // --version: print the version
};

// Parses `args` (without the program name). On a bad argument returns nullopt and fills
// `error`. `program_dir` is the directory of the executable, used for the default
// configuration directory.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                const std::filesystem::path& program_dir,
                                                std::string* error);

inline constexpr int kDefaultPort = 800;
// The listening port: `options.port`, else "Wind"/"端口" from `sys_ini`, else 800.
int ResolvePort(const ServerOptions& options, const std::filesystem::path& sys_ini);
// The audio output: `options.audio_output`, else "Audio"/"Output" from `sys_ini` ("" = default).
std::string ResolveAudioOutput(const ServerOptions& options, const std::filesystem::path& sys_ini);

inline constexpr const char* kServerUsage =
    "用法: quilla_server [--config-dir DIR] [--port N] [--audio-output NAME] [--start] [--headless]"
    " [--library DIR] [--log FILE] [--log-state-writes]";
// What --help prints below the usage line: one line per option.
inline constexpr const char* kServerOptionHelp =
    "  --config-dir DIR     sys.ini 所在的目录（默认：可写的程序目录，安装后为 ~/.config/quilla）\n"
    "  --port N             监听端口 N（0-65535），代替 sys.ini 的 [Wind] 端口（默认 800）\n"
    "  --audio-output NAME  声音输出（mpv 输出名，如 alsa、pulse；null 为无声），代替 [Audio] Output\n"
    "  --start              启动后立即启动服务端\n"
    "  --headless           不开窗口，从标准输入读取控制台命令\n"
    "  --library DIR        内置曲库的音乐文件夹，代替 sys.ini 的 [Library] Folder\n"
    "  --log FILE           把每一行日志加上时间追加到文件 FILE\n"
    "  --log-state-writes   每次写完状态文件（点歌队列、当前歌曲）在标准输出打印一行\n"
    "  -h, --help           显示本帮助并退出\n"
    "  --version            显示版本并退出\n";

}  // namespace quilla::server
