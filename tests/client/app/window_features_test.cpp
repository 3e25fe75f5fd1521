// The features wired into the window, offscreen: a stand-in server says what the client
// receives, a stand-in search service answers the searches, local HTTP services stand in
// for the avatar and song addresses. The cores are tested on their own; these tests show
// the window's controls drive them and show what they report.

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHeaderView>

#include <fstream>
#include <sstream>

#include "client/app/window_fixture.h"
#include "client/extras/avatar_window.h"
#include "protocol/messages.h"
#include "settings/ini_file.h"
#include "settings/list_view_dump.h"
#include "support/gate.h"
#include "support/local_http_server.h"
#include "support/search_service_stand_in.h"
#include "support/stand_in_server.h"

namespace quilla::client::testing {
namespace {

namespace p = quilla::protocol;
using quilla::testing::NumberedSongs;
using quilla::testing::SearchAnswerJson;
using quilla::testing::SearchServiceStandIn;
using quilla::testing::StandInServer;

// Builds the form body the client is expected to post. The source defaults to "qq" and the page to
// 1, so Form("你好", "qq", 2) is the second page of that search.
std::string Form(const std::string& text, const char* source = "qq", int page = 1) {
  return SearchFormBody(text, source, page);
}

// Adds a StandInSearchService that answers only the bodies registered with Answer. The tests can
// therefore tell, from its request log, which source and page the window asked for.
class WindowFeaturesTest : public WindowFixture {
 protected:
  // pz.ini "Services"/"Search".
  void ConfigureSearchService(const std::string& base) {
    // Written into pz.ini under dir(). The window reads it when it opens, so a test that changes
    // it closes and reopens the window.
    ASSERT_TRUE(settings::WriteProfileString(dir() / "pz.ini", "Services", "Search", base));
  }
  void Connect(const QString& nickname = QStringLiteral("Ann")) {
    c().nickname_box->setText(nickname);
    c().ip_box->setText(QStringLiteral("127.0.0.1"));
    c().port_box->setText(QString::number(server_.port()));
    c().connect_button->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "已连接"; }));
    ASSERT_TRUE(server_.WaitForMessages(p::Command::kUserJoin));
  }
  // Enter in the search box with `text`.
  void SearchFor(const QString& text) {
    c().search_box->setText(text);
    QTest::keyClick(c().search_box, Qt::Key_Return);
  }
  // Needs the search box to be enabled as well as the row count, so the wait does not pass while
  // the box is still disabled.
  bool ResultRows(int rows) {
    return ProcessEventsUntil([&] {
      return c().result_model->rowCount() == rows && c().search_box->isEnabled();
    });
  }
  // Returns an empty string for a missing cell instead of dereferencing a null item.
  QString Cell(QStandardItemModel* model, int row, int column) {
    const QStandardItem* item = model->item(row, column);
    return item != nullptr ? item->text() : QString();
  }
  // Replaces any earlier selection with the whole row, through the selection model. The row's
  // index does not become the current index, which is enough for the menus and delete buttons used
  // here.
  static void Select(QTreeView* list, int row) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // A double-click as the mouse gives it: a click, then the second press.
  void DoubleClickAt(QPoint at) {
    QTest::mouseClick(c().result_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(c().result_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // Aims at the centre of column 1 of the row, which lies inside the viewport for every row these
  // tests use.
  void DoubleClickRow(int row) {
    DoubleClickAt(c().result_list->visualRect(c().result_model->index(row, 1)).center());
  }
  // Request bodies in the order the search service received them, for comparing which searches
  // went out.
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const auto& r : service_.http().Requests()) bodies.push_back(r.body);
    return bodies;
  }
  // Empty when no message box is open, so waits on a box text can be polled safely.
  QString BoxText() {
    return window().message_box() != nullptr ? window().message_box()->text() : QString();
  }

  StandInServer server_;
  SearchServiceStandIn service_;
};

