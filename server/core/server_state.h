#pragma once
// What the server keeps across a restart or a crash beside "sys.ini": the queue (every
// field of every row, in order), the song playing and where it was, and the operator's
// switches that "sys.ini" does not hold (random play, radio channel, voice, skip
// permission). The interval and the voice switch stay in "sys.ini" alone.
//
// The file is UTF-8 text, one record a line, fields separated by tabs with "\\", "\t",
// "\r" and "\n" escaped; it ends with a line "end", so a file cut short is told apart
// from a whole one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/engine_types.h"

namespace quilla::server {

// The song playing: a requested song or one of the radio's, and its position.
struct SavedPlayingSong {
  QueuedSong song;           // for a radio song: requester is the radio, singer the artist
  bool radio = false;
  std::int64_t position_ms = 0;
};

struct ServerState {
  std::vector<QueuedSong> queue;  // the ids are not kept: a restored row gets a new one
  std::optional<SavedPlayingSong> playing;
  bool random_play = false;
  int channel_item = -1;  // -1: none chosen yet
  int voice = 0;
  bool allow_skip = false;
};

std::string SerializeServerState(const ServerState& state);
// nullopt for a file that is cut short, holds an unknown record or a malformed field.
std::optional<ServerState> ParseServerState(std::string_view text);

}  // namespace quilla::server
