/*
 * Feeds transport events to the engine on the engine thread. Start hands the transport a callback
 * that posts each event to the EngineHost, where it becomes OnConnected, OnClosed or OnData.
 * Close, Send and batches go straight to the transport.
 */
#include "server/runtime/transport_listener.h"

#include "server/core/server_engine.h"

namespace quilla::server {

TransportListener::TransportListener(protocol::ServerTransport& transport, EngineHost& host)
    : transport_(transport), host_(host) {}

bool TransportListener::Start(int port, std::string* error_text) {
  // Each Start takes a new session number. An event is dropped if its session no longer matches
  // (after Stop or a later Start) or if it arrives before SetEngine.
  const std::uint64_t session = ++session_;
  return transport_.Start(
      port,
      [this, session](protocol::ServerEvent&& event) {
        host_.Post([this, session, event = std::move(event)] {
          if (session != session_ || engine_ == nullptr) return;
          switch (event.kind) {
            case protocol::ServerEvent::Kind::kConnected:
              engine_->OnConnected(event.handle, event.remote_address);
              break;
            case protocol::ServerEvent::Kind::kClosed:
              engine_->OnClosed(event.handle);
              break;
            case protocol::ServerEvent::Kind::kDataArrived:
              engine_->OnData(event.handle, event.data);
              break;
          }
        });
      },
      error_text);
}

void TransportListener::Stop() {
  ++session_;
  transport_.Stop();
}

void TransportListener::Close(ClientHandle handle) { transport_.Close(handle); }

bool TransportListener::Send(ClientHandle handle, std::string block) {
  return transport_.Send(handle, std::move(block));
}

}  // namespace quilla::server

namespace quilla::server {

// Batches nest as a stack. EndBatch destroys the innermost SendBatch and does nothing when none is
// open.
void TransportListener::BeginBatch() {
  batches_.push_back(std::make_unique<protocol::ServerTransport::SendBatch>(transport_));
}

void TransportListener::EndBatch() {
  if (!batches_.empty()) batches_.pop_back();
}

}  // namespace quilla::server