TEST_F(WindowFeaturesTest, EnterSearchesAndLoadMoreAppendsTheNextPage) {
  // Page 1 answers ten songs and page 2 answers four. A full page of ten enables load_more and a
  // shorter page disables it.
  service_.Answer(Form("你好"), SearchAnswerJson(NumberedSongs(1, 10)));
  service_.Answer(Form("你好", "qq", 2), SearchAnswerJson(NumberedSongs(11, 4)));
  ConfigureSearchService(service_.Base());
  Open();
  Connect();

  SearchFor(QStringLiteral("你好"));
  ASSERT_TRUE(ResultRows(10));
  EXPECT_EQ(Cell(c().result_model, 0, 0), QStringLiteral("1"));
  EXPECT_EQ(Cell(c().result_model, 9, 1), QStringLiteral("Song 10"));
  EXPECT_EQ(Cell(c().result_model, 9, 3), QStringLiteral("http://music.example/10.mp3"));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("搜索结果共10条"));
  EXPECT_TRUE(c().load_more->isEnabled());
  const httplib::Request first = service_.http().LastRequest();
  // The search text is percent-encoded, followed by the filter, source and page fields.
  EXPECT_EQ(first.body, "input=%E4%BD%A0%E5%A5%BD&filter=name&type=qq&page=1");
  EXPECT_EQ(first.get_header_value("Referer"), "http://" + service_.Base().substr(7) + "/");

  c().load_more->click();
  ASSERT_TRUE(ResultRows(14));
  EXPECT_EQ(Cell(c().result_model, 10, 0), QStringLiteral("11"));
  EXPECT_EQ(Cell(c().result_model, 13, 1), QStringLiteral("Song 14"));
  EXPECT_FALSE(c().load_more->isEnabled());
  // Appending a page leaves the count message from the first page, ten rather than fourteen.
  EXPECT_EQ(c().status_line->text(), QStringLiteral("搜索结果共10条"));

  // The box is its own placeholder: entering it clears what the search left.
  QFocusEvent focus_in(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(c().search_box, &focus_in);
  EXPECT_TRUE(c().search_box->text().isEmpty());
  // An empty box refuses with the error box and sends nothing.
  const std::size_t sent = service_.http().Requests().size();
  QTest::keyClick(c().search_box, Qt::Key_Return);
  EXPECT_EQ(BoxText(), QStringLiteral("歌曲名称不能为空！"));
  EXPECT_EQ(window().message_box()->icon(), QMessageBox::Critical);
  EXPECT_EQ(service_.http().Requests().size(), sent);
}

TEST_F(WindowFeaturesTest, TheLibraryAddressServesSearchesUnlessOneIsConfigured) {
  SearchServiceStandIn configured;
  // The library answers only the "kuwo" source and the configured service only "qq". Each body
  // therefore shows both which service was used and which source was picked.
  service_.Answer(Form("abc", "kuwo"), SearchAnswerJson(NumberedSongs(1, 3)));
  configured.Answer(Form("abc"), SearchAnswerJson(NumberedSongs(1, 2, "Configured")));

  // None configured, none announced yet: the status line says so and nothing goes out.
  Open();
  Connect();
  SearchFor(QStringLiteral("abc"));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("未设置搜索服务"));
  EXPECT_TRUE(service_.http().Requests().empty());

  // The server announces its library; the catalogue toggle picks 酷我音乐 on the way.
  server_.Broadcast({p::BuildLibraryAddress(service_.Base())});
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return window().link().state().library_address == service_.Base(); }));
  c().source_toggle->click();
  EXPECT_TRUE(c().source_box->isVisible());
  EXPECT_FALSE(c().source_label->isVisible());
  // setCurrentIndex alone does not emit activated, because that signal follows only user picks, so
  // the test emits it for index 2. That index gives the "kuwo" source in the body.
  c().source_box->setCurrentIndex(2);
  emit c().source_box->activated(2);
  EXPECT_FALSE(c().source_box->isVisible());
  EXPECT_TRUE(c().source_label->isVisible());
  SearchFor(QStringLiteral("abc"));
  ASSERT_TRUE(ResultRows(3));
  EXPECT_EQ(Bodies(), std::vector<std::string>{Form("abc", "kuwo")});

  // A configured service wins over the announced library.
  Close();
  ConfigureSearchService(configured.Base());
  Open();
  Connect();
  server_.Broadcast({p::BuildLibraryAddress(service_.Base())});
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return window().link().state().library_address == service_.Base(); }));
  SearchFor(QStringLiteral("abc"));
  ASSERT_TRUE(ResultRows(2));
  EXPECT_EQ(Cell(c().result_model, 0, 1), QStringLiteral("Configured 1"));
  // The announced library's service still has only its one earlier request, so the configured
  // service took the search.
  EXPECT_EQ(service_.http().Requests().size(), 1u);
}

