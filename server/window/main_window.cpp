/*
 * Builds the server's fixed-size window by hand and binds it to the engine in both directions.
 * Operator actions become commands that Post hands to the EngineHost to run on the engine thread.
 * Engine notifications arrive through the On… methods and only update widgets. Controls send on
 * clicked, textEdited, activated or slider signals, so the updates these methods make are never
 * sent back. The settings button switches between the collapsed and expanded heights, and only the
 * expanded height shows the online-user list and any library panel. The window close and the
 * tray's 退出 both go through Exit.
 */
#include "server/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "qt/plain_text.h"
#include "server/window/pictures.h"
#include "server/window/table_models.h"
#include "server/window/voice_window.h"
#include "server/core/window_settings.h"
#include "server/core/radio_channels.h"

namespace quilla::server {
namespace {

// The log only grows; past this many lines the oldest leave the box so that a server
// that runs for weeks keeps a bounded window.
constexpr int kMaxLogLines = 20000;
// Side of the square cover label; ShowPicture scales pictures to fit it, and the default cover is
// drawn at this size.
constexpr int kPictureSize = 112;
// Song pictures larger than this either way are scaled down before they reach the window.
constexpr int kPictureMaxSide = 300;
// Icons are rendered at 64 pixels and shown at this size.
constexpr int kButtonPictureSize = 26;

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}
// Builds from the view's size, so the text needs no terminating zero.
QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The engine writes Windows line ends; the box shows each CR LF (or stray CR) as one break.
QString LogDisplayText(const std::string& text) {
  QString shown = Q(text);
  // Pairs are replaced first, so "\r\n" becomes one break rather than two.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// Labels show one line: a lyrics line keeps the CR LF that stood before the next tag.
QString LabelText(const std::string& text) {
  QString shown = Q(text);
  // Pairs go first, so "a\r\nb" reads "a b" with a single space; trimmed() then drops the space
  // left by a trailing break.
  shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
  shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
  shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return shown.trimmed();
}

// Sets the object name and hands the widget back, so creating and naming fit in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromUtf8(name));
  return widget;
}

// Every label of the window: its text, which may come from a peer, is shown as text.
QLabel* Label(QWidget* parent, const char* name, const QString& text = {}) {
  return Named(qt::PlainLabel(text, parent), name);
}

// The name doubles as the tool tip; the settings button overrides it afterwards.
QToolButton* PictureButton(QWidget* parent, const char* name, ButtonPicture picture) {
  auto* button = Named(new QToolButton(parent), name);
  button->setIcon(PictureButtonIcon(picture, 64));
  button->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
  button->setAutoRaise(true);
  button->setToolTip(QString::fromUtf8(name));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Read-only tables that select whole single rows; SelectedRow depends on SelectRows so that a
// selection yields rows. Right-clicks are reported through customContextMenuRequested rather than
// shown by Qt.
QTableView* TableView(QWidget* parent, const char* name, QAbstractItemModel* model) {
  auto* view = Named(new QTableView(parent), name);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->setAlternatingRowColors(true);
  view->setWordWrap(false);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setDefaultSectionSize(22);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setStretchLastSection(true);
  return view;
}

}  // namespace

MainWindow::MainWindow(EngineHost& host, ServerEngine& engine, std::filesystem::path sys_ini,
                       QWidget* parent)
    : QWidget(parent),
      host_(host),
      engine_(engine),
      sys_ini_(std::move(sys_ini)),
      bridge_(this, this) {
  setObjectName(QStringLiteral("Quilla服务端"));
  setWindowTitle(QStringLiteral("Quilla服务端"));
  setWindowIcon(ServerIcon());
  // Pixel size rather than point size, so the hand-placed geometry below keeps its proportions
  // across screen densities.
  QFont font(QStringLiteral("WenQuanYi Zen Hei"));
  font.setPixelSize(12);
  setFont(font);
  // Starts collapsed; the user group sits below kCollapsedHeight and stays out of sight until
  // ToggleHeight.
  setFixedSize(kWidth, kCollapsedHeight);

  // Order matters: the Build methods create the widgets that BuildMenus and ConnectControls
  // connect, and cover_ must exist before OnNowPlayingChanged below calls Load on it.
  BuildLeftColumn();
  BuildQueueGroup();
  BuildNowPlayingGroup();
  BuildUserGroup();
  BuildMenus();
  voice_window_ = new VoiceWindow(
      [this](std::string text) {
        // The text is moved into the command, so the engine thread holds its own copy.
        Post([text = std::move(text)](ServerEngine& e) { e.SendVoice(text); });
      },
      this);
  // Pictures come back at most kPictureMaxSide on a side and land in ShowPicture on this window's
  // thread.
  cover_ = std::make_unique<qt::PictureFetcher>(
      this, kPictureMaxSide, [this](const QImage& picture) { ShowPicture(picture); });
  BuildTray();
  ConnectControls();

  // Until the engine speaks, show what a freshly created engine holds.
  OnControlsChanged(ControlState{});
  OnNowPlayingChanged(NowPlaying{});
  OnProgressChanged(ProgressDisplay{});
}

MainWindow::~MainWindow() {
  bridge_.Detach();
  cover_.reset();
  if (tray_ != nullptr) tray_->hide();
}

// --- Building ------------------------------------------------------------------------------

void MainWindow::BuildLeftColumn() {
  // Fills the collapsed height with 4 pixels free above and below.
  left_group_ = Named(new QGroupBox(Q(kProgramTitle), this), "分组框1");
  left_group_->setGeometry(6, 4, 224, kCollapsedHeight - 8);

  start_button_ = Named(new QPushButton(QStringLiteral("启动服务端"), left_group_), "启动服务端");
  stop_button_ = Named(new QPushButton(QStringLiteral("关闭服务端"), left_group_), "关闭服务端");
  for (auto* b : {start_button_, stop_button_}) b->setMinimumHeight(28);
  settings_button_ = PictureButton(left_group_, "设置按钮", ButtonPicture::kSettings);
  // The settings icon is drawn smaller than the other picture buttons, at 20 instead of
  // kButtonPictureSize.
  settings_button_->setIconSize(QSize(20, 20));
  settings_button_->setToolTip(QStringLiteral("显示/隐藏在线用户列表"));

  lan_ip_label_ = Label(left_group_, "透明标签4", QStringLiteral("当前局域网IP："));
  lan_ip_label_->setAttribute(Qt::WA_TranslucentBackground);

  random_box_ = Named(new QCheckBox(QStringLiteral("随机播放"), left_group_), "随机播放选择框");
  skip_box_ = Named(new QCheckBox(QStringLiteral("允许切歌"), left_group_), "切歌选择框");
  auto* channel_label = Label(left_group_, "标签1", QStringLiteral("随机播放电台"));
  channel_combo_ = Named(new QComboBox(left_group_), "组合框2");
  channel_combo_->setMaxVisibleItems(20);
  // Each item keeps its channel as item data, but the engine is told the item index (see
  // SelectChannel).
  for (const auto& item : RadioChannelItems()) {
    channel_combo_->addItem(Q(item.label), Q(item.channel));
  }
  auto* interval_label = Label(left_group_, "标签2", QStringLiteral("用户点歌时间限制(秒)"));
  interval_edit_ = Named(new QLineEdit(QStringLiteral("1"), left_group_), "时间间隔设置");
  interval_edit_->setAlignment(Qt::AlignCenter);
  interval_edit_->setFixedWidth(56);

  voice_label_ = Label(left_group_, "标签3", QStringLiteral("语音播报"));
  // eventFilter catches double-clicks on this label to open the voice window.
  voice_label_->installEventFilter(this);
  voice_box_ = Named(new QCheckBox(QStringLiteral("开启语音"), left_group_), "语音开启选择框");
  voice_combo_ = Named(new QComboBox(left_group_), "组合框1");
  // The item order is the voice index: SelectVoice sends it, and OnControlsChanged shows
  // ControlState.voice by it.
  voice_combo_->addItems({QStringLiteral("普通女声"), QStringLiteral("普通男生"),
                          QStringLiteral("情感合成-度逍遥"), QStringLiteral("情感合成-度丫丫")});

  log_ = Named(new QPlainTextEdit(left_group_), "日志编辑框");
  log_->setReadOnly(true);
  log_->setMaximumBlockCount(kMaxLogLines);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  auto* grid = new QGridLayout(left_group_);
  grid->setContentsMargins(8, 10, 8, 8);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(start_button_, 1);
  buttons->addWidget(stop_button_, 1);
  buttons->addWidget(settings_button_);
  grid->addLayout(buttons, 0, 0, 1, 2);
  grid->addWidget(lan_ip_label_, 1, 0, 1, 2);
  grid->addWidget(random_box_, 2, 0);
  grid->addWidget(skip_box_, 2, 1);
  grid->addWidget(channel_label, 3, 0);
  grid->addWidget(channel_combo_, 3, 1);
  auto* interval_row = new QHBoxLayout;
  interval_row->addWidget(interval_label, 1);
  interval_row->addWidget(interval_edit_);
  grid->addLayout(interval_row, 4, 0, 1, 2);
  grid->addWidget(voice_label_, 5, 0);
  grid->addWidget(voice_box_, 5, 1);
  grid->addWidget(voice_combo_, 6, 0, 1, 2);
  grid->addWidget(log_, 7, 0, 1, 2);
  // Only the log row grows, so all spare height goes to the log.
  grid->setRowStretch(7, 1);
  grid->setColumnStretch(1, 1);
}

void MainWindow::BuildQueueGroup() {
  queue_group_ = Named(new QGroupBox(QStringLiteral("点歌列表"), this), "点歌列表");
  queue_group_->setGeometry(236, 4, 404, 168);
  queue_model_ = new RequestQueueModel(this);
  queue_view_ = TableView(queue_group_, "已点歌曲列表", queue_model_);
  auto* header = queue_view_->horizontalHeader();
  const int widths[] = {70, 120, 80, 90, 90};
  // The last of the five columns still stretches to the view's width because of
  // setStretchLastSection.
  for (int c = 0; c < 5; ++c) header->resizeSection(c, widths[c]);
  auto* layout = new QVBoxLayout(queue_group_);
  layout->setContentsMargins(6, 8, 6, 6);
  layout->addWidget(queue_view_);
}

void MainWindow::BuildNowPlayingGroup() {
  now_playing_group_ = Named(new QGroupBox(QStringLiteral("正在播放"), this), "分组框3");
  now_playing_group_->setGeometry(236, 176, 404, 206);

  picture_ = Label(now_playing_group_, "Pic");
  picture_->setFixedSize(kPictureSize, kPictureSize);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);

