// Renders the client's main window on an X server without a compositing manager (run it
// under `xvfb-run -a -s "-screen 0 1280x800x24"`) for the documentation:
// client_app_screenshots <out-dir> writes the three pages before connecting
// (client-main-online.png, client-main-history.png, client-main-settings.png) and after
// connecting to a stand-in server that plays a song with a cover, a lyrics line and a
// queue (client-main-online-connected.png, client-main-panel-connected.png,
// client-main-history-connected.png, client-main-settings-connected.png), then the search
// page with the results of a stand-in search service (client-main-search-results.png), the
// history after a request (client-main-history-requested.png), the voice group counting
// down after a send (client-main-settings-voice-sent.png) and the avatar window with the
// changed avatar in the left strip (client-avatar-window.png).

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>

#include "client/app/main_window.h"
#include "client/extras/avatar_window.h"
#include "client/search/search_service.h"
#include "client/ui/platform_choice.h"
#include "protocol/messages.h"
#include "settings/ini_file.h"
#include "settings/list_view_dump.h"
#include "support/local_http_server.h"
#include "support/screenshots.h"
#include "support/search_service_stand_in.h"
#include "support/stand_in_server.h"
#include "support/temp_dir.h"
#include "support/test_png.h"

namespace {

using quilla::client::MainWindow;
using quilla::testing::SaveScreenArea;
using quilla::testing::Settle;

// A cover for the stand-in song, drawn here: dusk over the sea.
std::string CoverPng() {
  // Sky gradient first, then the sun, then the sea over the lower part so the sun appears half
  // set, then pale stripes on the water.
  QImage cover(300, 300, QImage::Format_RGB32);
  QPainter p(&cover);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(0x2b, 0x3a, 0x67));
  sky.setColorAt(0.55, QColor(0xf2, 0x9e, 0x6b));
  sky.setColorAt(1, QColor(0x1d, 0x4e, 0x6b));
  p.fillRect(cover.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xff, 0xe0, 0x9a));
  p.drawEllipse(QPointF(150, 168), 46, 46);
  p.setBrush(QColor(0x1d, 0x4e, 0x6b));
  // The sun spans y 122 to 214; this rectangle from y 170 down hides its lower part.
  p.drawRect(0, 170, 300, 130);
  p.setBrush(QColor(255, 255, 255, 60));
  // Stripes every 14 pixels from y 184 to 282 (eight of them), widening with depth: at y 184 the
  // stripe starts at x 106 and is 89 wide (integer division), at y 282 it starts at 73 and is 154
  // wide.
  for (int y = 184; y < 290; y += 14) p.drawRect(110 - (y - 170) / 3, y, 80 + (y - 170) * 2 / 3, 3);
  p.end();
  return quilla::testing::PngBytes(cover);
}

// An avatar, drawn here: a paper boat on a teal ground.
std::string AvatarPng() {
  // Filled before painting, since the RGB32 image starts uninitialised; the polygons then draw the
  // hull and two sails.
  QImage avatar(200, 200, QImage::Format_RGB32);
  avatar.fill(QColor(0x2f, 0x9c, 0x95));
  QPainter p(&avatar);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf6, 0xf1, 0xe4));
  p.drawPolygon(QPolygonF({QPointF(40, 118), QPointF(160, 118), QPointF(132, 150), QPointF(68, 150)}));
  p.drawPolygon(QPolygonF({QPointF(100, 40), QPointF(100, 112), QPointF(146, 112)}));
  p.setBrush(QColor(0xe0, 0xd6, 0xc0));
  p.drawPolygon(QPolygonF({QPointF(96, 56), QPointF(96, 112), QPointF(62, 112)}));
  p.end();
  return quilla::testing::PngBytes(avatar);
}

// Ten songs of a search for "海".
std::string SeaSearchAnswer(const std::string& base) {
  const char* songs[][2] = {{"海边的风", "林夏"},     {"看海", "周以"},       {"海上花", "陈小满"},
                            {"听海", "The Lanterns"}, {"海鸥", "阿杰"},       {"深海", "Mia"},
                            {"去海边", "小雨"},       {"海底", "林夏"},       {"海的那边", "周以"},
                            {"潮汐与海", "陈小满"}};
  // Songs are numbered from 1, so the third result, the one requested later, gets media and cover
  // paths ending in 3; each lyrics text is a single timed line holding the title.
  std::vector<quilla::testing::StandInSong> found;
  int n = 0;
  for (const auto& song : songs) {
    ++n;
    found.push_back({song[0], song[1], "[00:01.00]" + std::string(song[0]),
                     base + "/media/" + std::to_string(n), base + "/cover/" + std::to_string(n)});
  }
  return quilla::testing::SearchAnswerJson(found);
}

