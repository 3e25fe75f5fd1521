/*
 * Builds the frameless main window and ties its parts together. The controls come first, then the
 * tray, panel slider, GUI poster, cover fetcher, session view and ClientLink, and last the feature
 * wirings, which hold references to the controls, the link and the search. Link updates pass
 * through OnSessionUpdate to the view and then to the features whose fields changed. Start() runs
 * once after construction to load settings and possibly connect. Every ending goes through End(),
 * guarded by ending_, after one of two save sets.
 */
#include "client/app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>

#include <thread>

#include "client/app/list_views.h"
#include "client/app/pictures.h"
#include "client/app/settings_binding.h"
#include "client/app/window_parts.h"
#include "client/app/window_style.h"
#include "client/core/nickname.h"
#include "client/ui/window_shadow.h"
#include "qt/plain_text.h"

namespace quilla::client {
namespace {

const QString kTrayTip = QStringLiteral("Quilla软件");
const QString kWelcomeLyrics = QStringLiteral("欢迎进入Quilla系统");
// The drop shadow: RGB 208, 208, 208, 2 px.
constexpr int kShadowColor = 0xD0D0D0;
constexpr int kShadowWidth = 2;
// Covers larger than this either way are scaled down before they reach the window.
constexpr int kCoverMaxSide = 400;

// QString::toStdString yields UTF-8, the form the link and the settings take.
std::string Utf8(const QString& text) {
  return text.toStdString();
}

}  // namespace

// lyrics_ is built from settings_.dir(), which works because settings_ is declared, and so
// initialised, before lyrics_.
MainWindow::MainWindow(ClientSettings settings, Options options, FeatureOptions features,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      settings_(std::move(settings)),
      options_(std::move(options)),
      features_(std::move(features)),
      lyrics_(settings_.dir()) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("Quilla客户端"));
  setWindowIcon(ProgramIcon());
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_StyledBackground);
  RegisterPictureResources();
  style::ApplyMainWindowPalette(this);
  setStyleSheet(style::MainWindowStyleSheet());

  BuildLeftStrip(this, c_);
  c_.pages = new QStackedWidget(this);
  c_.pages->setObjectName(QStringLiteral("选择夹1"));
  // The pages sit right of the 119-pixel left strip and fill the rest: 698 − 119 = 579 pixels
  // wide.
  c_.pages->setGeometry(119, 0, kWidth - 119, kHeight);
  const QString page_names[] = {QStringLiteral("在线点歌"), QStringLiteral("已点歌曲"),
                                QStringLiteral("个人设置")};
  // Page indices 0..2 here are the ones ShowPage, kMarkerTops and the page buttons use.
  QWidget* pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = new QWidget(c_.pages);
    pages[i]->setObjectName(page_names[i]);
    c_.pages->addWidget(pages[i]);
  }
  BuildOnlinePage(pages[0], this, c_);
  BuildConnectionPanel(pages[0], c_);
  BuildHistoryPage(pages[1], this, c_);
  BuildSettingsPage(pages[2], this, c_);
  BuildHiddenControls(this, c_);

  tray_ = new TrayIcon(this);
  panel_ = new PanelSlider(c_.panel, this);
  poster_ = qt::GuiPoster::Create(this);
  // The callback runs with the fetched picture, already scaled to at most 400 pixels on its longer
  // side.
  cover_ = std::make_unique<qt::PictureFetcher>(
      this, kCoverMaxSide, [this](const QImage& picture) { c_.cover->SetPicture(picture); });
  view_ = std::make_unique<SessionView>(
      c_, lyrics_, *tray_, *panel_, *cover_,
      [this](const QString& title, const QString& text) { ShowErrorBox(title, text); });

  LinkHooks hooks;
  hooks.on_update = [this](const SessionState& state, const SessionUpdate& update) {
    OnSessionUpdate(state, update);
  };
  // A kick writes pz.ini and dgjl.ini through this hook, then ends the program with
  // Ending::kKicked.
  hooks.save_before_exit = [this] { SaveProfileAndHistory(); };
  hooks.exit = [this] { End(Ending::kKicked); };
  ConnectionHost host;
  // The closure holds its own copy of the shared poster rather than this window.
  host.post = [poster = poster_](std::function<void()> task) { poster->Post(std::move(task)); };
  host.post_after = [this](std::chrono::milliseconds delay, std::function<void()> task) {
    // With this as context, Qt drops a delayed task whose window has already been destroyed.
    QTimer::singleShot(delay, this, std::move(task));
  };
  link_ = std::make_unique<ClientLink>(std::move(host), std::move(hooks), options_.connection);

  // The feature wirings are made after link_, since the request and voice wirings take *link_.
  WireHandlers();
  WireFeatures();
}

