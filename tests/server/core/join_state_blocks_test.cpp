// The join state kept between joins: after any change to what it is made of, it is the
// state built afresh, never the one kept from before.

#include "server/core/join_state_blocks.h"

#include <gtest/gtest.h>

#include <functional>

namespace quilla::server {
namespace {

// Bundles the three inputs that JoinStateBlocks::Get and BuildJoinState take, so one case can
// change any of them.
struct State {
  NowPlaying now_playing;
  ControlState controls;
  std::vector<ListedSong> queue;
};

// Every field starts out non-empty and the queue holds two rows, so each case below changes a real
// value.
State Start() {
  State s;
  s.now_playing.requester = "Ann";
  s.now_playing.song_text = "One - Singer";
  s.now_playing.cover_url = "http://127.0.0.1/one.jpg";
  s.controls.interval_text = "7";
  s.controls.allow_skip = true;
  s.queue = {ListedSong{"Two", "Bob"}, ListedSong{"Three", "Cid"}};
  return s;
}

// Each case changes exactly one input. The "nothing" case checks that unchanged input still gives
// the freshly built state.
TEST(JoinStateBlocksTest, EveryChangeToWhatTheStateShowsRebuildsIt) {
  const struct {
    const char* name;
    std::function<void(State&)> change;
  } cases[] = {
      {"nothing", [](State&) {}},
      {"requester", [](State& s) { s.now_playing.requester = "Bea"; }},
      {"song", [](State& s) { s.now_playing.song_text = "当前暂无播放歌曲"; }},
      {"cover", [](State& s) { s.now_playing.cover_url = ""; }},
      {"interval", [](State& s) { s.controls.interval_text = "8"; }},
      {"skip", [](State& s) { s.controls.allow_skip = false; }},
      {"a row's title", [](State& s) { s.queue[1].title = "Four"; }},
      {"a row's requester", [](State& s) { s.queue[0].requester = "Dee"; }},
      {"a row added", [](State& s) { s.queue.push_back(ListedSong{"Five", "Eve"}); }},
      {"a row removed", [](State& s) { s.queue.pop_back(); }},
      {"rows swapped", [](State& s) { std::swap(s.queue[0], s.queue[1]); }},
      {"queue emptied", [](State& s) { s.queue.clear(); }},
  };
  for (const auto& c : cases) {
    // A new cache for each case, so the first Get fills it from the baseline and the second must
    // notice the single change.
    JoinStateBlocks kept;
    State s = Start();
    // Confirms the cache matches a fresh build before the change, so a later mismatch can only
    // come from the change.
    ASSERT_EQ(kept.Get(s.now_playing, s.controls, s.queue),
              BuildJoinState(s.now_playing, s.controls, s.queue));
    c.change(s);
    EXPECT_EQ(kept.Get(s.now_playing, s.controls, s.queue),
              BuildJoinState(s.now_playing, s.controls, s.queue))
        << c.name;
  }
}

// After one different state comes between, returning to the starting values must again give the
// first blocks and not the ones from the change.
TEST(JoinStateBlocksTest, ChangingBackAfterAChangeGivesTheFirstStateAgain) {
  JoinStateBlocks kept;
  State s = Start();
  const std::vector<std::string> first = kept.Get(s.now_playing, s.controls, s.queue);
  s.queue.pop_back();
  ASSERT_NE(kept.Get(s.now_playing, s.controls, s.queue), first);
  // Rebuilds equal values in new objects, so the third Get sees inputs equal to the first ones.
  s = Start();
  EXPECT_EQ(kept.Get(s.now_playing, s.controls, s.queue), first);
}

}  // namespace
}  // namespace quilla::server
