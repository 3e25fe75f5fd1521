/*
 * Tests the request limiter, the request and answer cycle of SongRequests, and the right-click
 * menus of the song lists. ManualClock supplies the monotonic time, so the interval and
 * five-second checks fall on exact milliseconds. Outbox keeps each block sent and can refuse
 * sends. A request passes the row check, the check for a request still waiting and the limiter,
 * and only then is sent. Answers are matched to waiting requests in the order they were sent, and
 * only an acceptance records a history row, starts the interval and changes the count.
 */
#include "client/requests/song_requests.h"

#include <gtest/gtest.h>

#include "client/requests/list_menus.h"
#include "protocol/messages.h"
#include "support/outbox.h"

namespace quilla::client {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A clock the test moves by hand.
struct ManualClock {
  // Only differences from this starting point matter to the tests.
  Clock::time_point now = Clock::time_point(1000h);
  MonotonicClock Source() {
    // The lambda captures this, so the ManualClock must outlive any limiter or SongRequests built
    // from it.
    return [this] { return now; };
  }
};

SongRecord Song(const std::string& title) {
  return {title, title + " singer", "http://music.example/" + title + ".mp3",
          "http://music.example/" + title + ".jpg", "[00:01.00]" + title};
}

using testing::Outbox;

// Each case starts a fresh limiter; a step's time is measured from the case's start, not from the
// previous step.
TEST(RequestLimiter, TheIntervalTable) {
  struct Step {
    std::chrono::milliseconds at;  // since the first attempt
    std::int32_t interval_s;
    bool accepted;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Trace of the last case: 0 ms with interval 0 is accepted; 5 s with interval 15 is refused (5 <
  // 15); 15 s is accepted; 16 s with interval 1 is accepted, because 1 s has passed since the
  // acceptance at 15 s.
  const Case cases[] = {
      {"the first request is never limited", {{0ms, 30, true}}},
      {"10 s later refused, 30 s after the first accepted",
       {{0ms, 30, true}, {10s, 30, false}, {30s, 30, true}}},
      {"a refused attempt does not count",
       {{0ms, 30, true},
        {29s, 30, false},
        {29999ms, 30, false},
        {30s, 30, true},
        {59s, 30, false}}},
      {"whole seconds: 29.9 s is 29", {{0ms, 30, true}, {29900ms, 30, false}}},
      {"interval 0 lets everything through", {{0ms, 0, true}, {0ms, 0, true}, {1ms, 0, true}}},
      {"the interval in force at the attempt counts",
       {{0ms, 0, true}, {5s, 15, false}, {15s, 15, true}, {16s, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    const Clock::time_point start = clock.now;
    RequestLimiter limiter(clock.Source());
    for (const Step& step : c.steps) {
      clock.now = start + step.at;
      const bool may = limiter.MayRequest(step.interval_s);
      EXPECT_EQ(may, step.accepted) << step.at.count() << " ms";
      // The limiter counts an attempt only when Accepted() is called; MayRequest alone changes
      // nothing, so refused attempts do not restart the interval.
      if (may) limiter.Accepted();
    }
  }
}

// The server's answers as they arrive.
const protocol::RequestResult kAccepted{true, "点播歌曲《A》成功！"};
protocol::RequestResult Refused(const std::string& why) { return {false, why}; }

// A request goes out, and waits for the server before anything is recorded.
TEST(SongRequests, ARequestSendsTheSixFieldsAndCountsOnlyWhenAccepted) {
  ManualClock clock;
  SongRequests requests(clock.Source());
  Outbox outbox;
  const SongRecord song = Song("A");
  const RequestUpdate sent = requests.RequestSelectedSong(&song, "Ann", 30, outbox.Send());

  ASSERT_EQ(outbox.blocks.size(), 1u);
  const auto request = protocol::ParseRequestSong(protocol::DecodeMessage(outbox.blocks[0]));
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, (protocol::SongRequest{"Ann", "A", "A singer", "http://music.example/A.mp3",
                                             "http://music.example/A.jpg", "[00:01.00]A"}));
  // Sending shows nothing yet; the history and count wait for the server's answer.
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(requests.waiting());
  EXPECT_TRUE(requests.history().empty());

  // Trace: accepted at 1 s; at 30 s only 29 s have passed, so B is refused; at 31 s the 30 s are
  // complete and B goes out.
  clock.now += 1s;
  const RequestUpdate u = requests.AnswerReceived(kAccepted);
  EXPECT_FALSE(requests.waiting());
  EXPECT_EQ(u.status_text, "点播歌曲《A》成功！");
  EXPECT_EQ(u.history_edits, (std::vector<HistoryEdit>{{HistoryEdit::Kind::kInsertedAtTop, 0, 1}}));
  EXPECT_EQ(u.count_text, "累计点歌1次");
  EXPECT_EQ(requests.history().row(0),
            (std::vector<std::string>{"A", "A singer", "http://music.example/A.mp3",
                                      "http://music.example/A.jpg", "", ""}));
  // The interval runs from the acceptance, not from the click.
  clock.now += 29s;
  const SongRecord b = Song("B");
  EXPECT_EQ(requests.RequestSelectedSong(&b, "Ann", 30, outbox.Send()).notice_box,
            "点歌时间间隔过快！请30秒后再点！");
  clock.now += 1s;
  EXPECT_TRUE(requests.RequestSelectedSong(&b, "Ann", 30, outbox.Send()).empty());
  EXPECT_EQ(outbox.blocks.size(), 2u);
}

TEST(SongRequests, ARefusedRequestShowsWhyAndRecordsNothing) {
  ManualClock clock;
  SongRequests requests(clock.Source());
  Outbox outbox;
  const SongRecord song = Song("A");
  requests.RequestSelectedSong(&song, "Ann", 30, outbox.Send());

  const RequestUpdate u = requests.AnswerReceived(Refused("请先加入点歌再点歌"));
  EXPECT_EQ(u.status_text, "请先加入点歌再点歌");
  EXPECT_TRUE(u.history_edits.empty());
  // A refusal leaves count_text unset rather than repeating the count.
  EXPECT_FALSE(u.count_text);
  EXPECT_TRUE(requests.history().empty());
  // A refusal starts no interval: the next request may go at once.
  EXPECT_TRUE(requests.RequestSelectedSong(&song, "Ann", 30, outbox.Send()).empty());
  EXPECT_EQ(outbox.blocks.size(), 2u);
}

// No answer within five seconds shows the failure; an acceptance that comes later still
// counts and replaces that text.
TEST(SongRequests, AnUnansweredRequestFailsAndALateAcceptanceStillCounts) {
  ManualClock clock;
  SongRequests requests(clock.Source());
  Outbox outbox;
  const SongRecord song = Song("A");
  requests.RequestSelectedSong(&song, "Ann", 30, outbox.Send());

  // At 4999 ms the request still waits; at exactly 5000 ms it expires.
  clock.now += 4999ms;
  EXPECT_TRUE(requests.ExpireUnanswered().empty());
  EXPECT_TRUE(requests.waiting());
  clock.now += 1ms;
  EXPECT_EQ(requests.ExpireUnanswered().status_text, "点播失败！");
  EXPECT_FALSE(requests.waiting());
  // The failure text is shown only once per request.
  EXPECT_TRUE(requests.ExpireUnanswered().empty());  // said once

  clock.now += 10s;
  // The acceptance is recorded even though the request had already been reported as failed.
  const RequestUpdate late = requests.AnswerReceived(kAccepted);
  EXPECT_EQ(late.status_text, "点播歌曲《A》成功！");
  EXPECT_EQ(late.count_text, "累计点歌1次");
  EXPECT_EQ(requests.history().row(0)[0], "A");
}

// While one request waits, another is not sent; answers go to the requests in the order
// they were sent, and a new connection forgets what the old one left unanswered.
TEST(SongRequests, ASecondRequestWaitsForTheFirstAnswer) {
  ManualClock clock;
  SongRequests requests(clock.Source());
  Outbox outbox;
  const SongRecord a = Song("A"), b = Song("B"), c = Song("C");
  // Interval 0 keeps the limiter out of the way, so only the waiting request blocks B.
  requests.RequestSelectedSong(&a, "Ann", 0, outbox.Send());
  EXPECT_EQ(requests.RequestSelectedSong(&b, "Ann", 0, outbox.Send()).status_text,
            "正在点播，请稍候");
  EXPECT_EQ(outbox.blocks.size(), 1u);

  clock.now += 5s;
  requests.ExpireUnanswered();
  EXPECT_TRUE(requests.RequestSelectedSong(&b, "Ann", 0, outbox.Send()).empty());
  EXPECT_EQ(outbox.blocks.size(), 2u);
  // The first answer after B went out is A's late refusal. It is matched to A, so the acceptance
  // that follows records B.
  requests.AnswerReceived(Refused("点歌过快，请3秒后再点"));  // A's answer, late
  requests.AnswerReceived({true, "点播歌曲《B》成功！"});
  ASSERT_EQ(requests.history().size(), 1u);
  EXPECT_EQ(requests.history().row(0)[0], "B");

  requests.RequestSelectedSong(&c, "Ann", 0, outbox.Send());
  // After this, an acceptance for C only shows its text; no row is added and the count is
  // unchanged.
  requests.ForgetUnanswered();
  EXPECT_FALSE(requests.waiting());
  const RequestUpdate stray = requests.AnswerReceived({true, "点播歌曲《C》成功！"});
  EXPECT_EQ(stray.status_text, "点播歌曲《C》成功！");
  EXPECT_TRUE(stray.history_edits.empty());
  EXPECT_EQ(requests.history().size(), 1u);
}

TEST(SongRequests, TooFastShowsTheWaitAndChangesNothing) {
  ManualClock clock;
  SongRequests requests(clock.Source());
  Outbox outbox;
  const SongRecord a = Song("A"), b = Song("B");
  requests.RequestSelectedSong(&a, "Ann", 30, outbox.Send());
  requests.AnswerReceived(kAccepted);
  clock.now += 10s;
  // A refusal by the limiter fills only notice_box, leaving the status line, the history and the
  // outbox as they were.
  const RequestUpdate u = requests.RequestSelectedSong(&b, "Ann", 30, outbox.Send());
  EXPECT_EQ(u.notice_box, "点歌时间间隔过快！请30秒后再点！");
  EXPECT_FALSE(u.status_text);
  EXPECT_TRUE(u.history_edits.empty());
  EXPECT_EQ(outbox.blocks.size(), 1u);
  EXPECT_EQ(requests.history().size(), 1u);
}

TEST(SongRequests, ARefusedSendSaysSoAndRecordsNothing) {
  SongRequests requests;
  Outbox outbox;
  outbox.connected = false;
  const SongRecord song = Song("A");
  // Outbox refuses the send because connected is false, so the request fails at once and nothing
  // waits.
  const RequestUpdate u = requests.RequestSelectedSong(&song, "Ann", 0, outbox.Send());
  EXPECT_EQ(u.status_text, "点播失败！");
  EXPECT_FALSE(requests.waiting());
  EXPECT_TRUE(requests.history().empty());
  EXPECT_FALSE(u.count_text);
}

TEST(SongRequests, ADoubleClickOnNoRowDoesNothingAtAll) {
  ManualClock clock;
  SongRequests requests(clock.Source());
  Outbox outbox;
  // A null row returns an empty update before any limiter or send step.
  EXPECT_TRUE(requests.RequestSelectedSong(nullptr, "Ann", 30, outbox.Send()).empty());
  EXPECT_TRUE(outbox.blocks.empty());
  EXPECT_TRUE(requests.history().empty());
  EXPECT_FALSE(requests.waiting());
}

TEST(SongRequests, TheCountFollowsEveryChange) {
  SongRequests requests;
  Outbox outbox;
  EXPECT_EQ(requests.CountText(), "累计点歌0次");
  for (const char* title : {"A", "B", "C"}) {
    const SongRecord song = Song(title);
    requests.RequestSelectedSong(&song, "Ann", 0, outbox.Send());
    requests.AnswerReceived({true, std::string("点播歌曲《") + title + "》成功！"});
  }
  EXPECT_EQ(requests.history().row(0)[0], "C");
  EXPECT_EQ(requests.history().row(2)[0], "A");

  // Row 1 is B because the newest row is on top; A moves up to index 1.
  RequestUpdate u = requests.DeleteSelectedHistoryRow(1);
  EXPECT_EQ(u.history_edits, (std::vector<HistoryEdit>{{HistoryEdit::Kind::kRemoved, 1, 1}}));
  EXPECT_EQ(u.count_text, "累计点歌2次");
  EXPECT_EQ(requests.history().row(1)[0], "A");

  // With no selection, or with index 5 past the two rows, nothing is removed, but the count text
  // is still returned.
  for (std::optional<std::size_t> none :
       {std::optional<std::size_t>(), std::optional<std::size_t>(5)}) {
    u = requests.DeleteSelectedHistoryRow(none);
    EXPECT_TRUE(u.history_edits.empty());
    EXPECT_EQ(u.count_text, "累计点歌2次");
  }
  u = requests.ClearHistory();
  EXPECT_EQ(u.history_edits, (std::vector<HistoryEdit>{{HistoryEdit::Kind::kCleared, 0, 0}}));
  EXPECT_EQ(u.count_text, "累计点歌0次");
}

TEST(SongRequests, ARefusedSkipShowsTheErrorBox) {
  SongRequests requests;
  Outbox outbox;
  // A skip that is sent returns an empty update; the block carries kClientSkip with the nickname
  // as its payload.
  EXPECT_TRUE(requests.SkipCurrentSong("Ann", outbox.Send()).empty());
  ASSERT_EQ(outbox.blocks.size(), 1u);
  const protocol::Message skip = protocol::DecodeMessage(outbox.blocks[0]);
  EXPECT_EQ(skip.command, protocol::Command::kClientSkip);
  EXPECT_EQ(protocol::PayloadUtf8(skip), "Ann");

  outbox.connected = false;
  // A failed send shows an error box, not the status line.
  const RequestUpdate u = requests.SkipCurrentSong("Ann", outbox.Send());
  EXPECT_EQ(u.error_box, (ErrorBox{"错误！", "切歌失败！"}));
}

TEST(ListMenus, AMenuOpensOnlyOverASelectedRow) {
  // Row -1 stands for no selection, and no menu opens for it.
  EXPECT_FALSE(MenuForRightClick(SongList::kSearchResults, -1));
  EXPECT_FALSE(MenuForRightClick(SongList::kRequestHistory, -1));
  const auto songs = MenuForRightClick(SongList::kSearchResults, 0);
  ASSERT_TRUE(songs);
  EXPECT_EQ(songs->name, "歌曲操作");
  ASSERT_EQ(songs->entries.size(), 3u);
  EXPECT_EQ(songs->entries[1].text, "搜索此歌手");
  EXPECT_EQ(songs->entries[1].search, RowSearch::kResultArtist);
  EXPECT_EQ(songs->entries[2].text, "下载此歌曲");
  // The download entry has no search attached.
  EXPECT_FALSE(songs->entries[2].search);
  const auto records = MenuForRightClick(SongList::kRequestHistory, 4);
  ASSERT_TRUE(records);
  EXPECT_EQ(records->name, "记录操作");
  EXPECT_EQ(records->entries[0].text, "搜索选中歌曲");
  EXPECT_EQ(records->entries[1].search, RowSearch::kHistorySinger);
}

}  // namespace
}  // namespace quilla::client
