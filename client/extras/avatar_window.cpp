/*
 * Builds the avatar-change window and opens it next to the main window. The address box, the
 * example address and the hint are laid out at fixed pixel positions. The apply button hands the
 * box's text to hooks_.apply, and a link-like label opens the gallery page through
 * hooks_.open_url, or through the desktop's default handler when that hook is empty.
 * OpenAvatarWindow brings a visible window forward instead of creating a second one; otherwise it
 * creates one that is deleted on close.
 */
#include "client/extras/avatar_window.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <utility>

#include "client/extras/default_avatar.h"
#include "qt/plain_text.h"

namespace quilla::client {
namespace {

QString Text(std::string_view utf8) {
  // Passes the size explicitly because a string_view need not end in a null character.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A label that acts on a click of the left button, like a link.
class ClickableLabel : public QLabel {
 public:
  ClickableLabel(const QString& text, QWidget* parent, std::function<void()> on_click)
      : QLabel(parent), on_click_(std::move(on_click)) {
    qt::ShowAsPlainText(this);
    setText(text);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the label and released outside it does not click. The base
    // handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      on_click_();
    }
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> on_click_;
};

}  // namespace

QPoint AvatarWindowPosition(QPoint main_top_left) {
  // For example, a main window whose frame starts at (100, 50) gets the avatar window at (266,
  // 216).
  return main_top_left + QPoint(166, 166);
}

AvatarWindow::AvatarWindow(AvatarWindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("个人头像修改"));
  setFixedSize(kWidth, kHeight);

  address_box_ = new QLineEdit(this);
  address_box_->setObjectName(QStringLiteral("头像地址"));
  address_box_->setGeometry(18, 14, 344, 32);

  auto* example = qt::PlainLabel(Text(kAvatarExampleAddress), this);
  example->setObjectName(QStringLiteral("透明标签2"));
  example->setGeometry(18, 50, 344, 20);
  example->setStyleSheet(QStringLiteral("color: #808080;"));
  example->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* hint = qt::PlainLabel(Text(kAvatarAddressHint), this);
  hint->setObjectName(QStringLiteral("透明标签1"));
  hint->setGeometry(18, 74, 344, 36);
  hint->setWordWrap(true);

  apply_button_ = new QPushButton(QStringLiteral("修改头像"), this);
  apply_button_->setObjectName(QStringLiteral("修改头像"));
  apply_button_->setGeometry(18, 120, 110, 32);
  connect(apply_button_, &QPushButton::clicked, this, [this] {
    // toStdString yields UTF-8. With no apply hook, the click does nothing.
    if (hooks_.apply) hooks_.apply(address_box_->text().toStdString());
  });

  gallery_link_ =
      new ClickableLabel(QStringLiteral("推荐网站>>"), this, [this] { OpenAvatarGallery(); });
  gallery_link_->setObjectName(QStringLiteral("透明标签3"));
  gallery_link_->setGeometry(272, 126, 90, 20);
  gallery_link_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  gallery_link_->setStyleSheet(QStringLiteral("color: #1e6fd9;"));
}

void AvatarWindow::OpenAvatarGallery() {
  const QUrl page(Text(kAvatarGalleryUrl));
  if (hooks_.open_url) {
    hooks_.open_url(page);
  } else {
    QDesktopServices::openUrl(page);
  }
}

AvatarWindow* OpenAvatarWindow(QWidget& main_window, AvatarWindowHooks hooks) {
  // A closed window is hidden at once and deleted a little later: only a visible one counts.
  for (auto* open :
       main_window.findChildren<AvatarWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!open->isVisible()) continue;
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* window = new AvatarWindow(std::move(hooks), &main_window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // frameGeometry includes the title bar, so the offset is measured from the main window's outer
  // corner.
  window->move(AvatarWindowPosition(main_window.frameGeometry().topLeft()));
  window->show();
  return window;
}

}  // namespace quilla::client