  song_label_ = Label(now_playing_group_, "歌曲名称");
  QFont song_font = song_label_->font();
  song_font.setPixelSize(15);
  song_font.setBold(true);
  song_label_->setFont(song_font);
  song_label_->setWordWrap(true);
  song_label_->setMinimumWidth(10);
  lyrics_label_ = Label(now_playing_group_, "歌词文本");
  lyrics_label_->setWordWrap(true);
  lyrics_label_->setMinimumWidth(10);
  lyrics_label_->setStyleSheet(QStringLiteral("color: #1f7a8c;"));
  time_label_ = Label(now_playing_group_, "歌曲时间");
  time_label_->setStyleSheet(QStringLiteral("color: #5a6570;"));

  progress_slider_ = Named(new QSlider(Qt::Horizontal, now_playing_group_), "歌曲进度");
  // Positions run from 0 to 1000 both ways: the engine sets them through ProgressDisplay.slider
  // and gets them back in Seek.
  progress_slider_->setRange(0, 1000);
  progress_slider_->setPageStep(50);
  // With tracking the value follows the drag, but the handlers below send a seek only on release
  // or on moves without the handle held.
  progress_slider_->setTracking(true);

  pause_button_ = PictureButton(now_playing_group_, "暂停播放", ButtonPicture::kPause);
  resume_button_ = PictureButton(now_playing_group_, "继续播放", ButtonPicture::kResume);
  skip_button_ = PictureButton(now_playing_group_, "切歌", ButtonPicture::kSkip);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(song_label_);
  texts->addWidget(lyrics_label_);
  texts->addStretch();
  texts->addWidget(time_label_);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(picture_, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(4);
  controls->addWidget(progress_slider_, 1);
  // "暂停播放" and "继续播放" share one place; only one of them is visible at a time.
  controls->addWidget(pause_button_);
  // OnControlsChanged shows exactly one of pause_button_ and resume_button_, depending on
  // ControlState.paused.
  controls->addWidget(resume_button_);
  controls->addWidget(skip_button_);
  auto* layout = new QVBoxLayout(now_playing_group_);
  layout->setContentsMargins(8, 10, 8, 6);
  layout->addLayout(top, 1);
  layout->addLayout(controls);

  // The banner belongs to the window itself, not to the group, and sits under the now-playing
  // group.
  banner_ = Label(this, "透明标签2");
  banner_->setGeometry(236, 386, 404, 38);
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setWordWrap(true);
  banner_->setStyleSheet(
      QStringLiteral("QLabel { color: #164e7a; font-weight: bold; border: 1px solid #c9d6e0;"
                     " border-radius: 4px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                     " stop:0 #f4f8fb, stop:1 #e3ecf3); }"));
}

void MainWindow::BuildUserGroup() {
  user_group_ = Named(new QGroupBox(QStringLiteral("在线用户列表"), this), "在线用户列表");
  // Placed just below the collapsed height, so only the expanded window shows it.
  user_group_->setGeometry(6, kCollapsedHeight + 2, kWidth - 12,
                           kExpandedHeight - kCollapsedHeight - 8);
  user_model_ = new OnlineUserModel(this);
  user_view_ = TableView(user_group_, "超级列表框1", user_model_);
  auto* header = user_view_->horizontalHeader();
  const int widths[] = {140, 120, 80, 160};
  for (int c = 0; c < 4; ++c) header->resizeSection(c, widths[c]);
  auto* layout = new QVBoxLayout(user_group_);
  layout->setContentsMargins(6, 8, 6, 6);
  layout->addWidget(user_view_);
}

// Takes the right part of the user group's area plus a 6-pixel gap. A group at x 6 that is 628
// wide, for example, shrinks to 386 (x 6 to 391), and the panel covers x 398 to 633, the group's
// old right edge.
void MainWindow::AddLibraryPanel(QWidget* panel) {
  constexpr int kPanelWidth = 236;
  const QRect users = user_group_->geometry();
  user_group_->setGeometry(users.x(), users.y(), users.width() - kPanelWidth - 6, users.height());
  panel->setParent(this);
  panel->setGeometry(users.right() - kPanelWidth + 1, users.y(), kPanelWidth, users.height());
  panel->show();
}

void MainWindow::BuildMenus() {
  user_menu_ = Named(new QMenu(QStringLiteral("踢人"), this), "踢人");
  // Each action reads the selected row when it is triggered and maps it to a ClientHandle; if the
  // model has no handle for that row, nothing is sent.
  auto user_action = [this](const char* name, auto command) {
    QAction* action = Named(user_menu_->addAction(QString::fromUtf8(name)), name);
    connect(action, &QAction::triggered, this, [this, command] {
      const auto row = SelectedRow(user_view_);
      if (!row) return;
      if (const auto handle = user_model_->HandleAt(*row)) {
        // The command carries the handle, not the row, since rows may change before the engine
        // thread runs it.
        Post([command, h = *handle](ServerEngine& e) { command(e, h); });
      }
    });
  };
  user_action("踢出此人", [](ServerEngine& e, ClientHandle h) { e.Kick(h); });
  user_action("禁止点歌", [](ServerEngine& e, ClientHandle h) { e.Ban(h); });
  user_action("解除封印", [](ServerEngine& e, ClientHandle h) { e.Unban(h); });

  queue_menu_ = Named(new QMenu(QStringLiteral("歌曲操作"), this), "歌曲操作");
  QAction* remove = Named(queue_menu_->addAction(QStringLiteral("删除选中")), "删除选中");
  connect(remove, &QAction::triggered, this, [this] {
    const auto row = SelectedRow(queue_view_);
    // The command carries the entry's key from KeyAt, not the row number; a row without a key
    // sends nothing.
    if (const auto id = row ? queue_model_->KeyAt(*row) : std::nullopt) {
      Post([id = static_cast<std::uint64_t>(*id)](ServerEngine& e) { e.DeleteQueuedSong(id); });
    }
  });
  QAction* clear = Named(queue_menu_->addAction(QStringLiteral("清空所有")), "清空所有");
  connect(clear, &QAction::triggered, this,
          [this] { Post([](ServerEngine& e) { e.ClearQueue(); }); });

  // Right-click: the menu only when a row is selected.
  connect(user_view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The table reports the click in viewport coordinates, and the menu needs global ones.
    if (SelectedRow(user_view_)) user_menu_->popup(user_view_->viewport()->mapToGlobal(at));
  });
  connect(queue_view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (SelectedRow(queue_view_)) queue_menu_->popup(queue_view_->viewport()->mapToGlobal(at));
  });
}

void MainWindow::BuildTray() {
  tray_menu_ = Named(new QMenu(QStringLiteral("菜单"), this), "菜单");
  connect(Named(tray_menu_->addAction(QStringLiteral("显示")), "显示"), &QAction::triggered, this,
          [this] { ShowCentred(); });
  connect(Named(tray_menu_->addAction(QStringLiteral("隐藏")), "隐藏"), &QAction::triggered, this,
          [this] { hide(); });
  connect(Named(tray_menu_->addAction(QStringLiteral("关于")), "关于"), &QAction::triggered, this,
          [this] { ShowAbout(); });
  connect(Named(tray_menu_->addAction(QStringLiteral("退出")), "退出"), &QAction::triggered, this,
          [this] { Exit(); });

  // Created even when there is no system tray; it is only shown when one is available.
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setObjectName(QStringLiteral("托盘图标"));
  tray_->setToolTip(QStringLiteral("局域网点歌服务端！"));
  tray_->setContextMenu(tray_menu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    // Only a plain click toggles the window; context-menu requests and double-clicks are ignored
    // here.
    if (why != QSystemTrayIcon::Trigger) return;
    if (isVisible()) {
      hide();
    } else {
      ShowCentred();
    }
  });
  // Without a tray the icon stays hidden, and changeEvent then leaves a minimised window
  // minimised.
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

void MainWindow::ConnectControls() {
  // The buttons' enabled state comes only from ControlState.running, set in OnControlsChanged.
  connect(start_button_, &QPushButton::clicked, this,
          [this] { Post([](ServerEngine& e) { e.StartServer(); }); });
  connect(stop_button_, &QPushButton::clicked, this,
          [this] { Post([](ServerEngine& e) { e.StopServer(); }); });
  connect(settings_button_, &QToolButton::clicked, this, [this] { ToggleHeight(); });

  // User actions only: the snapshots set these controls too, and those updates must not
  // travel back to the engine.
  connect(random_box_, &QCheckBox::clicked, this,
          [this](bool ticked) { Post([ticked](ServerEngine& e) { e.SetRandomPlay(ticked); }); });
  connect(skip_box_, &QCheckBox::clicked, this,
          [this](bool ticked) { Post([ticked](ServerEngine& e) { e.SetAllowSkip(ticked); }); });
  connect(voice_box_, &QCheckBox::clicked, this,
          [this](bool ticked) { Post([ticked](ServerEngine& e) { e.SetVoiceEnabled(ticked); }); });
  // textEdited fires only on typing, so setText in OnControlsChanged does not loop back; each
  // keystroke sends the whole current text for the engine to parse.
  connect(interval_edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    Post([t = text.toStdString()](ServerEngine& e) { e.SetIntervalText(t); });
  });
  // activated fires only on the operator's choice, not on setCurrentIndex from OnControlsChanged.
  connect(channel_combo_, &QComboBox::activated, this,
          [this](int item) { Post([item](ServerEngine& e) { e.SelectChannel(item); }); });
  connect(voice_combo_, &QComboBox::activated, this,
          [this](int index) { Post([index](ServerEngine& e) { e.SelectVoice(index); }); });

