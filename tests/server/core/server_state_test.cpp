// The state file: its text survives every byte a song's fields may hold, a damaged file is
// recognised and moved aside, and writes come at most every two seconds with nothing lost.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/core/server_state.h"
#include "server/core/state_file.h"
#include "server/core/state_saver.h"
#include "support/task_queue.h"
#include "support/temp_dir.h"

namespace quilla::server {
namespace {

using namespace std::chrono_literals;
using quilla::testing::ReadBytes;
using quilla::testing::TaskQueue;
using quilla::testing::TempDir;

// Builds a song whose fields hold non-ASCII text, a tab, a backslash, an ampersand, an empty field
// and CRLF line breaks, the bytes a line-and-tab text format must escape to read them back.
QueuedSong Song(std::string title, std::string lyrics = "[00:01.00]la\r\n[00:02.00]di") {
  QueuedSong s;
  s.requester = "小明";
  s.title = std::move(title);
  s.singer = "歌手\t乙";
  s.url = "http://127.0.0.1:5/song?id=1&x=\\y";
  s.cover_url = "";
  s.lyrics = std::move(lyrics);
  return s;
}

ServerState FullState() {
  ServerState state;
  // The titles add a plain line break and a literal backslash followed by n, which must come back
  // as different texts, and the third song has empty lyrics.
  state.queue = {Song("一"), Song("two\nlines"), Song("三", ""), Song("four\\n"), Song("五")};
  state.playing = SavedPlayingSong{Song("正在播放"), false, 40'250};
  state.random_play = true;
  state.channel_item = 3;
  state.voice = 2;
  state.allow_skip = true;
  return state;
}

// Compares the six text fields one by one; the id is left out.
void ExpectSameSongs(const std::vector<QueuedSong>& a, const std::vector<QueuedSong>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].requester, b[i].requester) << i;
    EXPECT_EQ(a[i].title, b[i].title) << i;
    EXPECT_EQ(a[i].singer, b[i].singer) << i;
    EXPECT_EQ(a[i].url, b[i].url) << i;
    EXPECT_EQ(a[i].cover_url, b[i].cover_url) << i;
    EXPECT_EQ(a[i].lyrics, b[i].lyrics) << i;
  }
}

