// The radio's list on its own: which answer counts, the cursor, and the retry of an empty
// list, with a hand-moved clock.

#include "server/core/radio_playlist.h"

#include <gtest/gtest.h>

namespace quilla::server {
namespace {

using Kind = RadioPlaylist::Next::Kind;
using std::chrono::seconds;

// The list reads the time through the lambda, so each test moves now by hand instead of waiting.
class RadioPlaylistTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  RadioPlaylist list{[this] { return now; }};
};

TEST_F(RadioPlaylistTest, OnlyTheNewestFetchCounts) {
  list.SetChannel("public_tuijian_rege");
  // Each BeginFetch returns a new serial, and only the answer carrying the latest serial is taken.
  const std::uint64_t first = list.BeginFetch();
  const std::uint64_t second = list.BeginFetch();  // another channel was chosen meanwhile
  // While a fetch is under way there is no song to give, only the instruction to wait for the
  // list.
  EXPECT_EQ(list.TakeNext().kind, Kind::kWaitForList);
  EXPECT_FALSE(list.ListFetched(first, {"old"}));
  EXPECT_TRUE(list.fetch_under_way()) << "the old answer changes nothing";
  EXPECT_TRUE(list.ids().empty());
  EXPECT_TRUE(list.ListFetched(second, {"a", "b"})) << "a song fell due while it came";
  EXPECT_FALSE(list.fetch_under_way());
  EXPECT_EQ(list.ids(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RadioPlaylistTest, TheCursorWalksTheListAndTheEndAsksAgain) {
  list.ListFetched(list.BeginFetch(), {"a", "b", "c"});
  std::vector<std::string> played;
  std::vector<bool> refetch;
  for (int i = 0; i < 3; ++i) {
    const RadioPlaylist::Next next = list.TakeNext();
    ASSERT_EQ(next.kind, Kind::kSong);
    played.push_back(next.id);
    refetch.push_back(list.Advance());
  }
  EXPECT_EQ(played, (std::vector<std::string>{"a", "b", "c"}));
  // Advance returns true only when the cursor passes the last of the three ids, asking for a new
  // list.
  EXPECT_EQ(refetch, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(list.cursor(), 3);
  list.BeginFetch();
  // A new fetch moves the cursor from 3 back to 1.
  EXPECT_EQ(list.cursor(), 1);
}

TEST_F(RadioPlaylistTest, AnEmptyListIsAskedAgainOnlyAfterTheRetryTime) {
  list.ListFetched(list.BeginFetch(), {});
  EXPECT_TRUE(list.EmptyAfterFetch());
  struct Step {
    seconds later;
    Kind kind;
    bool first_empty;
  };
  // An empty answer gives kEmpty until 30 seconds have passed, then kFetchFirst; first_empty is
  // true only on the first kEmpty after that answer.
  const Step steps[] = {
      {seconds(0), Kind::kEmpty, true},
      {seconds(29), Kind::kEmpty, false},  // logged once only
      {seconds(30), Kind::kFetchFirst, false},
  };
  for (const Step& s : steps) {
    now = std::chrono::steady_clock::time_point{} + s.later;
    const RadioPlaylist::Next next = list.TakeNext();
    EXPECT_EQ(next.kind, s.kind) << s.later.count();
    EXPECT_EQ(next.first_empty, s.first_empty) << s.later.count();
  }
  // Songs again: the next empty list is told once more.
  list.ListFetched(list.BeginFetch(), {"a"});
  EXPECT_FALSE(list.EmptyAfterFetch());
  list.ListFetched(list.BeginFetch(), {});
  EXPECT_TRUE(list.TakeNext().first_empty);
}

TEST_F(RadioPlaylistTest, AWishForASongLastsUntilTheListOrAnotherStart) {
  const std::uint64_t fetch = list.BeginFetch();
  list.WantSong();
  list.ForgetWantedSong();  // another song started meanwhile
  // ListFetched returns true only while a wish from WantSong still stands; ForgetWantedSong
  // withdrew it, so the list arrives with no song due.
  EXPECT_FALSE(list.ListFetched(fetch, {"a"}));
  const std::uint64_t again = list.BeginFetch();
  list.WantSong();
  EXPECT_TRUE(list.ListFetched(again, {"a"}));
}

TEST_F(RadioPlaylistTest, BeforeTheFirstFetchTheListIsFetchedFirst) {
  // With no fetch yet, the list does not count as empty after a fetch; it must be fetched first.
  EXPECT_FALSE(list.EmptyAfterFetch());
  EXPECT_EQ(list.TakeNext().kind, Kind::kFetchFirst);
}

}  // namespace
}  // namespace quilla::server