  connect(pause_button_, &QToolButton::clicked, this,
          [this] { Post([](ServerEngine& e) { e.PauseSong(); }); });
  connect(resume_button_, &QToolButton::clicked, this,
          [this] { Post([](ServerEngine& e) { e.ResumeSong(); }); });
  connect(skip_button_, &QToolButton::clicked, this,
          [this] { Post([](ServerEngine& e) { e.SkipSong(); }); });

  // A seek when the operator lets go of the handle, or moves it without holding it (a
  // click on the groove, a key, the wheel). While the handle is held nothing is sent.
  connect(progress_slider_, &QSlider::sliderReleased, this,
          [this] { Post([v = progress_slider_->value()](ServerEngine& e) { e.Seek(v); }); });
  // When actionTriggered fires, the slider position already holds the target but value() does not
  // yet, hence sliderPosition(). While the handle is held, the release handler sends instead.
  connect(progress_slider_, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderNoAction || progress_slider_->isSliderDown()) return;
    Post([v = progress_slider_->sliderPosition()](ServerEngine& e) { e.Seek(v); });
  });

  // Only a double-click on a row plays; one in the empty part of the list hits no index.
  connect(queue_view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const auto id = index.isValid() ? queue_model_->KeyAt(index.row()) : std::nullopt;
    if (!id) return;
    Post([id = static_cast<std::uint64_t>(*id)](ServerEngine& e) { e.PlayQueuedSong(id); });
  });
}

