#include "server/core/packet_handler.h"

#include <utility>
#include <vector>

namespace quilla::server {

namespace msg = quilla::protocol;

void PacketHandler::OnData(ClientHandle handle, std::string_view block) {
  const msg::Message message = msg::DecodeMessage(block);
  switch (message.command) {
    case msg::Command::kUserJoin: {
      std::optional<msg::UserJoin> join = msg::ParseUserJoin(message);
      // A join of the wrong shape is still logged by whatever name it starts with.
      std::string name_to_log;
      if (join) {
        name_to_log = join->name;
      } else if (std::vector<std::string> fields = msg::FieldsUtf8(message); !fields.empty()) {
        name_to_log = std::move(fields[0]);
      }
      requests_.Join(handle, join, name_to_log);
      break;
    }
    case msg::Command::kRequestSong:
      if (auto request = msg::ParseRequestSong(message)) {
        requests_.RequestSong(handle, std::move(*request));
      }
      break;
    case msg::Command::kNameChange:
      requests_.Rename(handle, msg::PayloadUtf8(message));
      break;
    case msg::Command::kClientSkip:
      requests_.ClientSkip(handle, msg::PayloadUtf8(message));
      break;
    case msg::Command::kVoiceMessage:
      requests_.VoiceMessage(handle, msg::PayloadUtf8(message));
      break;
    default:
      break;  // unknown or undecodable, or a message only clients receive
  }
}

}  // namespace quilla::server
