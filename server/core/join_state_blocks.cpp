/*
 * Builds the ordered blocks a newly joined client receives, and caches them between joins.
 * BuildJoinState turns the current song, the controls and the queue into blocks.
 * JoinStateBlocks::Get keeps a copy of exactly those inputs and returns the stored blocks while
 * Matches finds every kept field and row still equal. Otherwise it rebuilds both.
 */
#include "server/core/join_state_blocks.h"

#include "protocol/messages.h"

namespace quilla::server {

namespace msg = quilla::protocol;

std::vector<std::string> BuildJoinState(const NowPlaying& now_playing,
                                        const ControlState& controls,
                                        const std::vector<ListedSong>& queue) {
  std::vector<std::string> blocks;
  // Three fixed blocks come before one block per queued song, so a queue of 5 rows gives 8 blocks.
  blocks.reserve(queue.size() + 3);
  blocks.push_back(
      msg::BuildFirstState(now_playing.requester, now_playing.song_text, now_playing.cover_url));
  blocks.push_back(msg::BuildRequestInterval(controls.interval_text));
  blocks.push_back(msg::BuildSkipButtonShown(controls.allow_skip));
  for (const auto& song : queue) blocks.push_back(msg::BuildQueueEntry(song.title, song.requester));
  return blocks;
}

bool JoinStateBlocks::Matches(const Inputs& kept, const NowPlaying& now_playing,
                              const ControlState& controls,
                              const std::vector<ListedSong>& queue) {
  // The queue length is compared first, which keeps the row loop below within kept.rows.
  if (kept.requester != now_playing.requester || kept.song_text != now_playing.song_text ||
      kept.cover_url != now_playing.cover_url || kept.interval_text != controls.interval_text ||
      kept.allow_skip != controls.allow_skip || kept.rows.size() != queue.size()) {
    return false;
  }
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (kept.rows[i].first != queue[i].title || kept.rows[i].second != queue[i].requester) {
      return false;
    }
  }
  return true;
}

const std::vector<std::string>& JoinStateBlocks::Get(const NowPlaying& now_playing,
                                                     const ControlState& controls,
                                                     const std::vector<ListedSong>& queue) {
  // built_ covers the first call, when the default-empty inputs_ could match an empty song and
  // queue without any blocks having been built.
  if (built_ && Matches(inputs_, now_playing, controls, queue)) return blocks_;
  blocks_ = BuildJoinState(now_playing, controls, queue);
  // rows starts empty and is filled below, so inputs_ ends up holding what the new blocks were
  // built from.
  inputs_ = {now_playing.requester, now_playing.song_text, now_playing.cover_url,
             controls.interval_text, controls.allow_skip, {}};
  inputs_.rows.reserve(queue.size());
  for (const auto& song : queue) inputs_.rows.emplace_back(song.title, song.requester);
  built_ = true;
  return blocks_;
}

}  // namespace quilla::server
