// The server's own rules through the engine: who may request, skip and speak, how often,
// with what fields, and what a refused peer is told -- while everybody else hears nothing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "server/core/sys_ini.h"
#include "settings/ini_file.h"
#include "support/server_fakes/engine_fixture.h"

namespace quilla::server::testing {
namespace {

namespace msg = quilla::protocol;
using namespace std::chrono_literals;
using Commands = std::vector<std::string>;

class PeerRulesTest : public EngineFixture {
 protected:
  // A client as ours behaves: connects from `address`, then joins.
  void JoinFrom(ClientHandle handle, const std::string& name, const std::string& address) {
    engine->OnConnected(handle, address);
    engine->OnData(handle, msg::BuildUserJoin(name, address));
  }
  static msg::SongRequest Song(const std::string& title) {
    const std::string song_url = "http://song/" + title;
    const std::string cover_url = "http://cover/" + title;
    return {"Payload Name", title, "Singer", song_url, cover_url, "[00:01.00]la"};
  }
  // Everything sent to anyone, as "handle command payload".
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& m : outbox.sent) {
      out.push_back(std::to_string(m.handle) + " " + m.command + " " + m.payload);
    }
    return out;
  }
  const OnlineUser* UserOf(ClientHandle handle) const {
    for (const OnlineUser& user : engine->users()) {
      if (user.handle == handle) return &user;
    }
    return nullptr;
  }
  static std::string Address(ClientHandle handle) { return "10.0.1." + std::to_string(handle); }
  std::string Refusal(ClientHandle handle, const std::string& why) const {
    return std::to_string(handle) + " 切歌提示 " + why;
  }
  std::string Result(ClientHandle handle, bool accepted, const std::string& text) const {
    return std::to_string(handle) + " 点播结果 " + (accepted ? "真" : "假") +
           "g【*】c" + text;
  }
  // A refused "点播歌曲": the "切歌提示" for every client, then the result for ours.
  std::vector<std::string> RequestRefused(ClientHandle handle, const std::string& why) const {
    return {Refusal(handle, why), Result(handle, false, why)};
  }
};

// Each hostile request is answered to its sender alone, with why, and changes nothing.
// Every case has a connection (and an address) of its own; Bob, online throughout, hears
// nothing of them.
TEST_F(PeerRulesTest, RefusedRequestsAreAnsweredToTheSenderAloneAndChangeNothing) {
  struct Case {
    std::string what;
    std::function<void(ClientHandle)> before;  // sets up the case's own connection
    msg::SongRequest request;
    std::string why;
  };
  auto join = [this](ClientHandle h) { JoinFrom(h, "User" + std::to_string(h), Address(h)); };
  auto with = [this](std::function<void(msg::SongRequest&)> change) {
    msg::SongRequest r = Song("T");
    change(r);
    return r;
  };
  const std::string long_url = "http://song/" + std::string(2048, 'a');
  std::string singer_257;
  for (int i = 0; i < 257; ++i) singer_257 += "歌";
  const Case cases[] = {
      {"never joined", [this](ClientHandle h) { engine->OnConnected(h, Address(h)); }, Song("T"),
       "请先加入点歌再点歌"},
      {"joined with a name too long",
       [this](ClientHandle h) {
         engine->OnConnected(h, Address(h));
         engine->OnData(h, msg::BuildUserJoin(std::string(65, 'n'), Address(h)));
       },
       Song("T"), "请先加入点歌再点歌"},
      {"banned",
       [&](ClientHandle h) {
         join(h);
         engine->Ban(h);
       },
       Song("T"), "你已经被禁止点歌了"},
      {"too fast",
       [&](ClientHandle h) {
         join(h);
         engine->SetIntervalText("15");
         engine->OnData(h, msg::BuildRequestSong(Song("First")));
         steady += 10s;
       },
       Song("T"), "点歌过快，请5秒后再点"},
      {"title too long", join, with([](auto& r) { r.title = std::string(257, 'x'); }),
       "歌名或歌手太长了，最多256个字"},
      {"singer too long", join, with([&](auto& r) { r.singer = singer_257; }),
       "歌名或歌手太长了，最多256个字"},
      {"song address too long", join, with([&](auto& r) { r.url = long_url; }),
       "歌曲地址太长了，点歌失败"},
      {"cover address too long", join, with([&](auto& r) { r.cover_url = long_url; }),
       "歌曲地址太长了，点歌失败"},
      {"a local file", join, with([](auto& r) { r.url = "file:///etc/passwd"; }),
       "歌曲地址无效，点歌失败"},
      {"no song address", join, with([](auto& r) { r.url = ""; }), "歌曲地址无效，点歌失败"},
      {"a cover that is no web address", join,
       with([](auto& r) { r.cover_url = "smb://host/x.jpg"; }), "歌曲地址无效，点歌失败"},
      {"lyrics too long", join, with([](auto& r) { r.lyrics = std::string(256 * 1024 + 1, 'l'); }),
       "歌词太长了，点歌失败"},
  };
  JoinFrom(2, "Bob", "10.0.0.2");
  ClientHandle handle = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++handle;
    c.before(handle);
    const std::size_t rows = engine->queue().size();
    outbox.sent.clear();
    observer.log.clear();

    engine->OnData(handle, msg::BuildRequestSong(c.request));

    EXPECT_EQ(Sent(), RequestRefused(handle, c.why));
    EXPECT_EQ(engine->queue().size(), rows);
    EXPECT_TRUE(observer.log.empty());
  }
}

