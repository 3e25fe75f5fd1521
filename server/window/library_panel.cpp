/*
 * A group box that shows the built-in library's LibraryStatus. While the panel is visible, a
 * one-second QTimer pulls status_, and Show writes the result into the folder, song-count and note
 * labels and enables the folder button. The timer starts in showEvent right after an immediate
 * refresh and stops in hideEvent, so a hidden panel never calls status_. Picking a folder hands
 * the path to choose_ and refreshes at once.
 */
#include "server/window/library_panel.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "qt/plain_text.h"

namespace quilla::server {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

LibraryPanel::LibraryPanel(std::function<LibraryStatus()> status,
                           std::function<void(const std::string&)> choose, QWidget* parent)
    : QGroupBox(QStringLiteral("音乐库"), parent),
      status_(std::move(status)),
      choose_(std::move(choose)) {
  setObjectName(QStringLiteral("音乐库"));
  folder_ = qt::PlainLabel(this);
  folder_->setObjectName(QStringLiteral("曲库文件夹"));
  folder_->setWordWrap(true);
  folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  songs_ = qt::PlainLabel(this);
  songs_->setObjectName(QStringLiteral("曲库歌曲数"));
  note_ = qt::PlainLabel(this);
  note_->setObjectName(QStringLiteral("演示曲库提示"));
  note_->setWordWrap(true);
  note_->setStyleSheet(QStringLiteral("color: #c0392b;"));
  choose_button_ = new QPushButton(QStringLiteral("选择音乐文件夹"), this);
  choose_button_->setObjectName(QStringLiteral("选择音乐文件夹"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 8, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(folder_);
  layout->addWidget(songs_);
  layout->addWidget(note_);
  layout->addStretch(1);
  layout->addWidget(choose_button_);
  connect(choose_button_, &QPushButton::clicked, this, [this] { ChooseFolder(); });
  refresh_.setInterval(1000);
  // Ticks arrive on this object's thread, the GUI thread, which is why status_ has to return
  // quickly.
  connect(&refresh_, &QTimer::timeout, this, [this] { Show(status_()); });
}

void LibraryPanel::Show(const LibraryStatus& status) {
  folder_->setText(QStringLiteral("文件夹：") + Q(status.folder));
  // When the library is not running, its error takes the place of the count and the button below
  // is disabled.
  if (!status.running) {
    songs_->setText(QStringLiteral("曲库未启动：") + Q(status.error));
  } else {
    // With 120 songs and a scan under way this reads "歌曲：120 首（扫描中）"; once the scan ends the
    // suffix is empty.
    songs_->setText(QStringLiteral("歌曲：%1 首%2")
                        .arg(status.songs)
                        .arg(status.scanning ? QStringLiteral("（扫描中）") : QString()));
  }
  note_->setText(Q(status.note));
  // An empty note hides the label so that it takes no room in the layout.
  note_->setVisible(!status.note.empty());
  choose_button_->setEnabled(status.running);
}

void LibraryPanel::showEvent(QShowEvent* event) {
  QGroupBox::showEvent(event);
  Show(status_());
  refresh_.start();
}

void LibraryPanel::hideEvent(QHideEvent* event) {
  refresh_.stop();
  QGroupBox::hideEvent(event);
}

void LibraryPanel::ChooseFolder() {
  // The dialog opens at the folder currently served.
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择音乐文件夹"),
                                                           Q(status_().folder));
  // A cancelled dialog returns an empty string and chooses nothing.
  if (folder.isEmpty()) return;
  choose_(folder.toStdString());
  // Refreshes now rather than waiting up to a second for the next tick.
  Show(status_());
}

}  // namespace quilla::server