// --- Engine notifications ------------------------------------------------------------------

void MainWindow::OnLogAppended(const std::string& text) {
  // Appended as it stands: the engine's CR LF are the only line breaks.
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(LogDisplayText(text));
  log_->moveCursor(QTextCursor::End);
  // Keeps the newest line in view after each append.
  log_->ensureCursorVisible();
}

void MainWindow::OnUsersChanged(const std::vector<OnlineUser>& users) {
  user_model_->SetUsers(users);
}

void MainWindow::OnQueueChanged(const std::vector<QueuedSong>& queue) {
  queue_model_->SetQueue(queue);
}

void MainWindow::OnNowPlayingChanged(const NowPlaying& now_playing) {
  now_playing_group_->setTitle(Q(now_playing.group_caption));
  song_label_->setText(LabelText(now_playing.song_text));
  banner_->setText(Q(now_playing.banner));
  cover_->Load(now_playing.picture_url);
}

void MainWindow::OnProgressChanged(const ProgressDisplay& progress) {
  // While the operator holds the handle, the ticks must not pull it away.
  if (!progress_slider_->isSliderDown()) progress_slider_->setValue(progress.slider);
  time_label_->setText(Q(progress.time_label));
  lyrics_label_->setText(LabelText(progress.lyrics_label));
}

