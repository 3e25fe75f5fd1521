/*
 * Connects the voice-message widgets to a VoiceController. Text edits and focus-in events on the
 * two boxes go into the controller. The send button asks it to send under the name label's text,
 * through the link's connection. Every VoiceUpdate the controller emits comes back through Apply,
 * which clears a box, relabels or enables the button, or sets the status line.
 */
#include "client/app/voice_wiring.h"

#include <QFocusEvent>

namespace quilla::client {

VoiceWiring::VoiceWiring(MainControls& controls, ClientLink& link, VoiceTimerPeriods periods,
                         QObject* parent)
    : QObject(parent),
      c_(controls),
      link_(link),
      voice_([this](const VoiceUpdate& update) { Apply(update); }, periods) {
  // The boxes start with the designed texts the model starts with; every edit follows.
  voice_.SetBoxText(VoiceBox::kAddressee, c_.voice_target->text().toStdString());
  voice_.SetBoxText(VoiceBox::kMessage, c_.voice_text->toPlainText().toStdString());
  connect(c_.voice_target, &QLineEdit::textChanged, this, [this](const QString& text) {
    voice_.SetBoxText(VoiceBox::kAddressee, text.toStdString());
  });
  connect(c_.voice_text, &QPlainTextEdit::textChanged, this, [this] {
    voice_.SetBoxText(VoiceBox::kMessage, c_.voice_text->toPlainText().toStdString());
  });
  // The filter sits on both boxes so eventFilter sees their focus-in events; events on other
  // objects are ignored.
  c_.voice_target->installEventFilter(this);
  c_.voice_text->installEventFilter(this);
  connect(c_.voice_send, &QPushButton::clicked, this, [this] {
    // The callback returns what ServerConnection::Send returns, so the controller learns whether
    // the block went out.
    voice_.SendVoiceMessage(c_.name_label->text().toStdString(), [this](std::string block) {
      return link_.connection().Send(std::move(block));
    });
  });
}

bool VoiceWiring::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The Qt focus reason is turned into a FocusCause so the controller can tell how the box was
    // entered.
    const FocusCause cause = FocusCauseOf(static_cast<QFocusEvent*>(event)->reason());
    if (watched == c_.voice_target) voice_.BoxFocused(VoiceBox::kAddressee, cause);
    if (watched == c_.voice_text) voice_.BoxFocused(VoiceBox::kMessage, cause);
  }
  // The base result is returned and the event is never consumed, so the boxes still take focus
  // normally.
  return QObject::eventFilter(watched, event);
}

void VoiceWiring::Apply(const VoiceUpdate& u) {
  // Each optional field is applied only when set; an unset field leaves its widget as it is.
  if (u.cleared_box == VoiceBox::kAddressee) c_.voice_target->clear();
  if (u.cleared_box == VoiceBox::kMessage) c_.voice_text->clear();
  if (u.button_caption) c_.voice_send->setText(QString::fromStdString(*u.button_caption));
  if (u.button_enabled) c_.voice_send->setEnabled(*u.button_enabled);
  if (u.status_text) c_.status_line->setText(QString::fromStdString(*u.status_text));
}

}  // namespace quilla::client
