#pragma once
// Labels and message boxes that show their text as the characters it holds.
//
// Our windows show what peers, web services and files hold: titles, singers, names,
// lyrics lines, voice texts, status texts, addresses. A QLabel or QMessageBox left at its
// default format guesses rich text from the first characters, so a song titled
// `<h1 style="color:red">…` would restyle every listener's screen and `<img src=…>` would
// open a file of the listener's own disk. Every label of both programs is made here (or,
// where a subclass or Qt makes it, passed through ShowAsPlainText), every message box too.
//
// Item views are plain already (their delegates draw text as text); the desktop lyrics
// lay their line out as text. A tooltip has no text format and guesses like a label: one
// that holds outside text takes it through QString::toHtmlEscaped().
//
// GUI thread.

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace quilla::qt {

// A label (a child of `parent`, which may be nullptr) showing `text` as plain text; every
// later setText() is plain as well.
QLabel* PlainLabel(const QString& text, QWidget* parent);
QLabel* PlainLabel(QWidget* parent);

// Makes a label made elsewhere (a QLabel subclass, a dialog's own label) show plain text.
void ShowAsPlainText(QLabel* label);

// A message box (a child of `parent`) whose text is plain, with `buttons`.
QMessageBox* PlainMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons, QWidget* parent);

}  // namespace quilla::qt
