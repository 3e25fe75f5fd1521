// The PacketHandler on its own: which blocks become which requests, and which end in it.

#include "server/core/packet_handler.h"

#include <gtest/gtest.h>

#include "encoding/gbk.h"
#include "protocol/packet_codec.h"

namespace quilla::server {
namespace {

namespace msg = quilla::protocol;

// Writes each request down as one line.
class RecordingRequests final : public ClientRequests {
 public:
  // Each override appends one line holding the handle and the fields received. A whole case is
  // then checked as an ordered list. A join whose parsed data is empty prints "-" in place of
  // name@ip.
  void Join(ClientHandle handle, const std::optional<msg::UserJoin>& join,
            const std::string& name_to_log) override {
    calls.push_back("join " + std::to_string(handle) + " " +
                    (join ? join->name + "@" + join->ip : std::string("-")) + " log:" +
                    name_to_log);
  }
  void RequestSong(ClientHandle handle, msg::SongRequest r) override {
    calls.push_back("request " + std::to_string(handle) + " " + r.requester + "/" + r.title + "/" +
                    r.lyrics);
  }
  void Rename(ClientHandle handle, std::string name) override {
    calls.push_back("rename " + std::to_string(handle) + " " + name);
  }
  void ClientSkip(ClientHandle handle, std::string user) override {
    calls.push_back("skip " + std::to_string(handle) + " " + user);
  }
  void VoiceMessage(ClientHandle handle, std::string text) override {
    calls.push_back("voice " + std::to_string(handle) + " " + text);
  }
  std::vector<std::string> calls;
};

// Raw converts a UTF-8 command and payload to GBK and packs them. This lets a test send payloads
// the typed builders cannot produce, such as a join with only a name.
std::string Raw(std::string_view command, std::string_view payload_utf8) {
  return msg::BuildPacket(encoding::Utf8ToGbk(command), encoding::Utf8ToGbk(payload_utf8));
}

// Every case uses handle 7, so the expected lines differ only in the command and fields.
TEST(PacketHandlerTest, EachMessageBecomesOneRequestOrNone) {
  struct Case {
    std::string what;
    std::string block;
    std::vector<std::string> calls;
  };
  // Only requester, title and lyrics are recorded for a request. The singer and both addresses may
  // hold anything without changing the expected line.
  const msg::SongRequest song{"Ann", "歌", "Singer", "http://s", "http://c", "[00:01.00]la"};
  const Case cases[] = {
      {"join", msg::BuildUserJoin("安", "10.0.0.2"), {"join 7 安@10.0.0.2 log:安"}},
      {"join with the name only", Raw(msg::kUserJoin, "Solo"), {"join 7 - log:Solo"}},
      {"empty join", Raw(msg::kUserJoin, ""), {"join 7 - log:"}},
      {"request", msg::BuildRequestSong(song), {"request 7 Ann/歌/[00:01.00]la"}},
      {"request short of a field", Raw(msg::kRequestSong, "Ann"), {}},
      {"rename", msg::BuildNameChange("Annie"), {"rename 7 Annie"}},
      {"client skip", Raw(msg::kClientSkip, "Bob"), {"skip 7 Bob"}},
      {"voice message", Raw(msg::kVoiceMessage, "你好"), {"voice 7 你好"}},
      {"a message only clients receive", msg::BuildQueueLow(), {}},
      {"unknown command", Raw("没有这个", "x"), {}},
      {"not a packet", std::string("\x01\x02garbage", 9), {}},
      {"empty block", "", {}},
  };
  // A new recorder and handler for each case keep calls from carrying over. An empty expected list
  // means the handler dropped the block without calling any request.
  for (const Case& c : cases) {
    RecordingRequests requests;
    PacketHandler handler(requests);
    handler.OnData(7, c.block);
    EXPECT_EQ(requests.calls, c.calls) << c.what;
  }
}

}  // namespace
}  // namespace quilla::server