TEST(ServerStateText, EveryFieldComesBackInOrder) {
  const ServerState state = FullState();
  const auto back = ParseServerState(SerializeServerState(state));
  ASSERT_TRUE(back.has_value());
  ExpectSameSongs(back->queue, state.queue);
  ASSERT_TRUE(back->playing.has_value());
  ExpectSameSongs({back->playing->song}, {state.playing->song});
  EXPECT_FALSE(back->playing->radio);
  EXPECT_EQ(back->playing->position_ms, 40'250);
  EXPECT_TRUE(back->random_play);
  EXPECT_EQ(back->channel_item, 3);
  EXPECT_EQ(back->voice, 2);
  EXPECT_TRUE(back->allow_skip);

  // An empty state (nothing queued, nothing playing) is a whole file too.
  const auto empty = ParseServerState(SerializeServerState(ServerState{}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->queue.empty());
  EXPECT_FALSE(empty->playing.has_value());
  // A default state carries channel item -1, and that value survives the round trip.
  EXPECT_EQ(empty->channel_item, -1);
}

TEST(ServerStateText, DamagedTextIsRefused) {
  const std::string whole = SerializeServerState(FullState());
  // The first line, with its line break, is kept so the cases below can follow it with
  // hand-written records that are whole except for one fault.
  const std::string header = whole.substr(0, whole.find('\n') + 1);
  struct Case {
    const char* what;
    std::string text;
  };
  // A row record is row plus six tab-separated fields, a playing record puts a radio flag and a
  // position before them, and each switch is 0 or 1; every file must close with the end line and
  // its line break. The garbage case gives its length so the embedded NUL bytes are kept.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"cut before its end line", whole.substr(0, whole.size() - 4)},
      {"end line without its line break", whole.substr(0, whole.size() - 1)},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"another file's text", "[Wind]\r\n时间间隔=1\r\n"},
      {"text after the end", whole + "row\ta\tb\tc\td\te\tf\n"},
      {"unknown record", header + "volume\t3\nend\n"},
      {"row with a field missing", header + "row\ta\tb\tc\td\te\nend\n"},
      {"bad escape", header + "row\ta\\x\tb\tc\td\te\tf\nend\n"},
      {"escape at the end of a field", header + "row\ta\\\tb\tc\td\te\tf\nend\n"},
      {"negative position", header + "playing\t0\t-5\ta\tb\tc\td\te\tf\nend\n"},
      {"position not a number", header + "playing\t0\t4x\ta\tb\tc\td\te\tf\nend\n"},
      {"switch neither 0 nor 1", header + "switches\t2\t1\t0\t0\nend\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseServerState(c.text).has_value()) << c.what;
}

// A missing file gives no state and no damage; a file that does not parse is renamed with a
// .damaged suffix and its bytes kept unchanged, while a valid file stays where it is.
TEST(StateFileLoad, DamagedFileIsMovedAsideAndMissingFileIsNoState) {
  TempDir dir;
  const auto file = dir / "server_state.txt";
  LoadedState none = LoadStateFile(file);
  EXPECT_FALSE(none.state.has_value());
  EXPECT_FALSE(none.damaged);

  const std::string whole = SerializeServerState(FullState());
  for (const std::string& damaged :
       {whole.substr(0, whole.size() / 2), std::string("\xff\xfe garbage \0 here", 16)}) {
    {
      // The temporary stream is destroyed at the end of this statement, flushing the bytes before
      // the file is read.
      std::ofstream(file, std::ios::binary) << damaged;
    }
    const LoadedState loaded = LoadStateFile(file);
    EXPECT_FALSE(loaded.state.has_value());
    EXPECT_TRUE(loaded.damaged);
    EXPECT_EQ(loaded.moved_aside, dir / "server_state.txt.damaged");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ReadBytes(dir / "server_state.txt.damaged"), damaged);
  }

  {
    std::ofstream(file, std::ios::binary) << whole;
  }
  const LoadedState loaded = LoadStateFile(file);
  ASSERT_TRUE(loaded.state.has_value());
  EXPECT_EQ(loaded.state->queue.size(), 5u);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// The engine thread as the saver sees it: posts go to a queue the test runs, and the
// delayed writes wait until the test lets them fire.
class TestEngineThread final : public Deferrer {
 public:
  void Post(std::function<void()> event) override { queue.Post(std::move(event)); }
  // Delays are only recorded; nothing runs until FireDelayed, so the test decides when a delayed
  // write falls due.
  void RunAfter(std::chrono::milliseconds delay, std::function<void()> continuation) override {
    delays.push_back(delay);
    delayed.push_back(std::move(continuation));
  }
  void FireDelayed() {
    // The list is moved out first, so a continuation that schedules again lands in a fresh list
    // rather than the one being run.
    auto now = std::move(delayed);
    delayed.clear();
    for (auto& c : now) c();
  }
  TaskQueue queue;
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::function<void()>> delayed;
};

class StateSaverTest : public ::testing::Test {
 protected:
  StateSaverTest() {
    // The saver reads content through the lambda when it writes, so a change made after Changed is
    // what gets written; each finished write reports its serial and success.
    saver.UseFile(
        file, [this] { return content; },
        [this](std::uint64_t serial, bool ok) { written.emplace_back(serial, ok); });
  }
  // Waits (on the events posted back, not on time) for write number `serial`.
  bool WaitForWrite(std::uint64_t serial) {
    return engine.queue.RunUntil([&] {
      return !written.empty() && written.back().first >= serial;
    });
  }

  TempDir dir;
  std::filesystem::path file = dir / "server_state.txt";
  TestEngineThread engine;
  std::chrono::steady_clock::time_point now{};
  std::string content = "first";
  std::vector<std::pair<std::uint64_t, bool>> written;
  StateSaver saver{engine, [this] { return now; }};
};

TEST_F(StateSaverTest, WritesAtOnceThenAtMostEveryTwoSecondsWithTheLatestState) {
  // The first change finds no recent write and is written without any delay.
  saver.Changed();
  ASSERT_TRUE(WaitForWrite(1));
  EXPECT_EQ(ReadBytes(file), "first");
  EXPECT_TRUE(engine.delays.empty());

  // Three changes within the two seconds: one write, due when they are over, of the last.
  now += 500ms;
  content = "second";
  saver.Changed();
  now += 300ms;
  content = "third";
  saver.Changed();
  saver.Changed();
  ASSERT_EQ(engine.delays.size(), 1u);
  // The delay runs to two seconds after the first write: that write was at 0 ms and this change at
  // 500 ms, leaving 1500 ms; the change at 800 ms schedules nothing more.
  EXPECT_EQ(engine.delays[0], 1500ms);
  EXPECT_EQ(ReadBytes(file), "first");
  now += 1500ms;
  engine.FireDelayed();
  ASSERT_TRUE(WaitForWrite(2));
  // The delayed write reads content when it runs, so the last of the three texts is written.
  EXPECT_EQ(ReadBytes(file), "third");

  // Two seconds after that write a change is written at once again.
  now += 2s;
  content = "fourth";
  saver.Changed();
  // At 4300 ms, two seconds after the write at 2300 ms, no delay is added and the write follows at
  // once.
  EXPECT_EQ(engine.delays.size(), 1u);
  ASSERT_TRUE(WaitForWrite(3));
  EXPECT_EQ(ReadBytes(file), "fourth");
  for (const auto& [serial, ok] : written) EXPECT_TRUE(ok) << serial;
}

TEST_F(StateSaverTest, SaveNowWritesAtOnceEvenRightAfterAWrite) {
  saver.Changed();
  ASSERT_TRUE(WaitForWrite(1));
  now += 100ms;
  content = "at exit";
  // SaveNow writes before it returns, disregarding the 100 ms since the last write, and returns
  // whether it succeeded.
  EXPECT_TRUE(saver.SaveNow());
  EXPECT_EQ(ReadBytes(file), "at exit");
  // No temporary file is left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(StateSaverFailure, AWriteThatFailsIsReportedAsFailed) {
  TempDir dir;
  TestEngineThread engine;
  std::vector<std::pair<std::uint64_t, bool>> written;
  StateSaver saver{engine, [] { return std::chrono::steady_clock::time_point{}; }};
  // The folder does not exist, so the write cannot create the file.
  saver.UseFile(
      dir / "no-such-folder" / "server_state.txt", [] { return std::string("x"); },
      [&](std::uint64_t serial, bool ok) { written.emplace_back(serial, ok); });
  saver.Changed();
  ASSERT_TRUE(engine.queue.RunUntil([&] { return !written.empty(); }));
  // The failure comes back through the report as false, and SaveNow returns false for the same
  // file.
  EXPECT_FALSE(written[0].second);
  EXPECT_FALSE(saver.SaveNow());
}

}  // namespace
}  // namespace quilla::server
