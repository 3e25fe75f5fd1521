// The join state: a join sends it to the newcomer alone; the operator's deletions, which no
// message reports, send it to everyone. Every listener is followed by a client session that
// applies exactly what it was sent, so a wrong or missing message shows as a wrong queue.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/client_session.h"
#include "support/server_fakes/engine_fixture.h"

namespace quilla::server::testing {
namespace {

using Commands = std::vector<std::string>;

class JoinStateTest : public EngineFixture {
 protected:
  // Feeds every message sent since the last call to the session of its connection.
  void Deliver() {
    for (; delivered_ < outbox.sent.size(); ++delivered_) {
      sessions_[outbox.sent[delivered_].handle].ApplyBlock(outbox.blocks[delivered_]);
    }
  }
  std::vector<client::QueueRow> ServerQueue() const {
    std::vector<client::QueueRow> rows;
    for (const auto& song : engine_->queue()) rows.push_back({song.title, song.requester});
    return rows;
  }
  void ExpectEveryMirrorIsTheServersQueue(const std::string& after) {
    Deliver();
    for (ClientHandle h : {11, 12, 13}) {
      EXPECT_EQ(sessions_[h].state().queue_mirror, ServerQueue()) << after << ", user " << h;
    }
  }

  std::map<ClientHandle, client::ClientSession> sessions_;
  std::size_t delivered_ = 0;
};

TEST_F(JoinStateTest, OnlyTheNewcomerHearsAJoinAndGetsTheStateInOrder) {
  Join(11, "Ann");
  Request(11, "Ann", "One");
  engine->SetAllowSkip(true);
  engine->SetIntervalText("9");
  Join(12, "Bob");
  Request(12, "Bob", "Two");
  outbox.sent.clear();

  Join(13, "Cy");

  EXPECT_EQ(outbox.CommandsTo(11), Commands{});
  EXPECT_EQ(outbox.CommandsTo(12), Commands{});
  ASSERT_EQ(outbox.CommandsTo(13),
            (Commands{"首次获取", "时间间隔", "切歌按钮显示", "当前点歌列表", "当前点歌列表"}));
  EXPECT_EQ(outbox.sent[1].payload, "9");
  EXPECT_EQ(outbox.sent[2].payload, "真");
  EXPECT_EQ(outbox.sent[3].payload, "One-Ann");
  EXPECT_EQ(outbox.sent[4].payload, "Two-Bob");
}

// Each row: what the operator does to the queue A, B, C, D (requested before anyone else
// joins), and whether the head is playing (announced, still listed for the short pause).
struct OperatorCase {
  const char* name;
  bool head_playing;
  std::function<void(ServerEngine&)> act;
};

TEST_F(JoinStateTest, AfterTheOperatorsDeletionsEveryListenersQueueIsTheServers) {
  const std::vector<OperatorCase> cases = {
      {"delete the top row", false, [](ServerEngine& e) { e.DeleteRow(0); }},
      {"delete the last row", false, [](ServerEngine& e) { e.DeleteRow(3); }},
      {"delete a middle row by id",
       false, [](ServerEngine& e) { e.DeleteQueuedSong(e.queue()[2].id); }},
      {"clear all", false, [](ServerEngine& e) { e.ClearQueue(); }},
      {"delete while the head plays", true, [](ServerEngine& e) { e.DeleteRow(2); }},
      {"clear while the head plays", true, [](ServerEngine& e) { e.ClearQueue(); }},
  };
  for (const auto& c : cases) {
    engine->ClearQueue();
    deferrer.pending.clear();
    player.Stop(engine->current_stream());
    sessions_.clear();
    outbox.sent.clear();
    outbox.blocks.clear();
    delivered_ = 0;
    for (ClientHandle h : {11, 12, 13}) engine->OnClosed(h);

    Join(11, "Ann");
    Request(11, "Ann", "A");
    Request(11, "Ann", "B");
    Join(12, "Bob");
    Request(12, "Bob", "C");
    Request(12, "Bob", "D");
    if (c.head_playing) engine->RequestTick();  // "歌曲播放" of A; A stays for the pause
    Join(13, "Cy");
    // (While the head plays, the server still lists it for the pause; the clients do not.)
    if (!c.head_playing) ExpectEveryMirrorIsTheServersQueue(std::string(c.name) + ": before");

    c.act(*engine_);
    deferrer.RunAll();  // the played row leaves after its pause
    ExpectEveryMirrorIsTheServersQueue(c.name);

    // And the queue goes on as usual afterwards.
    Request(13, "Cy", "E");
    ExpectEveryMirrorIsTheServersQueue(std::string(c.name) + ": then a request");
  }
}

TEST_F(JoinStateTest, ANewcomerDuringThePauseAfterASongStartsDoesNotListThatSong) {
  Join(11, "Ann");
  Request(11, "Ann", "A");
  Request(11, "Ann", "B");
  engine->RequestTick();  // A is announced and stays listed here for the pause
  ASSERT_EQ(engine->queue().size(), 2u);
  Join(12, "Bob");
  Deliver();
  EXPECT_EQ(sessions_[12].state().queue_mirror, (std::vector<client::QueueRow>{{"B", "Ann"}}));
  deferrer.RunAll();
  EXPECT_EQ(sessions_[12].state().queue_mirror, ServerQueue());
}

}  // namespace
}  // namespace quilla::server::testing