// Right at the limits everything passes, and what a row keeps is the joined name and the
// texts without their control characters.
TEST_F(PeerRulesTest, AnAcceptedRequestIsQueuedUnderTheJoinedName) {
  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bob", "10.0.0.2");
  msg::SongRequest r = Song("T");
  r.title = "Line\r\nForged" + std::string(256 - 12, 't');
  std::string chinese_248;  // characters, not bytes, count: 248 of them take 744 bytes
  for (int i = 0; i < 248; ++i) chinese_248 += "歌";
  r.singer = chinese_248 + "S\x7f\tinger";
  r.url = "HTTPS://song/" + std::string(2048 - 13, 'u');
  r.cover_url = "";
  r.lyrics = "[00:01.00]one\r\n[00:02.00]two";
  r.lyrics.resize(256 * 1024, ' ');
  outbox.sent.clear();

  engine->OnData(1, msg::BuildRequestSong(r));

  ASSERT_EQ(engine->queue().size(), 1u);
  const QueuedSong& row = engine->queue()[0];
  EXPECT_EQ(row.requester, "Ann");  // not "Payload Name"
  EXPECT_EQ(row.title, "LineForged" + std::string(244, 't'));
  EXPECT_EQ(row.singer, chinese_248 + "Singer");
  EXPECT_EQ(row.lyrics, r.lyrics);  // the lyrics keep their line breaks
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1 歌曲增加 " + row.title + "-Ann",
                                              "2 歌曲增加 " + row.title + "-Ann",
                                              Result(1, true, "点播歌曲《" + row.title + "》成功！")}));
}

