/*
 * Turns a ServerState into line-based text and back: a header line, one "switches" record, a "row"
 * record per queued song in queue order, an optional "playing" record, then "end". Serializing
 * escapes every field so that a tab or line break inside a title or lyrics never splits a record.
 * Parsing reads the lines in that shape and fails as a whole on a wrong header, an unknown record,
 * a wrong field count, a bad field or a missing end. The reader depends on the writer's field
 * order: SongFrom takes the six song fields in the order AppendRecord wrote them.
 */
#include "server/core/server_state.h"

#include <charconv>

namespace quilla::server {
namespace {

constexpr std::string_view kHeader = "quilla-server-state 1";
constexpr std::string_view kEnd = "end";

// The backslash is escaped as well, so a field holding a backslash followed by "t" is written as
// "\\t" and reads back unchanged instead of turning into a tab.
void AppendEscaped(std::string& out, std::string_view field) {
  for (char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

// Undoes AppendEscaped; a lone backslash at the end of the field, or one before any letter other
// than the four, gives nullopt and so fails the whole file.
std::optional<std::string> Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

void AppendRecord(std::string& out, std::string_view kind,
                  std::initializer_list<std::string_view> fields) {
  out += kind;
  for (std::string_view field : fields) {
    out += '\t';
    AppendEscaped(out, field);
  }
  out += '\n';
}

// Always returns at least one field, even for an empty line, so f[0] in ParseServerState is always
// valid; "a\t\tb" gives three fields, the middle one empty.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // When no tab is left, a count of npos makes substr take the rest of the line.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

template <typename Int>
std::optional<Int> Number(std::string_view text) {
  Int value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> Flag(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

// The six text fields of a song, from `fields[first]` on.
std::optional<QueuedSong> SongFrom(const std::vector<std::string_view>& fields, std::size_t first) {
  if (fields.size() < first + 6) return std::nullopt;
  // Same order as the six song fields written by SerializeServerState, for both "row" and
  // "playing".
  std::string* targets[6];
  QueuedSong song;
  targets[0] = &song.requester;
  targets[1] = &song.title;
  targets[2] = &song.singer;
  targets[3] = &song.url;
  targets[4] = &song.cover_url;
  targets[5] = &song.lyrics;
  for (std::size_t i = 0; i < 6; ++i) {
    auto text = Unescaped(fields[first + i]);
    if (!text) return std::nullopt;
    *targets[i] = std::move(*text);
  }
  return song;
}

}  // namespace

std::string SerializeServerState(const ServerState& state) {
  std::string out;
  out += kHeader;
  out += '\n';
  const auto flag = [](bool b) { return std::string_view(b ? "1" : "0"); };
  const std::string channel = std::to_string(state.channel_item);
  const std::string voice = std::to_string(state.voice);
  // The switches are written as random play, channel, voice, skip; the parser reads f[1] to f[4]
  // in this order.
  AppendRecord(out, "switches", {flag(state.random_play), channel, voice, flag(state.allow_skip)});
  for (const QueuedSong& s : state.queue) {
    AppendRecord(out, "row", {s.requester, s.title, s.singer, s.url, s.cover_url, s.lyrics});
  }
  if (const auto& p = state.playing) {
    const std::string position = std::to_string(p->position_ms);
    const QueuedSong& s = p->song;
    AppendRecord(out, "playing", {flag(p->radio), position, s.requester, s.title, s.singer,
                                  s.url, s.cover_url, s.lyrics});
  }
  out += kEnd;
  out += '\n';
  return out;
}

std::optional<ServerState> ParseServerState(std::string_view text) {
  ServerState state;
  bool header = false;
  bool ended = false;
  // Every line must end in '\n', so a text whose last line was cut off before its newline is
  // rejected.
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;  // a line cut short
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    // Checked after the line is taken, so any line after "end", even an empty one, fails the
    // parse.
    if (ended) return std::nullopt;  // nothing may follow the end
    // An empty text never sets header or ended and is rejected below.
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
      continue;
    }
    if (line == kEnd) {
      ended = true;
      continue;
    }
    const std::vector<std::string_view> f = Split(line);
    // The counts include the kind: "switches" has 1 + 4 fields, "row" 1 + 6, "playing" 1 + 2 + 6.
    // A repeated "switches" or "playing" record replaces the earlier one.
    if (f[0] == "switches" && f.size() == 5) {
      const auto random = Flag(f[1]);
      const auto channel = Number<int>(f[2]);
      const auto voice = Number<int>(f[3]);
      const auto skip = Flag(f[4]);
      if (!random || !channel || !voice || !skip) return std::nullopt;
      state.random_play = *random;
      state.channel_item = *channel;
      state.voice = *voice;
      state.allow_skip = *skip;
    } else if (f[0] == "row" && f.size() == 7) {
      auto song = SongFrom(f, 1);
      if (!song) return std::nullopt;
      state.queue.push_back(std::move(*song));
    } else if (f[0] == "playing" && f.size() == 9) {
      const auto radio = Flag(f[1]);
      const auto position = Number<std::int64_t>(f[2]);
      auto song = SongFrom(f, 3);
      if (!radio || !position || *position < 0 || !song) return std::nullopt;
      state.playing = SavedPlayingSong{std::move(*song), *radio, *position};
    } else {
      return std::nullopt;
    }
  }
  if (!ended) return std::nullopt;
  return state;
}

}  // namespace quilla::server
