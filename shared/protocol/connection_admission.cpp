/*
 * Counts the server's open connections, in total and for each remote address. Release erases an
 * address whose count reaches zero, so the map holds only addresses that still have an open
 * connection.
 */
#include "protocol/connection_admission.h"

namespace quilla::protocol::detail {

Admission ConnectionAdmission::Admit(const std::optional<asio::ip::address>& address) {
  if (max_open_ != 0 && open_ >= max_open_) return Admission::kTooManyInAll;
  if (address) {
    std::size_t& from_address = by_address_[*address];  // a new address starts at 0
    if (max_per_address_ != 0 && from_address >= max_per_address_) {
      return Admission::kTooManyFromAddress;
    }
    ++from_address;
  }
  ++open_;
  return Admission::kAdmitted;
}

void ConnectionAdmission::Release(const std::optional<asio::ip::address>& address) {
  // Decrements only when above zero, so a Release without a matching Admit cannot wrap the counts.
  if (open_ > 0) --open_;
  if (!address) return;
  auto it = by_address_.find(*address);
  if (it == by_address_.end()) return;
  if (--it->second == 0) by_address_.erase(it);
}

void ConnectionAdmission::Clear() {
  open_ = 0;
  by_address_.clear();
}

asio::ip::address CountedAddress(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace quilla::protocol::detail