TEST_F(WindowFeaturesTest, TheMenusSearchForTheSelectedRow) {
  // Each history row holds six fields: title, singer, song address, then three empty ones.
  SaveHistoryRows({{"晴天", "周杰伦", "http://m/1.mp3", "", "", ""},
                   {"后来", "刘若英", "http://m/2.mp3", "", "", ""}});
  service_.Answer(Form("刘若英"), SearchAnswerJson(NumberedSongs(1, 10, "Liu")));
  service_.Answer(Form("Liu 3"), SearchAnswerJson(NumberedSongs(1, 1, "Title")));
  ConfigureSearchService(service_.Base());
  Open();
  Connect();

  // No row selected: no menu.
  window().ShowPage(1);
  emit c().history_list->customContextMenuRequested(QPoint(20, 20));
  EXPECT_FALSE(c().history_menu->isVisible());
  Select(c().history_list, 1);
  emit c().history_list->customContextMenuRequested(QPoint(20, 20));
  EXPECT_TRUE(c().history_menu->isVisible());
  c().history_menu->close();

  // "搜索选中歌手": page 0 with its marker, the singer in the box, a full page that leaves
  // the status line alone.
  c().status_line->setText(QStringLiteral("untouched"));
  c().search_history_singer_action->trigger();
  // The menu switches to page 0 and moves the page marker to y = 159 before searching.
  EXPECT_EQ(c().pages->currentIndex(), 0);
  EXPECT_EQ(c().page_marker->y(), 159);
  EXPECT_EQ(c().search_box->text(), QStringLiteral("刘若英"));
  ASSERT_TRUE(ResultRows(10));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("untouched"));

  // "搜索此歌曲" on a result replaces the list and writes the count on a full page only.
  Select(c().result_list, 2);
  c().search_song_action->trigger();
  ASSERT_TRUE(ResultRows(1));
  EXPECT_EQ(Cell(c().result_model, 0, 1), QStringLiteral("Title 1"));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("untouched"));
  EXPECT_EQ(Bodies(), (std::vector<std::string>{Form("刘若英"), Form("Liu 3")}));
}

