// The name a listener joins with when the settings hold none.

#include "client/core/nickname.h"

#include <gtest/gtest.h>

#include <string>

namespace quilla::client {
namespace {

TEST(NicknameTest, TheLoginNameStandsInCleanedAndCut) {
  std::string long_login(70, 'a');
  struct Case {
    std::string login;
    std::string name;
  } cases[] = {
      {"ann", "ann"},
      {"ann-lee", "annlee"},  // "-" separates title and requester in the queue's messages
      {"ann\tlee\x7f", "annlee"},
      {long_login, std::string(64, 'a')},
      {"", "你的名字"},
      {"---", "你的名字"},
      {"  ", "你的名字"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultNickname(c.login), c.name) << c.login;
}

TEST(NicknameTest, TheAccountHasALoginName) {
  EXPECT_FALSE(LoginName().empty());
  EXPECT_TRUE(IsUsableNickname(DefaultNickname(LoginName())));
}

}  // namespace
}  // namespace quilla::client
