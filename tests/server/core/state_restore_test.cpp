// The engine and its state file: what it saves (the queue in order, the song playing at
// its position, the switches), what it restores, and the song that resumes at the first
// start, announced and told to the clients as a start.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "server/core/server_state.h"
#include "support/server_fakes/engine_fixture.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace quilla::server::testing {
namespace {

using quilla::testing::ReadBytes;
using quilla::testing::TempDir;

QueuedSong Row(const std::string& title) {
  return QueuedSong{0, "Ann", title, "Singer", "http://song/" + title, "http://cover/" + title,
                    "[00:01.00]" + title};
}

std::vector<std::string> Titles(const std::vector<QueuedSong>& rows) {
  std::vector<std::string> titles;
  for (const auto& row : rows) titles.push_back(row.title);
  return titles;
}

class StateRestoreTest : public EngineFixture {
 protected:
  void WriteState(const ServerState& state) {
    std::ofstream(state_file, std::ios::binary) << SerializeServerState(state);
  }
  std::optional<ServerState> FileState() const { return ParseServerState(ReadBytes(state_file)); }
  // The engine as the program creates it, on `state_file`.
  void Create() {
    engine_->UseStateFile(state_file);
    engine->Create(sys_ini, "10.0.0.1");
  }
  std::vector<std::string> SentTo(ClientHandle handle) const { return outbox.CommandsTo(handle); }

  TempDir dir;
  std::filesystem::path state_file = dir / "server_state.txt";
  std::filesystem::path sys_ini = dir / "sys.ini";
};

TEST_F(StateRestoreTest, QueueAndSwitchesComeBackAndTheSongResumesAtItsPosition) {
  struct Case {
    bool radio;
    const char* start_command;  // what the clients are told
    const char* spoken;         // part of the announcement
  };
  for (const Case c : {Case{false, "歌曲播放", "Ann 点播的正在"}, Case{true, "系统随机", "系统随机点播的正在"}}) {
    SCOPED_TRACE(c.radio ? "radio song" : "requested song");
    ServerState saved;
    for (const char* t : {"a", "b", "c", "d", "e"}) saved.queue.push_back(Row(t));
    QueuedSong playing = Row("正在");
    if (c.radio) playing.requester = "系统随机";
    saved.playing = SavedPlayingSong{playing, c.radio, 40'000};
    saved.channel_item = 3;
    saved.voice = 2;
    saved.allow_skip = true;
    // A fresh engine (the one before saves its state as it goes) on a fresh player.
    engine_ = std::make_unique<ServerEngine>(EngineDependencies{
        &outbox, &listener, &player, &speaker, &radio, &deferrer, &work, &timers, &observer,
        [this] { return clock; }, [this] { return steady; }}, 800);
    player.streams.clear();
    WriteState(saved);
    settings::WriteProfileString(sys_ini, "Wind", "是否选中", "真");
    speaker.spoken.clear();
    outbox.sent.clear();
    Create();
    EXPECT_EQ(Titles(observer.queue), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(observer.queue[2].lyrics, "[00:01.00]c");
    EXPECT_TRUE(observer.controls.allow_skip);
    EXPECT_EQ(observer.controls.voice, 2);
    EXPECT_TRUE(player.Playing().empty());  // nothing sounds before the server is started

    Join(7, "Bob");
    engine->StartServer();
    EXPECT_EQ(engine_->controls().channel_item, 3);
    ASSERT_EQ(player.Playing().size(), 1u);
    const StreamHandle stream = player.Playing()[0];
    EXPECT_EQ(player.stream(stream).url, "http://song/正在");
    EXPECT_EQ(player.stream(stream).position, 40 * kBytesPerSecond);
    ASSERT_FALSE(speaker.spoken.empty());
    EXPECT_NE(speaker.spoken.back().first.find(c.spoken), std::string::npos)
        << speaker.spoken.back().first;
    EXPECT_EQ(speaker.spoken.back().second, 2);
    const auto sent = SentTo(7);
    EXPECT_NE(std::find(sent.begin(), sent.end(), c.start_command), sent.end());
    EXPECT_NE(engine_->now_playing().song_text.find("正在"), std::string::npos);
    // The resumed song was not a row: every row stays, in order.
    deferrer.RunAll();
    EXPECT_EQ(Titles(engine_->queue()), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    engine->Shutdown();
  }
}

TEST_F(StateRestoreTest, ShutdownSavesTheQueueTheSongAtItsPositionAndTheSwitches) {
  Create();
  Join(7, "Ann");
  for (const char* t : {"a", "b", "c"}) Request(7, "Ann", t);
  engine->StartServer();
  engine->SelectChannel(5);
  engine->SelectVoice(1);
  engine->SetAllowSkip(true);
  engine->RequestTick();  // "a" starts
  ASSERT_EQ(player.Playing().size(), 1u);
  player.stream(player.Playing()[0]).position = 40 * kBytesPerSecond + kBytesPerSecond / 2;
  engine->SetRandomPlay(true);
  ASSERT_EQ(engine_->queue().size(), 3u);  // "a" is still listed for a moment

  engine->Shutdown();
  const auto state = FileState();
  ASSERT_TRUE(state.has_value()) << ReadBytes(state_file);
  // "a" plays, so it is saved as the song playing and not as a row as well.
  EXPECT_EQ(Titles(state->queue), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(state->queue[0].url, "http://song/b");
  EXPECT_EQ(state->queue[0].cover_url, "http://cover/b");
  ASSERT_TRUE(state->playing.has_value());
  EXPECT_EQ(state->playing->song.title, "a");
  EXPECT_FALSE(state->playing->radio);
  EXPECT_EQ(state->playing->position_ms, 40'500);
  EXPECT_TRUE(state->random_play);
  EXPECT_EQ(state->channel_item, 5);
  EXPECT_EQ(state->voice, 1);
  EXPECT_TRUE(state->allow_skip);
}

TEST_F(StateRestoreTest, ASongThatEndedIsNotSavedAsPlaying) {
  Create();
  Join(7, "Ann");
  Request(7, "Ann", "a");
  engine->StartServer();
  engine->RequestTick();
  ASSERT_EQ(player.Playing().size(), 1u);
  player.stream(player.Playing()[0]).state = 0;  // ended
  engine->Shutdown();
  const auto state = FileState();
  ASSERT_TRUE(state.has_value());
  EXPECT_FALSE(state->playing.has_value());
}

TEST_F(StateRestoreTest, ADamagedFileIsSetAsideAndTheServerStartsEmpty) {
  const std::string garbage("\x01\x02 not a state \xff\n", 17);
  {
    std::ofstream(state_file, std::ios::binary) << garbage;
  }
  Create();
  EXPECT_NE(observer.JoinedLog().find("状态文件已损坏"), std::string::npos) << observer.JoinedLog();
  EXPECT_TRUE(engine_->queue().empty());
  EXPECT_EQ(ReadBytes(dir / "server_state.txt.damaged"), garbage);
  engine->StartServer();
  EXPECT_TRUE(engine_->controls().running);
  EXPECT_TRUE(player.Playing().empty());
  EXPECT_EQ(engine_->controls().channel_item, 1);
  // The next save writes a whole file again.
  engine->Shutdown();
  EXPECT_TRUE(FileState().has_value());
}

}  // namespace
}  // namespace quilla::server::testing