TEST_F(WindowFeaturesTest, ADoubleClickRequestsTheSongAndTheHistoryKeepsIt) {
  service_.Answer(Form("s"), SearchAnswerJson(NumberedSongs(1, 3)));
  ConfigureSearchService(service_.Base());
  Open();
  Connect();
  // Sets a 30-second gap between requests, which starts to matter from the second accepted request
  // on.
  server_.Broadcast({p::BuildRequestInterval("30")});
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return window().link().state().request_interval_s == 30; }));
  SearchFor(QStringLiteral("s"));
  ASSERT_TRUE(ResultRows(3));

  // The first request of the run is never limited: "点播歌曲" with the six fields. Nothing
  // counts until the server's "点播结果" says it took the song.
  DoubleClickRow(1);
  ASSERT_TRUE(server_.WaitForMessages(p::Command::kRequestSong));
  const auto sent = server_.Received();
  EXPECT_EQ(p::FieldsUtf8(sent.back()),
            (std::vector<std::string>{"Ann", "Song 2", "Singer 2", "http://music.example/2.mp3",
                                      "http://music.example/2.jpg", "[00:01.00]line 2"}));
  EXPECT_EQ(c().history_model->rowCount(), 0);
  // A second double-click while the first waits sends nothing.
  DoubleClickRow(2);
  // A request is still waiting for its result, so this double-click only writes the status line
  // and sends nothing.
  EXPECT_EQ(c().status_line->text(), QStringLiteral("正在点播，请稍候"));
  // The accepted result adds the song to the history and raises the counter. The server's text is
  // shown as given.
  server_.Broadcast({p::BuildRequestResult(true, "点播歌曲《Song 2》成功！")});
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().history_model->rowCount() == 1; }));
  EXPECT_EQ(c().status_line->text(), QStringLiteral("点播歌曲《Song 2》成功！"));
  EXPECT_EQ(Cell(c().history_model, 0, 0), QStringLiteral("Song 2"));
  EXPECT_EQ(Cell(c().history_model, 0, 3), QStringLiteral("http://music.example/2.jpg"));
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌1次"));

  // Too fast: the notice box, nothing sent, the history as it was.
  DoubleClickRow(0);
  // The accepted request a moment ago started the 30-second gap. The notice uses the server's
  // interval and has no icon.
  EXPECT_EQ(BoxText(), QStringLiteral("点歌时间间隔过快！请30秒后再点！"));
  EXPECT_EQ(window().message_box()->icon(), QMessageBox::NoIcon);
  EXPECT_EQ(c().history_model->rowCount(), 1);
  // A double-click below the rows does nothing.
  DoubleClickAt(QPoint(20, c().result_list->viewport()->height() - 5));
  EXPECT_EQ(c().history_model->rowCount(), 1);

  server_.Broadcast({p::BuildRequestInterval("0")});
  ASSERT_TRUE(ProcessEventsUntil([&] { return window().link().state().request_interval_s == 0; }));
  // The server's refusal is shown as it says it, and nothing is recorded.
  DoubleClickRow(0);
  // The count of 2 waits for the second request message, since the first one is still in the log.
  ASSERT_TRUE(server_.WaitForMessages(p::Command::kRequestSong, 2));
  server_.Broadcast({p::BuildRequestResult(false, "点歌列表已满（最多500首），请稍后再点")});
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return c().status_line->text() == QStringLiteral("点歌列表已满（最多500首），请稍后再点");
  }));
  EXPECT_EQ(c().history_model->rowCount(), 1);
  // Rows 0 and 2 are "Song 1" and "Song 3". Each loop waits for the request to stop waiting before
  // the next double-click.
  for (int row : {0, 2}) {
    DoubleClickRow(row);
    const std::string title = "Song " + std::to_string(row + 1);
    server_.Broadcast({p::BuildRequestResult(true, "点播歌曲《" + title + "》成功！")});
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window().requests().waiting(); }));
  }
  ASSERT_EQ(c().history_model->rowCount(), 3);
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌3次"));

  // The user widens the title column; a close button saves, the next start restores.
  c().history_list->header()->resizeSection(0, 170);
  // This close button saves the history and its column widths. The Open after it reads them back.
  c().close_button2->click();
  Open();
  ASSERT_EQ(c().history_model->rowCount(), 3);
  // The history reloads newest first: Song 3, then Song 1, then Song 2.
  EXPECT_EQ(Cell(c().history_model, 0, 0), QStringLiteral("Song 3"));
  EXPECT_EQ(Cell(c().history_model, 1, 0), QStringLiteral("Song 1"));
  EXPECT_EQ(Cell(c().history_model, 2, 0), QStringLiteral("Song 2"));
  EXPECT_EQ(c().history_list->columnWidth(0), 170);
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌3次"));

  // "删除选中项" without and with a selection, then "清空列表".
  c().delete_history_row->click();
  EXPECT_EQ(c().history_model->rowCount(), 3);
  Select(c().history_list, 1);
  // Row 1 holds "Song 1", so "Song 3" and "Song 2" are left, and the counter follows the new row
  // count.
  c().delete_history_row->click();
  ASSERT_EQ(c().history_model->rowCount(), 2);
  EXPECT_EQ(Cell(c().history_model, 1, 0), QStringLiteral("Song 2"));
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌2次"));
  c().clear_history->click();
  EXPECT_EQ(c().history_model->rowCount(), 0);
  EXPECT_EQ(c().request_count_label->text(), QStringLiteral("累计点歌0次"));
  // Any other closing writes gq.ini: empty now, while dgjl.ini keeps the three.
  window().close();
  EXPECT_TRUE(settings::LoadListView(dir() / "gq.ini", false).rows.empty());
  EXPECT_EQ(settings::LoadListView(dir() / "dgjl.ini", false).rows.size(), 3u);
}