// A well-formed join without a usable name joins under a name the server gives it, says
// so to that listener alone, and may request; a later usable name replaces it.
TEST_F(PeerRulesTest, AJoinWithoutANameIsListedUnderAGivenName) {
  JoinFrom(2, "Bob", "10.0.0.2");
  const struct {
    std::string what;
    std::string name;
    ClientHandle handle;
  } cases[] = {{"empty", "", 17}, {"only control characters", "\r\n\t\x7f", 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    outbox.sent.clear();
    observer.log.clear();

    JoinFrom(c.handle, c.name, Address(c.handle));

    const std::string given = "听众" + std::to_string(c.handle);
    ASSERT_NE(UserOf(c.handle), nullptr);
    EXPECT_EQ(UserOf(c.handle)->name, given);
    EXPECT_EQ(observer.JoinedLog(), "\r\n" + given + "登陆点歌");
    EXPECT_EQ(outbox.CommandsTo(c.handle),
              (Commands{"首次获取", "时间间隔", "切歌按钮显示", "切歌提示"}));
    EXPECT_EQ(outbox.sent.back().payload, "你还没有名字，现在叫你" + given);
    EXPECT_EQ(outbox.CommandsTo(2), Commands{});
  }
  engine->OnData(17, msg::BuildRequestSong(Song("T1")));
  engine->OnData(18, msg::BuildRequestSong(Song("T2")));
  ASSERT_EQ(engine->queue().size(), 2u);
  EXPECT_EQ(engine->queue()[0].requester, "听众17");
  EXPECT_EQ(engine->queue()[1].requester, "听众18");

  engine->OnData(17, msg::BuildNameChange("Cy"));
  EXPECT_EQ(UserOf(17)->name, "Cy");
  // A second empty join on a named connection changes nothing.
  outbox.sent.clear();
  engine->OnData(17, msg::BuildUserJoin("", Address(17)));
  EXPECT_EQ(UserOf(17)->name, "Cy");
  EXPECT_EQ(outbox.CommandsTo(17), (Commands{"首次获取", "时间间隔", "切歌按钮显示", "当前点歌列表",
                                             "当前点歌列表"}));
}

TEST_F(PeerRulesTest, TheIntervalHoldsPerAddressWithOneSecondOfSlack) {
  engine->SetIntervalText("15");
  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bob", "10.0.0.2");
  engine->OnData(1, msg::BuildRequestSong(Song("One")));
  steady += 1s;
  engine->OnData(2, msg::BuildRequestSong(Song("Two")));  // another address: its own clock
  ASSERT_EQ(engine->queue().size(), 2u);

  // Reconnecting does not reset the clock.
  engine->OnClosed(1);
  JoinFrom(3, "Ann", "10.0.0.1");
  steady += 12s + 400ms;  // 13.4 s after "One": short of the interval by more than the slack
  outbox.sent.clear();
  engine->OnData(3, msg::BuildRequestSong(Song("Three")));
  EXPECT_EQ(Sent(), RequestRefused(3, "点歌过快，请2秒后再点"));

  steady += 1100ms;  // 14.5 s: half a second short, within the slack
  engine->OnData(3, msg::BuildRequestSong(Song("Three")));
  ASSERT_EQ(engine->queue().size(), 3u);
  EXPECT_EQ(engine->queue()[2].requester, "Ann");
}

// A ban belongs to the address: it outlives the connection, marks the row of whoever joins
// from there again, and "解除封印" lifts it.
TEST_F(PeerRulesTest, ABanFollowsTheAddressUntilLifted) {
  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bob", "10.0.0.2");
  ASSERT_TRUE(engine->Ban(1));
  engine->OnClosed(1);
  outbox.sent.clear();

  JoinFrom(3, "Ann again", "10.0.0.1");

  ASSERT_EQ(engine->users().size(), 2u);
  EXPECT_EQ(engine->users()[1].state, "禁止点歌");
  EXPECT_EQ(outbox.CommandsTo(3), (Commands{"首次获取", "时间间隔", "切歌按钮显示", "禁止点歌"}));
  EXPECT_EQ(outbox.CommandsTo(2), Commands{});
  outbox.sent.clear();
  engine->OnData(3, msg::BuildRequestSong(Song("T")));
  EXPECT_EQ(Sent(), RequestRefused(3, "你已经被禁止点歌了"));

  // Bob's address was never banned.
  JoinFrom(4, "Bob too", "10.0.0.2");
  EXPECT_EQ(engine->users()[2].state, "正常点歌");

  ASSERT_TRUE(engine->Unban(3));
  engine->OnData(3, msg::BuildRequestSong(Song("T")));
  EXPECT_EQ(engine->queue().size(), 1u);
  engine->OnClosed(3);
  JoinFrom(5, "Ann", "10.0.0.1");
  EXPECT_EQ(engine->users().back().state, "正常点歌");
}

TEST_F(PeerRulesTest, ClientSkipsCountOnlyFromJoinedUsersWhileTheBoxIsTicked) {
  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bob", "10.0.0.2");
  engine->OnConnected(3, "10.0.0.3");
  outbox.sent.clear();

  engine->OnData(1, msg::BuildClientSkip("Bob"));
  engine->OnData(3, msg::BuildClientSkip("Ann"));
  EXPECT_EQ(Sent(), (std::vector<std::string>{Refusal(1, "当前不允许切歌"),
                                              Refusal(3, "请先加入点歌再切歌")}));

  engine->SetAllowSkip(true);
  outbox.sent.clear();
  engine->OnData(1, msg::BuildClientSkip("Bob"));  // the skipper is the row, not the payload
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1 切歌提示 当前歌曲已被 Ann 切掉",
                                              "2 切歌提示 当前歌曲已被 Ann 切掉"}));
}

