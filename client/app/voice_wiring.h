#pragma once
// The group "我想对你说" on page "个人设置" driven by the VoiceController: the two boxes
// (cleared when entered), the send button with its cool-down caption, and the status
// line when the message could not go out.
//
// GUI thread only.

#include <QObject>

#include "client/app/main_controls.h"
#include "client/core/client_link.h"
#include "client/extras/voice_controller.h"

namespace quilla::client {

class VoiceWiring : public QObject {
  Q_OBJECT

 public:
  VoiceWiring(MainControls& controls, ClientLink& link, VoiceTimerPeriods periods = {},
              QObject* parent = nullptr);

  // The connection lets the button work (SessionState::voice_button_enabled).
  void SetSendingAllowed(bool allowed) { voice_.SetSendingAllowed(allowed); }

  const VoiceController& controller() const { return voice_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const VoiceUpdate& update);

  MainControls& c_;
  ClientLink& link_;
  VoiceController voice_;
};

}  // namespace quilla::client
