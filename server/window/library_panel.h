#pragma once
// The built-in library's corner of the settings area: the folder served, the song count
// (growing while a scan runs), the demo notice, and "选择音乐文件夹".

#include <QGroupBox>
#include <QTimer>
#include <functional>
#include <string>

#include "server/runtime/library_host.h"

class QLabel;
class QPushButton;

namespace quilla::server {

class LibraryPanel final : public QGroupBox {
 public:
  // `status` is read on the GUI thread, once a second while the panel is visible (it
  // must not block); `choose` gets the folder the operator picked.
  LibraryPanel(std::function<LibraryStatus()> status,
               std::function<void(const std::string&)> choose, QWidget* parent = nullptr);

  // Shows `status` now (also what the timer does).
  void Show(const LibraryStatus& status);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ChooseFolder();

  std::function<LibraryStatus()> status_;
  std::function<void(const std::string&)> choose_;
  QLabel* folder_ = nullptr;
  QLabel* songs_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* choose_button_ = nullptr;
  QTimer refresh_;
};

}  // namespace quilla::server
