#include "qt/plain_text.h"

namespace quilla::qt {

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The format first: the text is never looked at as markup, not even once.
  ShowAsPlainText(label);
  label->setText(text);
  return label;
}

QLabel* PlainLabel(QWidget* parent) {
  return PlainLabel(QString(), parent);
}

void ShowAsPlainText(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
}

QMessageBox* PlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QWidget* parent) {
  auto* box = new QMessageBox(icon, title, QString(), buttons, parent);
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  return box;
}

}  // namespace quilla::qt
