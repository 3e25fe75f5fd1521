#pragma once
// The operator console of a headless server: one command per line, carried out on the
// engine thread.

#include <functional>
#include <string>
#include <string_view>

#include "server/core/engine_observer.h"

namespace quilla::server {

class ServerEngine;

enum class ConsoleResult { kContinue, kQuit };

// What "help" prints: every console command with its arguments, one per line (the
// library's commands included, which ExecuteLibraryCommand carries out).
inline constexpr const char* kConsoleCommands[] = {
    "start / stop                 启动 / 关闭服务端",
    "users                        在线用户（句柄、用户、IP、登陆时间、状态）",
    "kick|ban|unban 句柄          踢出此人 / 禁止点歌 / 解除封印",
    "allow-skip on|off            允许客户端切歌",
    "interval 文本                用户点歌时间间隔",
    "random on|off                随机播放（电台补空）",
    "channel 序号                 随机播放电台",
    "voice on|off                 语音播报",
    "voice-select 0-3             播报声音",
    "say 文本                     语音播报这段文字",
    "queue                        点歌列表（行号、点歌用户、歌曲、歌手、连接、图片）",
    "play|delete 行号             立即播放 / 删除这一行",
    "clear                        清空点歌列表",
    "skip / pause / resume        切歌 / 暂停 / 继续",
    "seek 0-1000                  跳到歌曲的这个位置",
    "library / rescan             曲库状态 / 重新扫描曲库",
    "help                         本列表",
    "quit                         保存设置并退出",
};

// Carries out one console line on `engine` (engine thread). Answers and errors are
// written through `print`, one line per call, without line terminator. `quit` returns
// kQuit and leaves the exit save to the caller.
ConsoleResult ExecuteConsoleCommand(ServerEngine& engine, std::string_view line,
                                    const std::function<void(const std::string&)>& print);

// The log text of one append as a console line: without its leading and trailing CR LF,
// inner line breaks kept. Empty when the append held nothing but line breaks.
std::string ConsoleLogLine(std::string_view log_text);

// Prints every log append through `print`, one line each.
class ConsoleLogPrinter final : public EngineObserver {
 public:
  explicit ConsoleLogPrinter(std::function<void(const std::string&)> print)
      : print_(std::move(print)) {}
  void OnLogAppended(const std::string& text) override;

 private:
  std::function<void(const std::string&)> print_;
};

}  // namespace quilla::server
