/*
 * Renders a RefusedConnections summary as one log text: the refused total, then the reasons with
 * their counts, then the addresses the connections came from.
 */
#include "server/runtime/refusal_log_line.h"

#include <cstdint>

namespace quilla::server {
namespace {

std::string Count(std::uint64_t count) { return std::to_string(count) + " 个"; }

// Appends `part` to `list`, after `first` when it is the list's first part, else after "，".
void Append(std::string& list, const char* first, const std::string& part) {
  // The first part gets `first` and each later part gets "，". For the sources, `first` opens the
  // address list with "：来自 ".
  list += list.empty() ? first : "，";
  list += part;
}

}  // namespace

std::string RefusalLogLine(const protocol::RefusedConnections& refused) {
  return "\r\n" + RefusalText(refused);
}

std::string RefusalText(const protocol::RefusedConnections& refused) {
  std::string reasons;
  if (refused.over_address != 0) Append(reasons, "", "同一地址连接过多 " + Count(refused.over_address));
  if (refused.over_total != 0) Append(reasons, "", "总连接数已满 " + Count(refused.over_total));
  std::string sources;
  for (const auto& [address, count] : refused.addresses) {
    Append(sources, "：来自 ", address + " " + Count(count));
  }
  if (refused.elsewhere != 0) Append(sources, "：来自 ", "其他地址 " + Count(refused.elsewhere));
  // The total sums only the two reasons: 35 refused for one address and 2 for the total read 37.
  // An empty source list adds nothing after the closing bracket.
  return "已拒绝 " + Count(refused.over_address + refused.over_total) + "新连接（" + reasons +
         "）" + sources;
}

}  // namespace quilla::server
