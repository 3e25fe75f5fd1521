/*
 * A frameless, always-on-top tooltip window that shows an optional icon, an optional bold title
 * and wrapped text, and that never takes focus. SetMessage fills the labels and resizes the window
 * to them. A mouse press hides the window and emits Dismissed. PlaceBalloon computes where a
 * window of a given size goes: the bottom-right corner of the available area, lifted above a band
 * when it would overlap it and there is room.
 */
#include "client/ui/balloon_popup.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "qt/plain_text.h"

namespace quilla::client {
namespace {

constexpr int kMarginPx = 12;
constexpr int kTextWidthPx = 280;
constexpr int kIconPx = 24;

// Kinds 1, 2 and 3 map to the style's information, warning and critical icons; any other kind
// gives a null pixmap, which SetMessage uses to hide the icon label.
QPixmap IconFor(int icon_kind) {
  QStyle::StandardPixmap picture;
  switch (icon_kind) {
    case 1:
      picture = QStyle::SP_MessageBoxInformation;
      break;
    case 2:
      picture = QStyle::SP_MessageBoxWarning;
      break;
    case 3:
      picture = QStyle::SP_MessageBoxCritical;
      break;
    default:
      return {};
  }
  return QApplication::style()->standardIcon(picture).pixmap(kIconPx, kIconPx);
}

}  // namespace

BalloonPopup::BalloonPopup()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      icon_(qt::PlainLabel(this)),
      title_(qt::PlainLabel(this)),
      text_(qt::PlainLabel(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // With this off, closing the balloon does not count toward quitting the application when it is
  // the last window.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFocusPolicy(Qt::NoFocus);
  setObjectName(QStringLiteral("VesperBalloon"));
  title_->setObjectName(QStringLiteral("BalloonTitle"));
  text_->setObjectName(QStringLiteral("BalloonText"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  text_->setWordWrap(true);
  // The fixed width makes long text wrap at 280 px, so only the height grows with the text.
  text_->setFixedWidth(kTextWidthPx);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xfb, 0xfb, 0xfc));
  colours.setColor(QPalette::WindowText, QColor(0x20, 0x24, 0x28));
  setPalette(colours);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(12, 10, 14, 12);
  layout->setHorizontalSpacing(10);
  layout->setVerticalSpacing(4);
  layout->addWidget(icon_, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(title_, 0, 1);
  layout->addWidget(text_, 1, 1);
  // SetFixedSize makes the window always take the layout's size hint, so hidden labels and new
  // text change its size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BalloonPopup::SetMessage(const QString& title, const QString& text, int icon_kind) {
  const QPixmap icon = IconFor(icon_kind);
  icon_->setPixmap(icon);
  // A hidden label collapses its grid cell, so an unknown kind or an empty title leaves no gap.
  icon_->setVisible(!icon.isNull());
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
  text_->setText(text);
  adjustSize();
}

void BalloonPopup::mousePressEvent(QMouseEvent* event) {
  event->accept();
  hide();
  emit Dismissed();
}

void BalloonPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(QColor(0xb8, 0xbe, 0xc6));
  // Shrinking by one pixel keeps the right and bottom edges of the one-pixel border inside the
  // widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// With an available area from (0,0) to (1919,1039) and a 300x100 popup, the corner place spans
// (1608,928)-(1907,1027); a band whose top is 1000 overlaps it, so the popup moves to bottom 987
// and top 888. If that would cross the top of the available area, the popup stays in the corner
// over the band.
QRect PlaceBalloon(QSize popup, const QRect& available, const std::optional<QRect>& band) {
  QRect place(QPoint(0, 0), popup);
  place.moveBottomRight(available.bottomRight() - QPoint(kMarginPx, kMarginPx));
  if (band && band->intersects(place)) {
    QRect above = place;
    above.moveBottom(band->top() - 1 - kMarginPx);
    if (above.top() >= available.top()) place = above;
  }
  return place;
}

}  // namespace quilla::client
