/*
 * Implements ProtocolPeer, whose transport callback runs on the transport's thread. For each
 * incoming block it either records the decoded UTF-8 command and payload with their arrival time,
 * or marks the peer closed. Both happen under mutex_ and wake cv_. WaitFor blocks on cv_ until a
 * matching record exists; the other readers copy or clear the record under the same lock.
 */
#include "support/protocol_peer.h"

#include "encoding/gbk.h"
#include "protocol/packet_codec.h"

namespace quilla::testing {

namespace {

protocol::ClientTransportOptions From(const std::string& from) {
  protocol::ClientTransportOptions options;
  options.local_address = from;
  return options;
}

}  // namespace

ProtocolPeer::ProtocolPeer(const std::string& from) : transport_(From(from)) {}

bool ProtocolPeer::Connect(int port) {
  return transport_.Connect(port, "127.0.0.1", [this](protocol::ClientEvent&& event) {
    std::lock_guard lock(mutex_);
    if (event.kind == protocol::ClientEvent::Kind::kClosed) {
      closed_ = true;
    } else {
      // The command comes from the parsed packet and is converted from GBK here, while the payload
      // comes from the decoded message.
      const protocol::Packet packet = protocol::ParsePacket(event.data);
      const protocol::Message message = protocol::DecodeMessage(event.data);
      received_.push_back(Received{encoding::GbkToUtf8(packet.command),
                                   protocol::PayloadUtf8(message),
                                   std::chrono::steady_clock::now()});
    }
    // Closes wake waiters too, but WaitFor only matches messages, so a close alone does not end
    // its wait.
    cv_.notify_all();
  });
}

Received ProtocolPeer::WaitFor(const std::string& command, std::chrono::milliseconds timeout,
                               const std::string& text) {
  std::unique_lock lock(mutex_);
  Received found;
  // The whole record is searched on each wake, so a message that arrived before the call matches
  // at once, and the earliest match wins. An empty text matches any payload.
  cv_.wait_for(lock, timeout, [&] {
    for (const auto& r : received_) {
      if (r.command == command && r.payload.find(text) != std::string::npos) {
        found = r;
        return true;
      }
    }
    return false;
  });
  // On a timeout this is still default-constructed, so its command is empty.
  return found;
}

std::vector<Received> ProtocolPeer::Messages() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<Received> ProtocolPeer::MessagesOf(const std::string& command) const {
  std::lock_guard lock(mutex_);
  std::vector<Received> out;
  for (const auto& r : received_) {
    if (r.command == command) out.push_back(r);
  }
  return out;
}

bool ProtocolPeer::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void ProtocolPeer::Clear() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

}  // namespace quilla::testing