void MainWindow::WireFeatures() {
  auto post = [poster = poster_](std::function<void()> task) { poster->Post(std::move(task)); };
  auto error_box = [this](const QString& title, const QString& text) { ShowErrorBox(title, text); };
  auto notice_box = [this](const QString& title, const QString& text) {
    ShowNoticeBox(title, text);
  };
  // The search comes first because the request and download wirings take *search_.
  search_ = std::make_unique<SearchWiring>(
      c_, SearchWiringHooks{post, [this](int page) { ShowPage(page); }, error_box});
  requests_ = std::make_unique<RequestWiring>(c_, *link_, *search_,
                                              RequestWiringHooks{error_box, notice_box});
  voice_ = std::make_unique<VoiceWiring>(c_, *link_, features_.voice_periods);
  avatar_ = std::make_unique<AvatarWiring>(c_, *this, WorkerHost{post});
  downloads_ = std::make_unique<DownloadWiring>(c_, *this, *search_, WorkerHost{post}, notice_box,
                                                features_.downloads);
}

void MainWindow::OnSessionUpdate(const SessionState& state, const SessionUpdate& update) {
  // The view always sees the update first; the features below react only to the fields they depend
  // on.
  view_->Apply(state, update);
  if (update.changed.Has(SessionField::kVoiceButton)) {
    voice_->SetSendingAllowed(state.voice_button_enabled);
  }
  if (update.changed.Has(SessionField::kLibraryAddress)) {
    search_->SetLibraryAddress(state.library_address);
  }
  if (update.requests_reset) requests_->ForgetUnanswered();
  if (update.request_result) requests_->AnswerReceived(*update.request_result);
}

MainWindow::~MainWindow() {
  // The connection goes first: it closes the socket (the server sees the client leave) and
  // posts nothing afterwards.
  link_.reset();
  // A lookup thread from ConnectForThisRun may still hold a copy of poster_; detaching it here
  // cuts the poster off from this window.
  poster_->Detach();
}

void MainWindow::WireHandlers() {
  connect(c_.online_page_button, &QPushButton::clicked, this, [this] { OnPageButton(0); });
  connect(c_.history_page_button, &QPushButton::clicked, this, [this] { OnPageButton(1); });
  connect(c_.settings_page_button, &QPushButton::clicked, this, [this] { OnPageButton(2); });
  connect(c_.settings_button, &QAbstractButton::clicked, panel_, &PanelSlider::Toggle);
  connect(c_.load_more, &QPushButton::clicked, panel_, &PanelSlider::SlideClosedIfOpen);
  connect(c_.source_toggle, &QAbstractButton::clicked, panel_, &PanelSlider::SnapClosedIfOpen);
  // Clicks land on the viewport, not on the list itself, so the filter sits there.
  c_.result_list->viewport()->installEventFilter(this);
  c_.search_box->installEventFilter(this);

  // All three close buttons save pz.ini and dgjl.ini and end the program with
  // Ending::kCloseButton.
  for (PictureButton* close : {c_.close_button1, c_.close_button2, c_.close_button3}) {
    connect(close, &QAbstractButton::clicked, this, &MainWindow::SaveAndExit);
  }
  connect(c_.save_appearance, &QPushButton::clicked, this, &MainWindow::SaveLyricsAppearance);
  connect(c_.connect_button, &QPushButton::clicked, this, &MainWindow::ConnectToServer);
  connect(c_.nickname_box, &QLineEdit::textChanged, this,
          [this](const QString& name) { link_->SetNickname(Utf8(name)); });
  // A box left empty gets the last name back; the server never heard of the empty one.
  connect(c_.nickname_box, &QLineEdit::editingFinished, this, [this] {
    if (IsUsableNickname(Utf8(c_.nickname_box->text()))) return;
    // Restoring the text must not fire textChanged and send the restored name again.
    const QSignalBlocker quiet(c_.nickname_box);
    c_.nickname_box->setText(QString::fromStdString(link_->state().nickname));
  });
  connect(c_.popup_box, &QCheckBox::toggled, this,
          [this](bool on) { link_->SetPopupsEnabled(on); });
  connect(c_.lyrics_box, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      lyrics_.Show();
    } else {
      lyrics_.Hide();
    }
  });
  connect(c_.lyrics_lock_box, &QCheckBox::toggled, this,
          [this](bool on) { lyrics_.SetLocked(on); });
  connect(c_.auto_connect_box, &QCheckBox::toggled, this,
          [this](bool on) { link_->SetAutoReconnect(on); });

  // UpdateRequestCount: after every change of the request history.
  QStandardItemModel* history = c_.history_model;
  // Insertions, removals and resets together cover every change to the history, so the counter
  // label never goes stale.
  connect(history, &QAbstractItemModel::rowsInserted, this, &MainWindow::UpdateRequestCount);
  connect(history, &QAbstractItemModel::rowsRemoved, this, &MainWindow::UpdateRequestCount);
  connect(history, &QAbstractItemModel::modelReset, this, &MainWindow::UpdateRequestCount);
}

