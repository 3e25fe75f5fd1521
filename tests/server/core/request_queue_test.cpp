// The RequestQueue on its own: ids, rows that are starting, and the removal after a start.

#include "server/core/request_queue.h"

#include <gtest/gtest.h>

namespace quilla::server {
namespace {

QueuedSong Song(std::string title) {
  QueuedSong song;
  song.title = std::move(title);
  song.id = 777;  // the queue gives its own
  return song;
}

std::vector<std::string> Titles(const RequestQueue& queue) {
  std::vector<std::string> titles;
  for (const auto& row : queue.rows()) titles.push_back(row.title);
  return titles;
}

TEST(RequestQueueTest, EveryRequestIsARowWithItsOwnId) {
  RequestQueue queue;
  const std::uint64_t a = queue.Append(Song("A")).id;
  const std::uint64_t b = queue.Append(Song("A")).id;  // a duplicate is a row too
  EXPECT_NE(a, b);
  EXPECT_NE(a, 777u);
  EXPECT_EQ(Titles(queue), (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(queue.RowOf(b), 1u);
  EXPECT_TRUE(queue.EraseRow(0));
  EXPECT_FALSE(queue.EraseRow(5));
  EXPECT_EQ(queue.RowOf(a), std::nullopt);
  EXPECT_EQ(queue.RowOf(b), 0u);
  // Ids are never given twice, even after the rows are gone.
  queue.Clear();
  EXPECT_GT(queue.Append(Song("C")).id, b);
}

TEST(RequestQueueTest, AStartingRowIsNotStartedAgainUntilItGoes) {
  RequestQueue queue;
  const std::uint64_t a = queue.Append(Song("A")).id;
  queue.Append(Song("B"));
  ASSERT_NE(queue.NextToStart(), nullptr);
  EXPECT_EQ(queue.NextToStart()->title, "A");

  queue.BeginStart(a);
  EXPECT_EQ(queue.NextToStart()->title, "B") << "A is starting";
  queue.StartFinished();
  EXPECT_EQ(queue.NextToStart()->title, "B") << "A waits for its removal";
  // A start that finished is not dropped by the next one.
  queue.DropStartUnderWay(false);
  EXPECT_EQ(queue.NextToStart()->title, "B");

  EXPECT_TRUE(queue.RemovePlayed(a));
  EXPECT_EQ(Titles(queue), (std::vector<std::string>{"B"}));
  EXPECT_FALSE(queue.RemovePlayed(a)) << "gone already";
}

TEST(RequestQueueTest, ADroppedStartLetsItsRowStartAgain) {
  struct Case {
    const char* what;
    bool under_way;
    const char* next;
  };
  const Case cases[] = {{"superseded while under way", true, "A"},
                        {"dropped after it had finished", false, "B"}};
  for (const Case& c : cases) {
    RequestQueue queue;
    const std::uint64_t a = queue.Append(Song("A")).id;
    queue.Append(Song("B"));
    queue.BeginStart(a);
    queue.DropStartUnderWay(c.under_way);
    EXPECT_EQ(queue.NextToStart()->title, std::string(c.next)) << c.what;
  }
}

TEST(RequestQueueTest, ARowDeletedDuringItsStartIsNotRemovedTwice) {
  RequestQueue queue;
  const std::uint64_t a = queue.Append(Song("A")).id;
  queue.Append(Song("B"));
  queue.BeginStart(a);
  queue.StartFinished();
  EXPECT_TRUE(queue.EraseRow(0));  // the operator deletes A meanwhile
  EXPECT_FALSE(queue.RemovePlayed(a));
  EXPECT_EQ(Titles(queue), (std::vector<std::string>{"B"}));
  EXPECT_EQ(queue.NextToStart()->title, "B");
}

}  // namespace
}  // namespace quilla::server
