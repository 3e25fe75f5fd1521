// libFuzzer target for the server's state file: ParseServerState over any text, and
// SerializeServerState of a state made from the input, which must read back unchanged.
// The first input byte picks the direction.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "server/core/server_state.h"

namespace {

using namespace quilla::server;
using quilla::fuzz::Check;
using quilla::fuzz::FuzzInput;

void CheckParse(std::string_view text) {
  const auto state = ParseServerState(text);
  if (!state) return;
  if (state->playing) Check(state->playing->position_ms >= 0);
  // Written out, a state that was read reads back as the same state.
  const std::string written = SerializeServerState(*state);
  const auto reread = ParseServerState(written);
  Check(reread.has_value());
  Check(SerializeServerState(*reread) == written);
}

QueuedSong SongFrom(FuzzInput& input) {
  QueuedSong song;
  for (std::string* field :
       {&song.requester, &song.title, &song.singer, &song.url, &song.cover_url, &song.lyrics}) {
    *field = std::string(input.Take(input.Byte()));
  }
  return song;
}

void CheckWrite(FuzzInput& input) {
  ServerState state;
  const std::uint8_t switches = input.Byte();
  state.random_play = switches & 1;
  state.allow_skip = switches & 2;
  state.channel_item = static_cast<int>(input.Number(4));
  state.voice = static_cast<int>(input.Number(4));
  if (switches & 4) {
    state.playing = SavedPlayingSong{SongFrom(input), (switches & 8) != 0,
                                     static_cast<std::int64_t>(input.Number(8) >> 1)};
  }
  while (!input.empty()) state.queue.push_back(SongFrom(input));

  const std::string written = SerializeServerState(state);
  const auto reread = ParseServerState(written);
  Check(reread.has_value());
  Check(SerializeServerState(*reread) == written);
  Check(reread->queue.size() == state.queue.size());
  for (std::size_t i = 0; i < state.queue.size(); ++i) {
    Check(reread->queue[i].title == state.queue[i].title);
    Check(reread->queue[i].lyrics == state.queue[i].lyrics);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  if (input.empty()) return 0;
  if (input.Byte() % 2 == 0) {
    CheckParse(input.Rest());
  } else {
    CheckWrite(input);
  }
  return 0;
}