void MainWindow::Start() {
  tray_->CreateTrayIcon(this, kTrayTip);
  const StartupSettings startup = settings_.LoadStartup();
  // Font and colours go into the controls before ConfigureLyrics reads them from there.
  if (startup.lyrics_font) ApplyLyricsFont(c_, *startup.lyrics_font);
  if (startup.lyrics_colors) ApplyLyricsColors(c_, *startup.lyrics_colors);
  // The connection panel starts open.
  panel_->SnapTo(PanelSlider::kOpenLeft);

  lyrics_.Create();
  lyrics_.SetDraggable(true);
  lyrics_.SetNoClose(true);
  ConfigureLyrics(lyrics_, c_);
  lyrics_.SetText(kWelcomeLyrics);
  tray_->SetAvoidedWindow(lyrics_.window());

  search_->SetServiceAddress(settings_.LoadSearchServiceAddress());
  // Only an explicit true in the profile turns popups on; otherwise they stay off.
  if (startup.profile) {
    ApplyProfileTexts(c_, *startup.profile);
    avatar_->LoadSaved(startup.profile->avatar_url);
    ApplyProfileChecks(c_, *startup.profile);
    link_->SetPopupsEnabled(startup.profile->popups == true);
  }
  // A listener never joins without a name: without one saved, the login name stands in
  // (and is saved with the profile).
  if (!startup.profile || !IsUsableNickname(startup.profile->nickname)) {
    // The blocker keeps textChanged quiet here; the single SetNickname below sends whichever name
    // ended up in the box.
    const QSignalBlocker quiet(c_.nickname_box);
    c_.nickname_box->setText(QString::fromStdString(DefaultNickname(LoginName())));
  }
  // The nickname's change handler runs for the text the start put there.
  link_->SetNickname(Utf8(c_.nickname_box->text()));
  requests_->LoadHistory(settings_.RequestHistoryFile());
  // Set explicitly, so the label is right even when loading the history added no rows.
  UpdateRequestCount();

  // --server overrides "启动连接"; with neither, no connection is made at start.
  if (options_.server) {
    ConnectForThisRun(*options_.server);
  } else if (c_.auto_connect_box->isChecked()) {
    link_->Connect(Utf8(c_.ip_box->text()), Utf8(c_.port_box->text()), ConnectTrigger::kStartUp);
  }
}

void MainWindow::ShowPage(int page) {
  // Out-of-range pages are ignored: ShowPage(3) changes nothing.
  if (page < 0 || page > 2) return;
  c_.pages->setCurrentIndex(page);
  // The marker moves to 159, 209 or 259 for pages 0, 1 and 2.
  c_.page_marker->move(0, kMarkerTops[page]);
  QPushButton* buttons[] = {c_.online_page_button, c_.history_page_button, c_.settings_page_button};
  buttons[page]->setChecked(true);
}

void MainWindow::OnPageButton(int page) {
  ShowPage(page);
  // Page 0 snaps the panel shut at once; the other pages slide it closed.
  if (page == 0) {
    panel_->SnapClosedIfOpen();
  } else {
    panel_->SlideClosedIfOpen();
  }
}

void MainWindow::ConnectToServer() {
  link_->Connect(Utf8(c_.ip_box->text()), Utf8(c_.port_box->text()), ConnectTrigger::kButton);
}

void MainWindow::ConnectForThisRun(const ServerAddress& server) {
  // A dotted address needs no lookup; a host name is looked up on a worker.
  if (IsDottedIpv4(server.host)) {
    ConnectResolved(server.host, server);
    return;
  }
  // The lookup blocks, so it runs on its own thread; only its result returns to the GUI thread
  // through poster_, where ConnectResolved runs.
  std::thread([poster = poster_, this, server] {
    std::optional<std::string> ip = ResolveFirstIpv4(server.host);
    poster->Post([this, ip = std::move(ip), server] { ConnectResolved(ip, server); });
  }).detach();
}

