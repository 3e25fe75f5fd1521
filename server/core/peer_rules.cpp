/*
 * Pure checks that return the refusal text a client sees, or nullopt when a name, join address,
 * song request or voice text passes. RefuseRequest checks in this order: the ban, the request
 * interval, field sizes and addresses, then a full queue. RefuseVoice checks the length before the
 * voice interval. Time comes only from the caller's now and the address record, and nothing here
 * changes state.
 */
#include "server/core/peer_rules.h"

#include "server/core/peer_text.h"
#include "settings/ini_file.h"

namespace quilla::server {
namespace {

using std::chrono::ceil;
using std::chrono::seconds;

// Whole seconds still to wait until `interval` has passed since `since` (at least 1).
std::string SecondsLeft(seconds interval, SteadyTime since, SteadyTime now) {
  // ceil rounds the remaining time up, so 10 s minus 8.5 s elapsed shows 2. A remainder of 0 or
  // less, which the request slack allows, still shows 1.
  const auto left = ceil<seconds>(interval - (now - since)).count();
  return std::to_string(left < 1 ? 1 : left);
}

std::optional<std::string> RefuseFields(const protocol::SongRequest& r, const PeerLimits& limits) {
  // CharacterCount compares characters against title_chars, while the address checks below compare
  // bytes.
  if (CharacterCount(r.title) > limits.title_chars ||
      CharacterCount(r.singer) > limits.title_chars) {
    return "歌名或歌手太长了，最多" + std::to_string(limits.title_chars) + "个字";
  }
  // Length is checked before the scheme, so an overlong address gets the length text even if it is
  // not a web address.
  if (r.url.size() > limits.address_bytes || r.cover_url.size() > limits.address_bytes) {
    return "歌曲地址太长了，点歌失败";
  }
  // The cover may be missing; the song may not, and both are fetched from the web only.
  if (!IsWebAddress(r.url) || (!r.cover_url.empty() && !IsWebAddress(r.cover_url))) {
    return "歌曲地址无效，点歌失败";
  }
  if (r.lyrics.size() > limits.lyrics_bytes) return "歌词太长了，点歌失败";
  return std::nullopt;
}

}  // namespace

std::string GivenName(std::int32_t handle) { return "听众" + std::to_string(handle); }

std::string GivenNameNotice(std::string_view given_name) {
  return "你还没有名字，现在叫你" + std::string(given_name);
}

std::optional<std::string> RefuseName(std::string_view name, const PeerLimits& limits) {
  // A name exactly at the limit passes: with name_chars 64, 64 characters pass and 65 are refused.
  if (CharacterCount(name) <= limits.name_chars) return std::nullopt;
  return "名字太长了，最多" + std::to_string(limits.name_chars) + "个字";
}

std::optional<std::string> RefuseJoinAddress(std::string_view address, const PeerLimits& limits) {
  if (CharacterCount(address) <= limits.join_address_chars) return std::nullopt;
  return "地址太长了，最多" + std::to_string(limits.join_address_chars) + "个字";
}

std::optional<std::string> RefuseRequest(const protocol::SongRequest& request,
                                         const AddressRecord& record,
                                         std::string_view interval_text, bool queue_full,
                                         const PeerLimits& limits, SteadyTime now) {
  if (record.banned) return std::string(kBannedText);
  const seconds interval{settings::TextToInt(interval_text)};
  // No accepted request yet means no interval check. The slack is added to the elapsed time: with
  // a 10 s interval and 1 s slack, a request after 9.2 s passes, and one after 8.5 s is refused
  // with "2".
  if (record.last_request && now - *record.last_request + limits.interval_slack < interval) {
    return "点歌过快，请" + SecondsLeft(interval, *record.last_request, now) + "秒后再点";
  }
  if (auto why = RefuseFields(request, limits)) return why;
  // The queue is checked last, so a request that is too long or invalid gets that reason even when
  // the queue is full.
  if (queue_full) {
    return "点歌列表已满（最多" + std::to_string(limits.queue_rows) + "首），请稍后再点";
  }
  return std::nullopt;
}

std::optional<std::string> RefuseVoice(std::string_view text, const AddressRecord& record,
                                       const PeerLimits& limits, SteadyTime now) {
  if (CharacterCount(text) > limits.voice_chars) {
    return "语音内容太长了，最多" + std::to_string(limits.voice_chars) + "个字";
  }
  // Voice has no slack: with 55 s, speaking again after 54.3 s is refused with "1".
  if (record.last_voice && now - *record.last_voice < limits.voice_interval) {
    return "语音发送过快，请" + SecondsLeft(limits.voice_interval, *record.last_voice, now) +
           "秒后再发";
  }
  return std::nullopt;
}

}  // namespace quilla::server
