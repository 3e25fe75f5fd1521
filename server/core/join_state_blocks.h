#pragma once
// The join state's blocks, kept from one join to the next. Building them compresses one
// block per queued song; a class connecting at once would build the same blocks for every
// newcomer. The blocks are rebuilt only when something they are made of has changed.
//
// Engine thread only.

#include <string>
#include <utility>
#include <vector>

#include "server/core/engine_types.h"

namespace quilla::server {

// The song playing, the request interval, whether the skip button shows, then one entry
// per queued song.
std::vector<std::string> BuildJoinState(const NowPlaying& now_playing,
                                        const ControlState& controls,
                                        const std::vector<ListedSong>& queue);

class JoinStateBlocks {
 public:
  // Equal to BuildJoinState of the same arguments; valid until the next call.
  const std::vector<std::string>& Get(const NowPlaying& now_playing, const ControlState& controls,
                                      const std::vector<ListedSong>& queue);

 private:
  // Exactly what BuildJoinState reads.
  struct Inputs {
    std::string requester, song_text, cover_url, interval_text;
    bool allow_skip = false;
    std::vector<std::pair<std::string, std::string>> rows;  // title, requester
  };
  static bool Matches(const Inputs& kept, const NowPlaying& now_playing,
                      const ControlState& controls, const std::vector<ListedSong>& queue);

  bool built_ = false;
  Inputs inputs_;
  std::vector<std::string> blocks_;
};

}  // namespace quilla::server