TEST_F(WindowFeaturesTest, TheVoiceButtonSendsAndCoolsDown) {
  FeatureOptions features;
  // Both voice periods are made short, so the button's countdown and its re-enabling can be waited
  // for within the test.
  features.voice_periods = {std::chrono::milliseconds(300), std::chrono::milliseconds(2)};
  Open({}, std::move(features));
  EXPECT_FALSE(c().voice_send->isEnabled());
  Connect(QStringLiteral("阿安"));
  ASSERT_TRUE(c().voice_send->isEnabled());

  // Entering a box clears it; a box that gets the focus back with its window keeps it.
  QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(c().voice_target, &back);
  EXPECT_EQ(c().voice_target->text(), QStringLiteral("vu"));
  // A focus-in from tabbing clears the box, and the text box clears the same way.
  QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(c().voice_target, &entered);
  EXPECT_TRUE(c().voice_target->text().isEmpty());
  QCoreApplication::sendEvent(c().voice_text, &entered);
  EXPECT_TRUE(c().voice_text->toPlainText().isEmpty());
  c().voice_target->setText(QStringLiteral("全场"));
  c().voice_text->setPlainText(QStringLiteral("生日快乐！"));

  c().voice_send->click();
  ASSERT_TRUE(server_.WaitForMessages(p::Command::kVoiceMessage));
  // The payload joins the nickname, the target and the text around fixed Chinese wording.
  EXPECT_EQ(p::PayloadUtf8(server_.Received().back()), "阿安想对全场说，生日快乐！");
  // The button is disabled as soon as the message is sent. Its text then counts down until the
  // label comes back and it is enabled again.
  EXPECT_FALSE(c().voice_send->isEnabled());
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return c().voice_send->text().endsWith(QStringLiteral("秒后可再次发送")); }));
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return c().voice_send->isEnabled() && c().voice_send->text() == QStringLiteral("发送语音播报");
  }));

  // The connection goes: the button stays, and a refused message says why without a
  // cool-down.
  server_.Stop();
  ASSERT_TRUE(ProcessEventsUntil([&] { return c().connect_button->text() == "重新连接"; }));
  // After the disconnect the click only writes the failure to the status line. The button stays
  // enabled and no countdown starts.
  c().voice_send->click();
  EXPECT_EQ(c().status_line->text(), QStringLiteral("语音发送失败，请先连接服务端"));
  EXPECT_TRUE(c().voice_send->isEnabled());
}

class AvatarFeatureTest : public WindowFeaturesTest {
 protected:
  // Registers both routes and starts the picture server before each test opens the window.
  void SetUp() override {
    pictures_.server().Get("/red.png", [](const httplib::Request&, httplib::Response& res) {
      // A 64-pixel red PNG, large enough for the round cut to leave transparent corners while the
      // middle stays red.
      res.set_content(PngOf(Qt::red, 64), "image/png");
    });
    pictures_.server().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>no picture</html>", "text/html");
    });
    pictures_.Start();
  }
  AvatarWindow* OpenAvatarWindow() {
    // Double-clicking the avatar opens the editing window as a child of the main window. If none
    // opened, this returns null.
    QTest::mouseDClick(c().avatar, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    const auto open = window().findChildren<AvatarWindow*>();
    return open.isEmpty() ? nullptr : open.first();
  }
  void ApplyAddress(AvatarWindow* avatar, const std::string& address) {
    avatar->address_box()->setText(QString::fromStdString(address));
    avatar->apply_button()->click();
  }
  quilla::testing::LocalHttpServer pictures_;
};

TEST_F(AvatarFeatureTest, TheAvatarWindowChangesTheRoundAvatarAndItsSavedAddress) {
  Open();
  window().move(40, 30);
  AvatarWindow* avatar = OpenAvatarWindow();
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->windowTitle(), QStringLiteral("个人头像修改"));
  // The avatar window opens 166 pixels right of and below the main window's frame corner.
  EXPECT_EQ(avatar->pos(), window().frameGeometry().topLeft() + QPoint(166, 166));

  const std::string red = pictures_.Url("/red.png");
  ApplyAddress(avatar, red);
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return c().status_line->text() == QStringLiteral("修改头像成功！"); }));
  EXPECT_EQ(c().avatar_url_label->text().toStdString(), red);
  EXPECT_EQ(Middle(c().avatar->picture()), QColor(Qt::red));
  // The pixel at (0, 0) is fully transparent, while the middle keeps the fetched colour.
  EXPECT_EQ(c().avatar->picture().pixelColor(0, 0).alpha(), 0);  // the corners are cut away

  // Not a picture: the avatar and its address stay, the status line says it failed.
  ApplyAddress(avatar, pictures_.Url("/page.html"));
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return c().status_line->text() == QStringLiteral("头像修改失败！"); }));
  EXPECT_EQ(c().avatar_url_label->text().toStdString(), red);
  EXPECT_EQ(Middle(c().avatar->picture()), QColor(Qt::red));

  // Saved as pz.ini "头像", fetched again at the next start.
  c().close_button3->click();
  EXPECT_EQ(settings::ReadProfileString(dir() / "pz.ini", "Wind", "头像"), red);
  Open();
  EXPECT_EQ(c().avatar_url_label->text().toStdString(), red);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Middle(c().avatar->picture()) == QColor(Qt::red); }));
}

