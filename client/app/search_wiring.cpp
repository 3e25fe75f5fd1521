/*
 * Connects the search area's widgets to a SearchController and shows each SearchUpdate it reports.
 * User input goes into search_: Enter, the magnifier, load more, the catalogue toggle and
 * selector, focus changes on the search box seen through the event filter, and the results menu's
 * two searches. search_ reports back into Apply through the callback given at construction, and
 * its page fetches return through hooks_.post. ApplyResults keeps the result model in step with
 * search_.results() by clearing it and appending rows read from it. hooks_ is declared before
 * search_, so the post hook is already set when the controller receives it.
 */
#include "client/app/search_wiring.h"

#include <QFocusEvent>
#include <QItemSelectionModel>

#include "client/app/list_views.h"
#include "client/requests/list_menus.h"

namespace quilla::client {
namespace {

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// toStdString yields UTF-8, the encoding Text decodes.
std::string Utf8(const QString& text) {
  return text.toStdString();
}

QStringList Cells(const std::vector<std::string>& cells) {
  QStringList texts;
  for (const std::string& cell : cells) texts << QString::fromStdString(cell);
  return texts;
}

}  // namespace

std::optional<int> SelectedRowOf(const QTreeView* list) {
  // selectedRows counts only rows whose every column is selected; only the first such row is
  // returned.
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().row();
}

SearchWiring::SearchWiring(MainControls& controls, SearchWiringHooks hooks, QObject* parent)
    : QObject(parent),
      c_(controls),
      hooks_(std::move(hooks)),
      search_(SearchHost{hooks_.post}, [this](const SearchUpdate& update) { Apply(update); }) {
  WireControls();
}

void SearchWiring::WireControls() {
  // Enter and the magnifier start the same search with the box's current text.
  connect(c_.search_box, &QLineEdit::returnPressed, this,
          [this] { search_.StartSearch(Utf8(c_.search_box->text())); });
  connect(c_.search_label, &QAbstractButton::clicked, this,
          [this] { search_.StartSearch(Utf8(c_.search_box->text())); });
  connect(c_.load_more, &QPushButton::clicked, this,
          [this] { search_.LoadMore(Utf8(c_.search_box->text())); });
  connect(c_.source_toggle, &QAbstractButton::clicked, this,
          [this] { search_.ToggleCatalogueList(); });
  connect(c_.source_box, &QComboBox::activated, this,
          [this](int entry) { search_.SelectSource(entry); });
  // The filter lets eventFilter pass the box's focus changes on to the controller.
  c_.search_box->installEventFilter(this);

  connect(c_.result_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const auto menu =
        MenuForRightClick(SongList::kSearchResults, SelectedRowOf(c_.result_list).value_or(-1));
    if (menu) c_.song_menu->popup(c_.result_list->viewport()->mapToGlobal(at));
  });
  connect(c_.search_song_action, &QAction::triggered, this,
          [this] { SearchFromSelectedResult(RowSearch::kResultTitle); });
  connect(c_.search_singer_action, &QAction::triggered, this,
          [this] { SearchFromSelectedResult(RowSearch::kResultArtist); });
}

const SongRecord* SearchWiring::SelectedResult() const {
  const std::optional<int> row = SelectedRowOf(c_.result_list);
  const SearchResultList& results = search_.results();
  // A selected row at or past the result count gives nullptr, just as no selection does.
  if (!row || static_cast<std::size_t>(*row) >= results.size()) return nullptr;
  return &results.row(static_cast<std::size_t>(*row));
}

void SearchWiring::SearchFromSelectedResult(RowSearch search) {
  const std::optional<int> row = SelectedRowOf(c_.result_list);
  // Without a selection there is nothing to search from.
  if (!row) return;
  search_.SearchFromRow(search, search_.results().RowCells(static_cast<std::size_t>(*row)));
}

void SearchWiring::SearchFromHistoryRow(RowSearch search, std::span<const std::string> row) {
  search_.SearchFromRow(search, row);
}

bool SearchWiring::eventFilter(QObject* watched, QEvent* event) {
  if (watched == c_.search_box) {
    if (event->type() == QEvent::FocusIn) search_.SearchBoxFocused();
    if (event->type() == QEvent::FocusOut) search_.SearchBoxFocusLost();
  }
  // The event is passed on unfiltered, so the box still handles its own focus changes.
  return QObject::eventFilter(watched, event);
}

void SearchWiring::Apply(const SearchUpdate& u) {
  if (u.error_box) hooks_.error_box(Text(u.error_box->title), Text(u.error_box->text));
  if (u.show_search_page) hooks_.show_page(0);
  if (u.search_box_text) c_.search_box->setText(Text(*u.search_box_text));
  if (u.search_box_color) {
    // Only the palette's text colour changes; the value is read as RGB by fromRgb.
    QPalette palette = c_.search_box->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(*u.search_box_color));
    c_.search_box->setPalette(palette);
  }
  if (u.search_box_enabled) c_.search_box->setEnabled(*u.search_box_enabled);
  if (u.load_more_enabled) c_.load_more->setEnabled(*u.load_more_enabled);
  // The catalogue selector and the source label take turns: showing one hides the other.
  if (u.catalogue_list_visible) {
    c_.source_box->setVisible(*u.catalogue_list_visible);
    c_.source_label->setVisible(!*u.catalogue_list_visible);
  }
  if (u.results) ApplyResults(*u.results);
  if (u.status_text) c_.status_line->setText(Text(*u.status_text));
  // The connection panel: the window moves it on the same triggers (load more, the
  // catalogue toggle, the box's focus), so u.panel needs no second move here.
  if (u.focus_search_box) c_.search_box->setFocus(Qt::OtherFocusReason);
}

void SearchWiring::ApplyResults(const ResultListChange& change) {
  QStandardItemModel* model = c_.result_model;
  // A change can clear and append at once: clearing drops every row first, then rows are read from
  // the results starting at first_added, so first_added 20 with added 10 appends rows 20 to 29.
  if (change.cleared) model->removeRows(0, model->rowCount());
  for (std::size_t i = change.first_added; i < change.first_added + change.added; ++i) {
    AppendRow(model, Cells(search_.results().RowCells(i)));
  }
}

}  // namespace quilla::client