void MainWindow::OnControlsChanged(const ControlState& c) {
  start_button_->setEnabled(!c.running);
  stop_button_->setEnabled(c.running);
  // These controls work only while the server runs; the voice controls stay enabled either way.
  for (QWidget* w :
       std::initializer_list<QWidget*>{random_box_, skip_box_, interval_edit_, channel_combo_}) {
    w->setEnabled(c.running);
  }
  lan_ip_label_->setText(QStringLiteral("当前局域网IP：") + Q(c.lan_ip));
  // setChecked does not emit clicked, so these echoes do not reach the engine.
  random_box_->setChecked(c.random_play);
  skip_box_->setChecked(c.allow_skip);
  voice_box_->setChecked(c.voice_enabled);
  // The operator's typing is ahead of the engine's echo; don't pull the text back under it.
  if (!interval_edit_->hasFocus() && interval_edit_->text() != Q(c.interval_text)) {
    interval_edit_->setText(Q(c.interval_text));
  }
  // An index outside the combo's items leaves the current choice as it is rather than clearing it.
  if (c.voice >= 0 && c.voice < voice_combo_->count()) voice_combo_->setCurrentIndex(c.voice);
  if (c.channel_item >= 0 && c.channel_item < channel_combo_->count()) {
    channel_combo_->setCurrentIndex(c.channel_item);
  }
  pause_button_->setVisible(!c.paused);
  resume_button_->setVisible(c.paused);

  // Cached so that eventFilter can decide without asking the engine.
  voice_enabled_ = c.voice_enabled;
  voice_label_->setText(c.voice_enabled ? QStringLiteral("语音播报(双击此处)")
                                        : QStringLiteral("语音播报"));
  voice_label_->setCursor(c.voice_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The voice window's sending follows the same switch.
  voice_window_->SetSendEnabled(c.voice_enabled);
}

// --- Window events -------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The double-click is consumed even with voice off; it then opens nothing.
  if (watched == voice_label_ && event->type() == QEvent::MouseButtonDblClick) {
    if (voice_enabled_) voice_window_->open();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimised, the window lives on in the tray; without a tray it just stays minimised,
  // since a hidden window could then never come back.
  if (event->type() == QEvent::WindowStateChange && isMinimized() &&
      QSystemTrayIcon::isSystemTrayAvailable()) {
    // Hidden on the next pass of the event loop, after the state change has been handled.
    QTimer::singleShot(0, this, [this] { hide(); });
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Any close, the title-bar button included, ends the program rather than hiding to the tray.
  Exit();
  event->accept();
}

// --- Helpers -------------------------------------------------------------------------------

void MainWindow::Post(std::function<void(ServerEngine&)> command) {
  // Only the engine's address is captured here; every command posted in this file captures plain
  // values at posting time and touches no widget on the engine thread.
  host_.Post([engine = &engine_, command = std::move(command)] { command(*engine); });
}

std::optional<int> MainWindow::SelectedRow(QTableView* view) const {
  // With single-row selection at most one row is selected; the first is taken.
  const QModelIndexList rows = view->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().row();
}

void MainWindow::ToggleHeight() {
  // A collapsed window expands, and any other height collapses.
  setFixedSize(kWidth, height() == kCollapsedHeight ? kExpandedHeight : kCollapsedHeight);
}

void MainWindow::ShowCentred() {
  // Clears minimised and maximised first, so a window hidden while minimised comes back in its
  // normal state.
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  show();
  raise();
  activateWindow();
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // Centres using the frame size, so the title bar is counted in the placement.
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

void MainWindow::ShowPicture(const QImage& picture) {
  if (picture.isNull()) {
    // No address, a failed download or bytes that are not a picture all show the default cover.
    picture_->setPixmap(DefaultCover(kPictureSize));
    return;
  }
  // Keeps the aspect ratio inside the square: a 300 by 200 picture comes out 112 wide and about 75
  // high.
  picture_->setPixmap(QPixmap::fromImage(
      picture.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void MainWindow::ShowAbout() {
  // The box is owned here and destroyed when exec returns.
  const std::unique_ptr<QMessageBox> box(qt::PlainMessageBox(
      QMessageBox::Information, QStringLiteral("关于"),
      Q(kProgramTitle) +
          QStringLiteral("\n局域网点歌服务端\n\n联系：Quilla 开发组 <quilla@example.org>"),
      QMessageBox::Ok, this));
  // Shows the window's own icon in place of the standard information icon.
  box->setIconPixmap(windowIcon().pixmap(48, 48));
  box->exec();
}

void MainWindow::Exit() {
  // The tray's 退出 and closeEvent both end here, and only the first call does the work.
  if (exited_) return;
  exited_ = true;
  // The engine never waits on the network, so this normally takes milliseconds; the bound
  // keeps the window from hanging on an engine that is busy all the same.
  host_.PostAndWaitFor([engine = &engine_] { engine->Shutdown(); }, kExitWait);
  // The window's own controls hold exactly what is saved: the interval as typed and the
  // voice switch as shown.
  WriteWindowSettings(sys_ini_, interval_edit_->text().toStdString(), voice_box_->isChecked());
  tray_->hide();
  // The settings have been written by this point, and the engine has either shut down or used up
  // kExitWait.
  QCoreApplication::quit();
}

}  // namespace quilla::server
