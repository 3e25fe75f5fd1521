#pragma once
// The main window under test: a fresh settings folder, the window started and shown as
// the program starts it, and what the window reported about its ending. Offscreen.

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>

#include <memory>
#include <vector>

#include "client/app/main_window.h"
#include "settings/list_view_dump.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "support/test_png.h"

namespace quilla::client::testing {

using namespace std::chrono_literals;
using quilla::testing::PngOf;
using quilla::testing::ProcessEventsUntil;

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture() { quilla::testing::EnsureApplication(); }
  ~WindowFixture() override { window_.reset(); }

  // Creates the window over the settings folder, runs its start and shows it.
  MainWindow& Open(MainWindow::Options options = {}, FeatureOptions features = {}) {
    window_.reset();
    endings_.clear();
    window_ = std::make_unique<MainWindow>(ClientSettings(dir_.path()), std::move(options),
                                           std::move(features));
    QObject::connect(window_.get(), &MainWindow::Ended,
                     [this](MainWindow::Ending how) { endings_.push_back(how); });
    window_->Start();
    window_->show();
    return *window_;
  }
  void Close() { window_.reset(); }
  // dgjl.ini with these rows under the history's designed columns, read at the next Open.
  void SaveHistoryRows(std::vector<std::vector<std::string>> rows) {
    settings::ListViewTable table;
    table.column_titles = {"歌曲名称", "歌手名称", "获取地址成功才能点歌", "歌曲封面", "歌词", ""};
    table.column_widths = {150, 100, 529, 0, 0, 0};
    table.rows = std::move(rows);
    ASSERT_TRUE(settings::SaveListView(table, dir_ / "dgjl.ini"));
  }

  MainWindow& window() { return *window_; }
  MainControls& c() { return window_->controls(); }
  const std::filesystem::path& dir() const { return dir_.path(); }
  bool Exists(const char* file) const { return std::filesystem::exists(dir_ / file); }
  // Types the nickname (nullptr: leaves the box as it is) and the server's loopback port
  // into the panel and connects with the button; returns when the join state has been
  // applied (the server's default interval, 1, has arrived). Call under
  // ASSERT_NO_FATAL_FAILURE.
  void ConnectFromPanel(const char* nickname, int port) {
    if (nickname != nullptr) c().nickname_box->setText(QString::fromUtf8(nickname));
    c().ip_box->setText(QStringLiteral("127.0.0.1"));
    c().port_box->setText(QString::number(port));
    c().connect_button->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "已连接"; }, 10s));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return window().link().state().request_interval_s == 1; }, 10s));
  }
  // Waits until the connection panel has stopped at an end.
  bool PanelAt(int left) {
    return ProcessEventsUntil(
        [&] { return !window_->panel().sliding() && c().panel->x() == left; });
  }

  quilla::testing::TempDir dir_;
  std::unique_ptr<MainWindow> window_;
  std::vector<MainWindow::Ending> endings_;
};

// A left click on `widget` as the mouse gives it.
inline void LeftPress(QWidget* widget, QPoint at = QPoint(10, 10)) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

inline QColor Middle(const QImage& picture) {
  return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

}  // namespace quilla::client::testing
