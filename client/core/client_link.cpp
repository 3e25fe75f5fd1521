/*
 * Routes ServerConnection events to ClientSession transitions and sends back the blocks the
 * session builds: the join after a connect and the name change after a nickname edit. Each
 * resulting update that is not empty goes to the on_update hook together with the current state.
 */
#include "client/core/client_link.h"

#include "settings/ini_file.h"

namespace quilla::client {

ClientLink::ClientLink(ConnectionHost host, LinkHooks hooks, ConnectionOptions options)
    : hooks_(std::move(hooks)),
      connection_(
          std::move(host), [this](ConnectionEvent&& e) { OnEvent(std::move(e)); }, options) {}

void ClientLink::Connect(const std::string& address, std::string_view port_text,
                         ConnectTrigger trigger) {
  // The session hears of the start only when the connection accepts the attempt; a refused Connect
  // leaves the button state alone.
  if (!connection_.Connect(address, settings::TextToInt(port_text), trigger)) return;
  Report(session_.ConnectStarted(trigger));
}

void ClientLink::SetNickname(std::string name) {
  const SessionUpdate update = session_.SetNickname(std::move(name));
  if (update.empty()) return;  // nothing usable: the server keeps the last name
  connection_.Send(session_.NameChangeBlock());
  Report(update);
}

void ClientLink::OnEvent(ConnectionEvent&& event) {
  switch (event.kind) {
    case ConnectionEvent::Kind::kConnected: {
      const SessionUpdate update = session_.Connected();
      // Sent after each kConnected, retries included, with whatever address the connection reports
      // as local.
      connection_.Send(session_.JoinBlock(connection_.LocalAddress()));
      Report(update);
      break;
    }
    case ConnectionEvent::Kind::kConnectFailed:
      Report(session_.ConnectFailed());
      break;
    case ConnectionEvent::Kind::kLost:
      Report(session_.ConnectionLost());
      break;
    case ConnectionEvent::Kind::kMessage: {
      const SessionUpdate update = session_.Apply(event.message);
      // Exit skips Report: no update is delivered once the hooks have run.
      if (update.exit_requested) {
        if (hooks_.save_before_exit) hooks_.save_before_exit();
        if (hooks_.exit) hooks_.exit();
        return;
      }
      Report(update);
      break;
    }
  }
}

void ClientLink::Report(const SessionUpdate& update) {
  // Empty updates never reach the hook, so a silent retry start causes no redraw.
  if (!update.empty() && hooks_.on_update) hooks_.on_update(session_.state(), update);
}

}  // namespace quilla::client