TEST_F(PeerRulesTest, VoiceMessagesAtMostOncePerFiftyFiveSecondsPerAddress) {
  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bob", "10.0.0.2");

  engine->OnData(1, msg::BuildVoiceMessage("Line\r\n[forged]"));
  engine->OnData(2, msg::BuildVoiceMessage("Bob speaks too"));
  steady += 30s;
  engine->OnClosed(1);  // a reconnect does not reset the clock
  JoinFrom(4, "Ann", "10.0.0.1");
  outbox.sent.clear();
  engine->OnData(4, msg::BuildVoiceMessage("again"));
  EXPECT_EQ(Sent(), std::vector<std::string>{Refusal(4, "语音发送过快，请25秒后再发")});
  steady += 25s;
  engine->OnData(4, msg::BuildVoiceMessage(std::string(500, 'v')));

  std::vector<std::string> spoken;
  for (const auto& [text, voice] : speaker.spoken) spoken.push_back(text);
  EXPECT_EQ(spoken,
            (std::vector<std::string>{"Line[forged]", "Bob speaks too", std::string(500, 'v')}));
}

TEST_F(PeerRulesTest, VoiceRefusalsSayWhy) {
  JoinFrom(1, "Ann", "10.0.0.1");
  engine->OnConnected(3, "10.0.0.3");
  outbox.sent.clear();
  engine->OnData(3, msg::BuildVoiceMessage("hello"));
  engine->OnData(1, msg::BuildVoiceMessage(std::string(501, 'v')));
  EXPECT_EQ(Sent(), (std::vector<std::string>{Refusal(3, "请先加入点歌再发语音"),
                                              Refusal(1, "语音内容太长了，最多500个字")}));
  EXPECT_TRUE(speaker.spoken.empty());
}

TEST_F(PeerRulesTest, NamesAreBoundedAndCleanedOfControlCharacters) {
  JoinFrom(2, "Bob", "10.0.0.2");
  outbox.sent.clear();
  observer.log.clear();

  JoinFrom(1, std::string(65, 'n'), "10.0.0.1");
  EXPECT_EQ(Sent(), std::vector<std::string>{Refusal(1, "名字太长了，最多64个字")});
  EXPECT_TRUE(observer.log.empty());
  EXPECT_EQ(engine->users().size(), 1u);

  JoinFrom(3, "Eve\r\n12:00 Bob离开了", "10.0.0.3");
  ASSERT_EQ(engine->users().size(), 2u);
  EXPECT_EQ(engine->users()[1].name, "Eve12:00 Bob离开了");
  EXPECT_EQ(observer.JoinedLog(), "\r\nEve12:00 Bob离开了登陆点歌");

  outbox.sent.clear();
  engine->OnData(3, msg::BuildNameChange(std::string(65, 'n')));
  EXPECT_EQ(Sent(), std::vector<std::string>{Refusal(3, "名字太长了，最多64个字")});
  engine->OnData(3, msg::BuildNameChange("\n\t"));  // nothing left: the row keeps its name
  EXPECT_EQ(engine->users()[1].name, "Eve12:00 Bob离开了");
  engine->OnData(3, msg::BuildNameChange(std::string(64, 'n')));
  EXPECT_EQ(engine->users()[1].name, std::string(64, 'n'));
}

