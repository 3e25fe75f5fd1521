#pragma once
// The clients' messages: each block is decoded with the message catalogue's typed parsers,
// checked against the receiving rules, and handed to the engine as one named request.
// Unknown, undecodable and malformed messages end here (ignored without a trace), except a
// malformed join, which the rules still answer (see ClientRequests::Join).
//
// Engine thread only; never blocks.

#include <optional>
#include <string>
#include <string_view>

#include "protocol/messages.h"
#include "server/core/outbox.h"

namespace quilla::server {

// What a client may ask of the engine, once its message has been understood.
class ClientRequests {
 public:
  virtual ~ClientRequests() = default;
  // "用户加入". `join` is the name and address, or nullopt when the message did not have
  // exactly both; `name_to_log` is its first field ("" when it had none).
  virtual void Join(ClientHandle handle, const std::optional<protocol::UserJoin>& join,
                    const std::string& name_to_log) = 0;
  // "点歌" from connection `handle`, only with all six fields.
  virtual void RequestSong(ClientHandle handle, protocol::SongRequest request) = 0;
  // "改名" of the connection `handle`.
  virtual void Rename(ClientHandle handle, std::string name) = 0;
  // "客户端切歌" from connection `handle`, which names the user `user`.
  virtual void ClientSkip(ClientHandle handle, std::string user) = 0;
  // "语音消息" from connection `handle`: a text to speak.
  virtual void VoiceMessage(ClientHandle handle, std::string text) = 0;
};

class PacketHandler {
 public:
  // `requests` must outlive the handler.
  explicit PacketHandler(ClientRequests& requests) : requests_(requests) {}
  // One block from connection `handle`.
  void OnData(ClientHandle handle, std::string_view block);

 private:
  ClientRequests& requests_;
};

}  // namespace quilla::server
