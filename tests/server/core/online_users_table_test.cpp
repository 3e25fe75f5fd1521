// The OnlineUserList on its own: one row per handle, in join order, with its ban state.

#include "server/core/online_users.h"

#include <gtest/gtest.h>

namespace quilla::server {
namespace {

// Only the handle and the name vary between rows; the ip, login time and last field are the same
// for every row, so rows differ only by what each test passes in.
OnlineUser Row(ClientHandle handle, std::string name) {
  return OnlineUser{std::move(name), "10.0.0.2", handle, "2024-3-5 9:7:3", "anything"};
}

// Handles keeps the order rows() yields, so comparing it with a list checks join order as well as
// membership.
std::vector<ClientHandle> Handles(const OnlineUsers& users) {
  std::vector<ClientHandle> handles;
  for (const auto& row : users.rows()) handles.push_back(row.handle);
  return handles;
}

TEST(OnlineUsersTableTest, RowsKeepJoinOrderAndAHandleJoinsOnce) {
  OnlineUsers users;
  EXPECT_TRUE(users.Add(Row(12, "Bob")));
  EXPECT_TRUE(users.Add(Row(11, "Ann")));
  // A repeated handle makes Add return false and leaves the first row untouched, which is why
  // Find(12) still reports "Bob" and not "Bob again".
  EXPECT_FALSE(users.Add(Row(12, "Bob again")));
  EXPECT_EQ(Handles(users), (std::vector<ClientHandle>{12, 11}));
  ASSERT_NE(users.Find(12), nullptr);
  EXPECT_EQ(users.Find(12)->name, "Bob");
  EXPECT_EQ(users.Find(12)->state, kStateNormal) << "a newcomer may request";
  EXPECT_EQ(users.Find(99), nullptr);
}

TEST(OnlineUsersTableTest, RemoveTakesExactlyTheRowOfTheHandle) {
  OnlineUsers users;
  for (ClientHandle h : {11, 12, 13}) users.Add(Row(h, "U" + std::to_string(h)));
  const auto removed = users.Remove(12);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->name, "U12");
  EXPECT_FALSE(users.Remove(12).has_value());
  EXPECT_EQ(Handles(users), (std::vector<ClientHandle>{11, 13}));
  // TakeAll hands back the two rows still present and leaves the table empty.
  const std::vector<OnlineUser> all = users.TakeAll();
  EXPECT_EQ(all.size(), 2u);
  EXPECT_TRUE(users.rows().empty());
}

TEST(OnlineUsersTableTest, BanAndUnbanChangeOnlyThatRow) {
  OnlineUsers users;
  users.Add(Row(11, "Ann"));
  users.Add(Row(12, "Bob"));
  struct Case {
    ClientHandle handle;
    bool banned;
    bool found;
    std::string_view ann_state;
  };
  // The cases run in turn on one table. Ann is banned first. A ban for the unknown handle 99 then
  // returns false and leaves her banned. The unban restores kStateNormal. Bob's row stays normal
  // at every step.
  const Case cases[] = {
      {11, true, true, kStateBanned},
      {99, true, false, kStateBanned},
      {11, false, true, kStateNormal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(users.SetBanned(c.handle, c.banned), c.found) << c.handle;
    EXPECT_EQ(users.Find(11)->state, c.ann_state) << c.handle;
    EXPECT_EQ(users.Find(12)->state, kStateNormal) << c.handle;
  }
}

}  // namespace
}  // namespace quilla::server
