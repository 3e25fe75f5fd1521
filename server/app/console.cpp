/*
 * Runs one typed console command against a ServerEngine. The line is split at its first space into
 * a command and an argument, the argument is parsed as a number and as on/off, and each command
 * checks the form it needs and calls the engine. Results and errors go through the print callback.
 * Only "quit" returns kQuit. ConsoleLogLine and ConsoleLogPrinter turn appended log text into
 * console lines.
 */
#include "server/app/console.h"

#include <charconv>
#include <optional>

#include "server/core/server_engine.h"
#include "web/text_helpers.h"

namespace quilla::server {
namespace {

using web::TrimBlanks;

// The whole text must be a decimal number: from_chars takes a leading '-' but not a '+' or blanks,
// and any trailing character, as in "12x", or empty text gives nullopt.
std::optional<long long> ParseNumber(std::string_view s) {
  long long value = 0;
  const auto* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Only the exact lowercase words match.
std::optional<bool> ParseSwitch(std::string_view s) {
  if (s == "on") return true;
  if (s == "off") return false;
  return std::nullopt;
}

// Prints the whole trimmed line, not just the argument, and keeps the console running.
ConsoleResult BadArgument(std::string_view line,
                          const std::function<void(const std::string&)>& print) {
  print("参数错误：" + std::string(line));
  return ConsoleResult::kContinue;
}

}  // namespace

ConsoleResult ExecuteConsoleCommand(ServerEngine& engine, std::string_view line,
                                    const std::function<void(const std::string&)>& print) {
  line = TrimBlanks(line);
  if (line.empty()) return ConsoleResult::kContinue;
  // With no space, the whole line is the command and the argument is empty.
  const auto space = line.find(' ');
  const std::string_view command = line.substr(0, space);
  // The argument keeps its inner spaces; "interval" and "say" take it as typed.
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  // Both parses run for every command; each branch uses the one it needs and rejects a nullopt.
  const auto number = ParseNumber(TrimBlanks(argument));
  const auto on_off = ParseSwitch(TrimBlanks(argument));

  if (command == "quit") return ConsoleResult::kQuit;
  if (command == "help") {
    for (const char* entry : kConsoleCommands) print(entry);
  } else if (command == "start") {
    engine.StartServer();
  } else if (command == "stop") {
    engine.StopServer();
  } else if (command == "users") {
    for (const auto& u : engine.users()) {
      print(std::to_string(u.handle) + "\t" + u.name + "\t" + u.ip + "\t" + u.login_time + "\t" +
            u.state);
    }
  } else if (command == "kick" || command == "ban" || command == "unban") {
    if (!number) return BadArgument(line, print);
    const auto handle = static_cast<ClientHandle>(*number);
    // A false result means that no user has this handle.
    const bool found = command == "kick"  ? engine.Kick(handle)
                       : command == "ban" ? engine.Ban(handle)
                                          : engine.Unban(handle);
    if (!found) print("没有这个用户：" + std::to_string(*number));
  } else if (command == "allow-skip") {
    if (!on_off) return BadArgument(line, print);
    engine.SetAllowSkip(*on_off);
  } else if (command == "interval") {
    engine.SetIntervalText(std::string(argument));
  } else if (command == "seek") {
    // Only values from 0 to 1000 inclusive reach the engine.
    if (!number || *number < 0 || *number > 1000) return BadArgument(line, print);
    engine.Seek(static_cast<int>(*number));
  } else if (command == "pause") {
    engine.PauseSong();
  } else if (command == "resume") {
    engine.ResumeSong();
  } else if (command == "voice") {
    if (!on_off) return BadArgument(line, print);
    engine.SetVoiceEnabled(*on_off);
  } else if (command == "voice-select") {
    // Only the values 0 to 3 are accepted.
    if (!number || *number < 0 || *number > 3) return BadArgument(line, print);
    engine.SelectVoice(static_cast<int>(*number));
  } else if (command == "say") {
    // A false return from SendVoice prints a notice that voice announcements are off.
    if (!engine.SendVoice(std::string(argument))) print("语音播报未开启");
  } else if (command == "channel") {
    if (!number) return BadArgument(line, print);
    engine.SelectChannel(static_cast<int>(*number));
  } else if (command == "random") {
    if (!on_off) return BadArgument(line, print);
    engine.SetRandomPlay(*on_off);
  } else if (command == "queue") {
    // Rows are numbered from 0, the same indices that "play" and "delete" take.
    std::size_t row = 0;
    for (const auto& s : engine.queue()) {
      print(std::to_string(row++) + "\t" + s.requester + "\t" + s.title + "\t" + s.singer + "\t" +
            s.url + "\t" + s.cover_url);
    }
  } else if (command == "skip") {
    engine.SkipSong();
  } else if (command == "play" || command == "delete") {
    // A negative number is rejected before the cast, where it would wrap to a huge row.
    if (!number || *number < 0) return BadArgument(line, print);
    const auto row = static_cast<std::size_t>(*number);
    const bool done = command == "play" ? engine.PlayRowNow(row) : engine.DeleteRow(row);
    if (!done) print("没有这一行：" + std::to_string(*number));
  } else if (command == "clear") {
    engine.ClearQueue();
  } else {
    print("未知命令：" + std::string(command));
  }
  return ConsoleResult::kContinue;
}

// Strips leading and trailing "\r\n" pairs, then drops each '\r' that comes right before a '\n'.
// For example, "\r\nA\r\nB\r\n" becomes "A\nB". A lone '\r' or '\n' at either end is kept.
std::string ConsoleLogLine(std::string_view log_text) {
  while (log_text.starts_with("\r\n")) log_text.remove_prefix(2);
  while (log_text.ends_with("\r\n")) log_text.remove_suffix(2);
  std::string line;
  line.reserve(log_text.size());
  for (std::size_t i = 0; i < log_text.size(); ++i) {
    if (log_text[i] == '\r' && i + 1 < log_text.size() && log_text[i + 1] == '\n') continue;
    line.push_back(log_text[i]);
  }
  return line;
}

void ConsoleLogPrinter::OnLogAppended(const std::string& text) {
  std::string line = ConsoleLogLine(text);
  // Text made only of "\r\n" pairs prints nothing.
  if (!line.empty()) print_(line);
}

}  // namespace quilla::server
