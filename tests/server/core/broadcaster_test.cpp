// Who hears what: broadcasts in row order, the join state as one piece to the newcomer or
// to every user, and the library's address only for a listed newcomer.

#include "server/core/broadcaster.h"

#include <gtest/gtest.h>

#include "support/server_fakes/fake_services.h"

namespace quilla::server::testing {
namespace {

using Commands = std::vector<std::string>;

// Counts the batches the broadcaster opens around its sends.
class BatchingOutbox final : public Outbox {
 public:
  // Records each block and notes whether it arrived inside an open batch, so a test can check that
  // every send of a join state was wrapped; it always reports success.
  bool Send(ClientHandle handle, std::string block) override {
    recorder.Send(handle, std::move(block));
    sends_in_batch.push_back(depth > 0);
    return true;
  }
  // depth counts nested batches: BeginBatch raises it and EndBatch lowers it, so balanced calls
  // leave it at 0.
  void BeginBatch() override { ++depth; }
  void EndBatch() override { --depth; }
  RecordingOutbox recorder;
  std::vector<bool> sends_in_batch;
  int depth = 0;
};

class BroadcasterTest : public ::testing::Test {
 protected:
  // Adds users 21 and 22 in that order, named "U21" and "U22", which makes 21 the top row for
  // every broadcast.
  void SetUp() override {
    for (ClientHandle h : {21, 22}) {
      users.Add(OnlineUser{"U" + std::to_string(h), "10.0.0.2", h, "", ""});
    }
  }
  OnlineUsers users;
  BatchingOutbox outbox;
  // Declared after outbox and users, so it is built after both of the members it is given.
  Broadcaster broadcaster{outbox, users};
};

TEST_F(BroadcasterTest, ABroadcastReachesEveryListedUserFromTheTopRow) {
  broadcaster.Broadcast(protocol::BuildQueueLow());
  ASSERT_EQ(outbox.recorder.sent.size(), 2u);
  EXPECT_EQ(outbox.recorder.sent[0].handle, 21);
  EXPECT_EQ(outbox.recorder.sent[1].handle, 22);
  // With 21 removed, the next broadcast reaches only 22, which shows that each broadcast walks the
  // rows as they are at that moment.
  users.Remove(21);
  outbox.recorder.sent.clear();
  broadcaster.Broadcast(protocol::BuildQueueLow());
  EXPECT_EQ(outbox.recorder.CommandsTo(21), Commands{});
  EXPECT_EQ(outbox.recorder.CommandsTo(22), Commands{"歌曲剩余不足"});
}

TEST_F(BroadcasterTest, TheJoinStateGoesToTheNewcomerOrToEveryUserInOneBatch) {
  NowPlaying now;
  now.requester = "Ann";
  now.song_text = "One - Singer";
  ControlState controls;
  controls.interval_text = "7";
  controls.allow_skip = true;
  const std::vector<ListedSong> queue = {{"Two", "Bob"}, {"Three", "Cy"}};
  // A queue of two rows yields two list commands, one per row, after the three fixed ones.
  const Commands each = {"首次获取", "时间间隔", "切歌按钮显示", "当前点歌列表", "当前点歌列表"};
  broadcaster.SendJoinState(22, now, controls, queue);
  EXPECT_EQ(outbox.recorder.CommandsTo(21), Commands{});
  EXPECT_EQ(outbox.recorder.CommandsTo(22), each);
  EXPECT_EQ(outbox.recorder.sent[0].payload, "Anng【*】cOne - Singerg【*】c");
  EXPECT_EQ(outbox.recorder.sent[1].payload, "7");
  EXPECT_EQ(outbox.recorder.sent[2].payload, "真");
  // A queued row is sent as its title, a hyphen and its requester, as in "Three-Cy".
  EXPECT_EQ(outbox.recorder.sent[4].payload, "Three-Cy");

  outbox.recorder.sent.clear();
  broadcaster.BroadcastJoinState(now, controls, queue);
  EXPECT_EQ(outbox.recorder.CommandsTo(21), each);
  EXPECT_EQ(outbox.recorder.CommandsTo(22), each);
  EXPECT_EQ(outbox.recorder.sent[0].handle, 21);
  // Every recorded send happened inside a batch, and a depth back at 0 shows the batch was closed.
  for (bool in_batch : outbox.sends_in_batch) EXPECT_TRUE(in_batch);
  EXPECT_EQ(outbox.depth, 0);
}

TEST_F(BroadcasterTest, OnlyAListedNewcomerLearnsTheLibraryAddress) {
  // Before any address is set, even a listed user gets nothing.
  broadcaster.WelcomeNewcomer(21);  // no address yet
  EXPECT_TRUE(outbox.recorder.sent.empty());
  broadcaster.SetLibraryAddress("http://127.0.0.1:8900");
  // Handle 99 has no row, so nothing is sent even though an address is now set.
  broadcaster.WelcomeNewcomer(99);  // no row
  EXPECT_TRUE(outbox.recorder.sent.empty());
  broadcaster.WelcomeNewcomer(22);
  ASSERT_EQ(outbox.recorder.sent.size(), 1u);
  EXPECT_EQ(outbox.recorder.sent[0].handle, 22);
  EXPECT_EQ(outbox.recorder.sent[0].payload, "http://127.0.0.1:8900");
}

}  // namespace
}  // namespace quilla::server::testing