TEST_F(PeerRulesTest, ADashInTheRequesterTravelsFullWidth) {
  JoinFrom(1, "Ann-Lee", "10.0.0.1");
  engine->OnData(1, msg::BuildRequestSong(Song("Song-Live")));
  outbox.sent.clear();
  outbox.blocks.clear();
  JoinFrom(2, "Bob", "10.0.0.2");

  // The entry of the queue a newcomer gets splits into the title and the requester whole.
  ASSERT_EQ(outbox.CommandsTo(2).at(3), "当前点歌列表");
  const auto pair = msg::ParseQueuePair(msg::DecodeMessage(outbox.blocks.at(3)));
  EXPECT_EQ(pair, (msg::QueuePair{"Song-Live", "Ann－Lee"}));
  EXPECT_EQ(engine->queue()[0].requester, "Ann-Lee");  // the row keeps the name as joined
}

// "卸载" asks; the server closes the connection itself soon after, whatever the client does.
TEST_F(PeerRulesTest, AKickedConnectionIsClosedFromOurSide) {
  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bob", "10.0.0.2");
  deferrer.pending.clear();  // the join deadlines: joined, nothing to do
  outbox.sent.clear();

  ASSERT_TRUE(engine->Kick(1));
  ASSERT_TRUE(engine->Kick(2));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1 卸载 ", "2 卸载 "}));
  ASSERT_EQ(deferrer.pending.size(), 2u);
  EXPECT_LE(deferrer.pending[0].first, 2000ms);
  engine->OnClosed(2);  // Bob's client obeyed
  deferrer.RunAll();
  EXPECT_EQ(listener.closed, std::vector<ClientHandle>{1});
}

TEST_F(PeerRulesTest, AConnectionThatDoesNotJoinWithinThirtySecondsIsClosed) {
  engine->OnConnected(1, "10.0.0.1");  // never joins
  JoinFrom(2, "Bob", "10.0.0.2");
  engine->OnConnected(3, "10.0.0.3");  // leaves by itself
  engine->OnConnected(4, "10.0.0.4");
  engine->OnData(4, msg::BuildUserJoin(std::string(65, 'n'), "10.0.0.4"));  // a refused join
  engine->OnClosed(3);

  ASSERT_EQ(deferrer.pending.size(), 4u);
  for (const auto& [delay, continuation] : deferrer.pending) EXPECT_EQ(delay, 30s);
  deferrer.RunAll();
  EXPECT_EQ(listener.closed, (std::vector<ClientHandle>{1, 4}));
}

TEST_F(PeerRulesTest, SysIniLimitsOverrideTheDefaults) {
  const auto ini = std::filesystem::temp_directory_path() /
                   ("quilla_limits_" + std::to_string(::getpid()) + ".ini");
  ASSERT_TRUE(settings::WriteProfileString(ini, sys_ini::kLimits, sys_ini::kLimitQueue, "2"));
  ASSERT_TRUE(settings::WriteProfileString(ini, sys_ini::kLimits, sys_ini::kLimitName, "3"));
  ASSERT_TRUE(settings::WriteProfileString(ini, sys_ini::kLimits, sys_ini::kLimitTitle, "many"));
  engine->Create(ini, "10.0.0.9");
  std::filesystem::remove(ini);

  JoinFrom(1, "Ann", "10.0.0.1");
  JoinFrom(2, "Bobby", "10.0.0.2");
  EXPECT_EQ(engine->users().size(), 1u);
  outbox.sent.clear();
  engine->OnData(1, msg::BuildRequestSong(Song("One")));
  engine->OnData(1, msg::BuildRequestSong(Song("Two")));
  EXPECT_EQ(engine->queue().size(), 2u);
  outbox.sent.clear();
  engine->OnData(1, msg::BuildRequestSong(Song(std::string(257, 't'))));  // "many" is no number
  engine->OnData(1, msg::BuildRequestSong(Song("Three")));
  std::vector<std::string> refusals = RequestRefused(1, "歌名或歌手太长了，最多256个字");
  for (std::string& line : RequestRefused(1, "点歌列表已满（最多2首），请稍后再点")) {
    refusals.push_back(std::move(line));
  }
  EXPECT_EQ(Sent(), refusals);
}

}  // namespace
}  // namespace quilla::server::testing