void MainWindow::ConnectResolved(const std::optional<std::string>& ip,
                                 const ServerAddress& server) {
  // A failed lookup is reported in the status line and in an error box, and no connection is
  // tried.
  if (!ip) {
    c_.connection_status->setText(QStringLiteral("无法解析服务端地址：") +
                                  QString::fromStdString(server.host));
    ShowErrorBox(QStringLiteral("连接失败！"),
                 QStringLiteral("无法解析服务端地址：") + QString::fromStdString(server.host));
    return;
  }
  // The boxes' saved values are recorded before they are overwritten. Example: saved host A and
  // port 8000, and --server resolving to B with port 9000. The boxes then show B and 9000, and
  // ProfileToSave writes back A and 8000.
  RunAddress run;
  run.saved_ip = Utf8(c_.ip_box->text());
  run.saved_port = Utf8(c_.port_box->text());
  c_.ip_box->setText(QString::fromStdString(*ip));
  // Without a port the saved one stays, so run_port equals saved_port and restoring it changes
  // nothing.
  if (server.port) c_.port_box->setText(QString::number(*server.port));
  run.run_ip = Utf8(c_.ip_box->text());
  run.run_port = Utf8(c_.port_box->text());
  run_address_ = run;
  link_->Connect(run.run_ip, run.run_port, ConnectTrigger::kStartUp);
}

void MainWindow::UpdateRequestCount() {
  c_.request_count_label->setText(QStringLiteral("累计点歌%1次").arg(c_.history_model->rowCount()));
}

void MainWindow::SaveLyricsAppearance() {
  ConfigureLyrics(lyrics_, c_);
  lyrics_.Redraw();
  settings_.SaveLyricsFont(LyricsFontOf(c_));
  settings_.SaveLyricsColors(LyricsColorsOf(c_));
}

ProfileSettings MainWindow::ProfileToSave() const {
  ProfileSettings profile = ProfileOf(c_);
  // The saved name always comes from the link, so an empty box never reaches pz.ini.
  profile.nickname = link_->state().nickname;  // the last usable name, whatever the box holds
  if (run_address_) {
    // Only a value still equal to the run's one is swapped back; an address the user typed
    // afterwards is saved as typed.
    if (profile.ip == run_address_->run_ip) profile.ip = run_address_->saved_ip;
    if (profile.port == run_address_->run_port) profile.port = run_address_->saved_port;
  }
  return profile;
}

void MainWindow::SaveProfileAndHistory() {
  settings_.SaveProfile(ProfileToSave());
  requests_->SaveHistory(settings_.RequestHistoryFile());
}

void MainWindow::DestroyTimeSave() {
  settings_.SaveExitProfile(ProfileToSave());
  requests_->SaveHistory(settings_.ExitRequestHistoryFile());
}

void MainWindow::SaveAndExit() {
  // A second close button, or a close after a kick, does not save again.
  if (ending_) return;
  SaveProfileAndHistory();
  End(Ending::kCloseButton);
}

void MainWindow::End(Ending how) {
  // ending_ is set before hide(), so a closeEvent that follows skips the exit saves. The window
  // only hides here; the program ends through main's queued quit on Ended.
  ending_ = true;
  hide();
  lyrics_.Hide();
  emit Ended(how);
}

void MainWindow::BringToFront() {
  if (ending_) return;
  // Clears only the minimised bit and keeps any other state, such as maximised.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void MainWindow::ShowErrorBox(const QString& title, const QString& text) {
  ShowBox(QMessageBox::Critical, title, text);
}

void MainWindow::ShowNoticeBox(const QString& title, const QString& text) {
  ShowBox(QMessageBox::NoIcon, title, text);
}

void MainWindow::ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
  // The old box deletes itself on close (WA_DeleteOnClose), and the QPointer then reads null.
  if (message_box_ != nullptr) message_box_->close();
  auto* box = qt::PlainMessageBox(icon, title, text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  message_box_ = box;
  // open() shows the box window-modal and returns at once, so the event loop keeps running.
  box->open();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Always accepted; the window manager, a signal or the session close the window this way.
  event->accept();
  if (ending_) return;
  // Any close that does not come from a button or a kick writes e.ini and gq.ini before ending.
  DestroyTimeSave();
  End(Ending::kOtherClose);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The shadow is attached on the first show only; later shows, such as BringToFront, skip it.
  if (shadow_attached_) return;
  shadow_attached_ = true;
  AttachShadow(this, kShadowColor, kShadowWidth);
  update();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool left_press = event->type() == QEvent::MouseButtonPress &&
                          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  // A left press in the result list or focus in the search box slides the panel closed. The event
  // still passes on to the base filter.
  if ((watched == c_.result_list->viewport() && left_press) ||
      (watched == c_.search_box && event->type() == QEvent::FocusIn)) {
    panel_->SlideClosedIfOpen();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quilla::client
