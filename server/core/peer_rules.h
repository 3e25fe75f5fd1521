#pragma once
// The server's own rules for what a joined client may do, as pure checks: each says why a
// message is refused, in the words of the "切歌提示" that answers it, or nothing when it
// passes. The engine asks them and keeps the records they read (OnlineUsers) up to date.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/messages.h"
#include "server/core/online_users.h"
#include "server/core/peer_limits.h"

namespace quilla::server {

using SteadyTime = std::chrono::steady_clock::time_point;

// The answers to a connection that has not joined.
inline constexpr std::string_view kJoinFirstToRequest = "请先加入点歌再点歌";
inline constexpr std::string_view kJoinFirstToSkip = "请先加入点歌再切歌";
inline constexpr std::string_view kJoinFirstToSpeak = "请先加入点歌再发语音";
inline constexpr std::string_view kSkipNotAllowed = "当前不允许切歌";
inline constexpr std::string_view kBannedText = "你已经被禁止点歌了";

// The name given to a listener who joins without one ("听众17" for handle 17), and the
// "切歌提示" that tells it so.
std::string GivenName(std::int32_t handle);
std::string GivenNameNotice(std::string_view given_name);

// A name for "用户加入" or "姓名变更".
std::optional<std::string> RefuseName(std::string_view name, const PeerLimits& limits);
// The address a client writes beside its name in "用户加入".
std::optional<std::string> RefuseJoinAddress(std::string_view address, const PeerLimits& limits);

// A "点歌" of a user whose address has `record`, with the request interval's text
// `interval_text` (whole seconds, as the clients read it) and the queue `queue_full` or not.
std::optional<std::string> RefuseRequest(const protocol::SongRequest& request,
                                         const AddressRecord& record,
                                         std::string_view interval_text, bool queue_full,
                                         const PeerLimits& limits, SteadyTime now);

// A "语音播报" of a user whose address has `record`.
std::optional<std::string> RefuseVoice(std::string_view text, const AddressRecord& record,
                                       const PeerLimits& limits, SteadyTime now);

}  // namespace quilla::server