void WriteHistory(const std::filesystem::path& file) {
  quilla::settings::ListViewTable table;
  // Six columns with six cells per row, so ColumnCount gives 6 and "Rect" records 4 rows and 6
  // columns.
  table.column_titles = {"歌曲名称", "歌手名称", "获取地址成功才能点歌", "歌曲封面", "歌词", ""};
  table.column_widths = {150, 100, 529, 0, 0, 0};
  table.rows = {{"海边的风", "林夏", "http://192.168.1.20:8801/media/12", "", "", ""},
                {"晚安北京", "周以", "http://192.168.1.20:8801/media/7", "", "", ""},
                {"Morning Tea", "The Lanterns", "http://192.168.1.20:8801/media/31", "", "", ""},
                {"夏天的尾巴", "陈小满", "http://192.168.1.20:8801/media/3", "", "", ""}};
  // Written before MainWindow is built so the history page has rows to show; the result is not
  // checked.
  quilla::settings::SaveListView(table, file);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 for wrong usage, apart from code 1 for a failed picture.
  if (argc != 2) {
    std::fprintf(stderr, "usage: client_app_screenshots <out-dir>\n");
    return 2;
  }
  quilla::client::ChooseXcbUnlessChosen(argc, argv);
  QApplication app(argc, argv);
  // Fusion is used so the pictures do not depend on the style of whatever desktop runs the
  // program.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  // Each wait and save adds to ok; a failure does not stop the run, it only turns the exit code to
  // 1 at the end.
  bool ok = true;

  // A full-screen backdrop, shown and exposed first, so the margin captured around the windows has
  // something behind it.
  quilla::testing::ScreenshotDesktop desktop;
  desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
  desktop.show();
  ok &= Settle([&] { return desktop.windowHandle()->isExposed(); });

  quilla::testing::LocalHttpServer web;
  const std::string cover = CoverPng();
  // The cover served here is the URL later broadcast with the playing song; the lambdas hold cover
  // and avatar by reference.
  web.server().Get("/cover/12", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(cover, "image/png");
  });
  const std::string avatar = AvatarPng();
  web.server().Get("/avatar/boat.png", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(avatar, "image/png");
  });
  web.Start();
  quilla::testing::StandInServer server;
  quilla::testing::SearchServiceStandIn search;
  search.Answer(quilla::client::SearchFormBody("海", "qq", 1), SeaSearchAnswer(web.Base()));

  quilla::testing::TempDir dir;
  // All settings files are written before the window exists; MainWindow reads its own
  // ClientSettings over the same folder.
  quilla::client::ClientSettings settings(dir.path());
  quilla::client::ProfileSettings profile;
  profile.ip = "127.0.0.1";
  profile.port = std::to_string(server.port());
  profile.nickname = "小林";
  profile.notice = "公告：周五晚八点，三楼活动室点歌会！";
  profile.popups = false;
  profile.show_lyrics = true;
  settings.SaveProfile(profile);
  WriteHistory(settings.RequestHistoryFile());
  quilla::settings::WriteProfileString(dir.path() / "pz.ini", "Services", "Search", search.Base());

  MainWindow window{quilla::client::ClientSettings(dir.path())};
  window.Start();
  window.lyrics().Hide();  // the band is shown in its own pictures
  window.move(280, 120);
  window.show();
  auto& c = window.controls();
  // Taken once, after the move, so every main-window picture covers the same rectangle: the window
  // widened by 16 pixels on each side.
  const QRect area = window.geometry().adjusted(-16, -16, 16, 16);
  // Order matters: switch the page, wait for the sliding panel to stop, let pending paints run,
  // make sure the window is exposed, then save.
  auto shoot = [&](int page, const char* file) {
    window.ShowPage(page);
    ok &= Settle([&] { return !window.panel().sliding(); });
    app.processEvents();
    ok &= Settle([&] { return window.windowHandle()->isExposed(); });
    ok &= SaveScreenArea(area, out + QLatin1Char('/') + QLatin1String(file));
  };
  shoot(0, "client-main-online.png");
  shoot(1, "client-main-history.png");
  shoot(2, "client-main-settings.png");

  window.ShowPage(0);
  c.connect_button->click();
  // Waits for the button's connected caption, then for the server to receive the join, before any
  // broadcast is sent.
  ok &= Settle([&] { return c.connect_button->text() == QStringLiteral("已连接"); });
  ok &= server.WaitForMessages(quilla::protocol::Command::kUserJoin);
  namespace p = quilla::protocol;
  // First broadcast: no song yet, the request interval, the skip button and three queue entries;
  // the second starts a song whose cover is /cover/12.
  server.Broadcast({p::BuildFirstState("", "当前暂无播放歌曲", ""), p::BuildRequestInterval("10"),
                    p::BuildSkipButtonShown(true), p::BuildQueueEntry("晚安北京", "阿杰"),
                    p::BuildQueueEntry("Morning Tea", "Mia"),
                    p::BuildQueueEntry("夏天的尾巴", "小雨")});
  server.Broadcast({p::BuildSongPlaying("小林", "海边的风", "林夏", web.Url("/cover/12")),
                    p::BuildSongProgress("172"), p::BuildSongTime("01:45 | 04:05"),
                    p::BuildLyricsLine("风吹过海边的小镇 我们都还年少")});
  // The progress bar width of 172 matches the progress value broadcast above, showing the message
  // has been applied.
  ok &= Settle([&] {
    return c.queue_model->rowCount() == 3 && !c.cover->picture().isNull() &&
           c.progress_bar->width() == 172 && !window.panel().sliding();
  });
  shoot(0, "client-main-online-connected.png");
  // Opened only for the panel picture and closed again so the remaining pictures show the closed
  // layout.
  window.panel().SnapTo(quilla::client::PanelSlider::kOpenLeft);
  shoot(0, "client-main-panel-connected.png");
  window.panel().SnapTo(quilla::client::PanelSlider::kClosedLeft);
  shoot(1, "client-main-history-connected.png");
  shoot(2, "client-main-settings-connected.png");

  // A search, and a request of its third result.
  window.ShowPage(0);
  c.search_box->setText(QStringLiteral("海"));
  Q_EMIT c.search_box->returnPressed();
  ok &= Settle([&] { return c.result_model->rowCount() == 10 && c.search_box->isEnabled(); });
  // Row 2 is the third result; the double-click on its column-1 cell is what requests the song.
  c.result_list->selectionModel()->select(
      c.result_model->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Q_EMIT c.result_list->doubleClicked(c.result_model->index(2, 1));
  // Set again so the search picture shows the query whatever the request did to the box.
  c.search_box->setText(QStringLiteral("海"));
  shoot(0, "client-main-search-results.png");
  shoot(1, "client-main-history-requested.png");

  // The voice group after a send: the caption counts the seconds down.
  window.ShowPage(2);
  c.voice_target->setText(QStringLiteral("全场"));
  c.voice_text->setPlainText(QStringLiteral("祝阿杰生日快乐！"));
  c.voice_send->click();
  // Waits until the server has the voice message, then until the caption shows the countdown text.
  ok &= server.WaitForMessages(quilla::protocol::Command::kVoiceMessage);
  ok &= Settle([&] { return c.voice_send->text().contains(QStringLiteral("秒后可再次发送")); });
  shoot(2, "client-main-settings-voice-sent.png");

  // The avatar window, after the change it brought.
  QTest::mouseDClick(c.avatar, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  // The avatar window is looked up as a child of the main window; without it ok turns false and
  // the last picture is skipped.
  auto* avatar_window = window.findChild<quilla::client::AvatarWindow*>();
  ok &= avatar_window != nullptr;
  if (avatar_window != nullptr) {
    avatar_window->address_box()->setText(QString::fromStdString(web.Url("/avatar/boat.png")));
    avatar_window->apply_button()->click();
    // The status line confirms the change before the picture is taken.
    ok &= Settle([&] { return c.status_line->text() == QStringLiteral("修改头像成功！"); });
    ok &= Settle([&] { return avatar_window->windowHandle()->isExposed(); });
    app.processEvents();
    // One picture covering both windows: the main-window rectangle joined with the avatar window's
    // frame, also widened by 16 pixels.
    const QRect both = area.united(avatar_window->frameGeometry().adjusted(-16, -16, 16, 16));
    ok &= SaveScreenArea(both, out + QStringLiteral("/client-avatar-window.png"));
  }
  return ok ? 0 : 1;
}
