#pragma once
// Whether a label shows the characters it holds: its text, its format, and its pixels.
// What the label's text covers on screen must be where those characters go when drawn as
// plain text in the label's font. A label that took its text for markup draws something
// else there (a heading is taller and narrower, a picture is a square, an entity one
// character, a tag nothing at all).
// Needs Qt Widgets and an application; the label's window must be shown.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QString>

#include <string>
#include <vector>

namespace quilla::testing {

// What `widget`'s window shows where `widget` stands (the window's style sheets apply
// there, so its colours and fonts are the ones on screen).
inline QImage OnScreen(QWidget& widget) {
  QWidget* window = widget.window();
  const QRect place(widget.mapTo(window, QPoint(0, 0)), widget.size());
  return window->grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The part of `label` that its text covers on screen: the pixels that change when the
// text goes (label coordinates; empty when the text draws nothing).
inline QRect Ink(QLabel& label) {
  const QImage with_text = OnScreen(label);
  const QString text = label.text();
  label.setText(QString());
  const QImage without_text = OnScreen(label);
  label.setText(text);
  QRect ink;
  for (int y = 0; y < with_text.height(); ++y) {
    for (int x = 0; x < with_text.width(); ++x) {
      if (with_text.pixel(x, y) != without_text.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// `text` without its control characters: they have no look of their own, and a label
// draws them as nothing or as a box, depending on the fonts at hand.
inline QString Printable(const QString& text) {
  QString printable;
  for (const QChar c : text) {
    if (c.category() != QChar::Other_Control) printable += c;
  }
  return printable;
}

// Where `text` goes in `label` when drawn as plain text in the label's font, within the
// label's room for text (label coordinates).
inline QRect PlainTextPlace(const QLabel& label, const QString& text) {
  const int margin = label.margin();
  const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
  return label.fontMetrics().boundingRect(room, flags, text) & room;
}

// Holds `text`, takes it as plain text, and covers on screen what its printable characters
// cover as plain text: at least as wide (less a glyph's side bearings) and on the same
// lines. Markup draws narrower (a tag draws nothing, an entity one character) or taller (a
// heading, a picture).
inline ::testing::AssertionResult ShowsLiterally(QLabel* label, const QString& text) {
  constexpr int kBearingPx = 4;
  if (label == nullptr) return ::testing::AssertionFailure() << "no label";
  const std::string name = label->objectName().toStdString();
  if (label->text() != text) {
    return ::testing::AssertionFailure()
           << name << " holds \"" << label->text().toStdString() << "\"";
  }
  if (label->textFormat() != Qt::PlainText) {
    return ::testing::AssertionFailure() << name << " guesses its format";
  }
  const QRect ink = Ink(*label);
  const QRect place = PlainTextPlace(*label, Printable(text));
  const bool as_wide = ink.width() >= place.width() - 2 * kBearingPx;
  const bool same_lines =
      ink.top() >= place.top() - kBearingPx && ink.bottom() <= place.bottom() + kBearingPx;
  if (ink.isEmpty() || !as_wide || !same_lines) {
    const auto rect = [](const QRect& r) {
      return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
             std::to_string(r.x()) + "+" + std::to_string(r.y());
    };
    return ::testing::AssertionFailure()
           << name << " covers " << rect(ink) << " where its characters take " << rect(place);
  }
  return ::testing::AssertionSuccess();
}

// The labels under `root` (`root` included) that guess the format of their text (name and
// the start of their text): none, when every label shows text as text.
inline std::vector<std::string> LabelsNotPlain(QWidget& root) {
  QList<QLabel*> labels = root.findChildren<QLabel*>();
  if (auto* self = qobject_cast<QLabel*>(&root)) labels.prepend(self);
  std::vector<std::string> guessing;
  for (const QLabel* label : labels) {
    if (label->textFormat() != Qt::PlainText) {
      guessing.push_back(label->objectName().toStdString() + " \"" +
                         label->text().left(20).toStdString() + "\"");
    }
  }
  return guessing;
}

}  // namespace quilla::testing