class DownloadFeatureTest : public WindowFeaturesTest {
 protected:
  void SetUp() override {
    // A body that starts with "ID3" followed by 300 KiB, so a saved file can be compared with it
    // byte for byte.
    song_ = std::string("ID3") + std::string(300 * 1024, 'x');
    media_.server().Get("/song", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(song_, "audio/mpeg");
    });
    media_.server().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // On the first call it writes 1 KiB and returns. Each later call waits on held_ and ends the
      // body once the gate opens. If the wait times out, it returns true without ending, so the
      // provider is called again.
      res.set_chunked_content_provider("audio/mpeg", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(song_.data(), 1024);
        if (held_.Wait(std::chrono::minutes(1))) sink.done();
        return true;
      });
    });
    media_.Start();
    // Each entry gives a title, singer, lyrics, song address and an empty cover. The second title
    // carries path separators and the third song uses the held route.
    const std::vector<quilla::testing::StandInSong> songs = {
        {"晴天", "周杰伦", "[00:01.00]x", media_.Url("/song"), ""},
        {"../../.bashrc", "Someone", "[00:01.00]x", media_.Url("/song"), ""},
        {"Held", "Someone", "[00:01.00]x", media_.Url("/held"), ""},
    };
    service_.Answer(Form("d"), SearchAnswerJson(songs));
    ConfigureSearchService(service_.Base());
    FeatureOptions features;
    // The download target is redirected to the test's own temporary directory, so nothing is
    // written to the real desktop.
    features.downloads.desktop = [desktop = desktop_.path()] { return desktop; };
    Open({}, std::move(features));
    Connect();
    SearchFor(QStringLiteral("d"));
    ASSERT_TRUE(ResultRows(3));
  }
  // Opens the gate so that a provider still waiting on it can end before the server is destroyed.
  void TearDown() override { held_.Open(); }

  std::filesystem::path Folder() const { return desktop_.path() / "下载的歌曲"; }
  std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The download has ended and its box says `text`.
  bool Finished(const QString& text) {
    return ProcessEventsUntil(
        [&] {
          return window().downloads().downloader().downloads_running() == 0 && BoxText() == text;
        },
        std::chrono::seconds(10));
  }

  // media_ is declared last, so it is destroyed first. Its handlers use song_ and held_, which
  // therefore outlive it.
  quilla::testing::TempDir desktop_;
  std::string song_;
  quilla::testing::Gate held_;
  quilla::testing::LocalHttpServer media_;
};

TEST_F(DownloadFeatureTest, TheMenuSavesTheSelectedSongOnTheDesktop) {
  Select(c().result_list, 0);
  c().download_action->trigger();
  ASSERT_TRUE(Finished(QStringLiteral("歌曲下载完毕，在您的桌面上！")));
  EXPECT_TRUE(Read(Folder() / "晴天.mp3") == song_);

  // A hostile title stays inside the folder.
  Select(c().result_list, 1);
  c().download_action->trigger();
  ASSERT_TRUE(Finished(QStringLiteral("歌曲下载完毕，在您的桌面上！")));
  // The saved name differs from the title. The file lands in the download folder, and nothing
  // appears beside the temporary desktop.
  EXPECT_TRUE(Read(Folder() / "_.._.bashrc.mp3") == song_);
  EXPECT_FALSE(std::filesystem::exists(desktop_.path().parent_path() / ".bashrc.mp3"));
}

TEST_F(DownloadFeatureTest, CancellingTheProgressBoxLeavesNoFile) {
  Select(c().result_list, 2);
  c().download_action->trigger();
  // Waits until the provider is waiting on the gate, which means the first 1 KiB has been written.
  ASSERT_TRUE(held_.WaitForArrivals(1));
  auto boxes = window().findChildren<QProgressDialog*>();
  ASSERT_EQ(boxes.size(), 1);
  // Once the first data has arrived, the progress box's label shows a size in KiB alongside the
  // song title.
  ASSERT_TRUE(ProcessEventsUntil([&] { return boxes.first()->labelText().contains("KiB"); }));
  EXPECT_TRUE(boxes.first()->labelText().contains(QStringLiteral("Held")));
  QAbstractButton* cancel = boxes.first()->findChild<QAbstractButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  // Opening the gate after cancelling lets the server's provider finish, so the server is not held
  // for a minute.
  held_.Open();
  ASSERT_TRUE(Finished(QStringLiteral("歌曲下载失败：已取消")));
  std::error_code ec;
  // The error code keeps is_empty from throwing when the folder was never made. Either outcome
  // means no partial file was kept.
  EXPECT_TRUE(std::filesystem::is_empty(Folder(), ec) || !std::filesystem::exists(Folder()));
}

}  // namespace
}  // namespace quilla::client::testing
