/*
 * Connects the main window's request controls to a SongRequests object and puts each RequestUpdate
 * it returns back onto the widgets. User actions call into requests_, passing the link's nickname
 * and a Send callback: a double-click on a search result, skip, deleting or clearing history rows,
 * and the history menu's two searches. Apply then shows boxes, status text, history edits and the
 * count, in that order. History rows in the model are read back from requests_.history(), so every
 * edit assumes SongRequests has already changed its history. The applying_columns_ flag keeps
 * column widths that Apply sets from being written back into the history.
 */
#include "client/app/request_wiring.h"

#include <QHeaderView>
#include <QTimer>

#include "client/app/list_views.h"
#include "client/requests/list_menus.h"

namespace quilla::client {
namespace {

// Uses the view's explicit length, so the UTF-8 bytes need not end in a null.
QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Turns one history row into display strings in column order; fromStdString reads each cell as
// UTF-8.
QStringList Cells(const std::vector<std::string>& cells) {
  QStringList texts;
  for (const std::string& cell : cells) texts << QString::fromStdString(cell);
  return texts;
}

const QString kErrorTitle = QStringLiteral("错误！");
const QString kNoticeTitle = QStringLiteral("Quilla客户端");

}  // namespace

RequestWiring::RequestWiring(MainControls& controls, ClientLink& link, SearchWiring& search,
                             RequestWiringHooks hooks, MonotonicClock now, QObject* parent)
    : QObject(parent),
      c_(controls),
      link_(link),
      search_(search),
      hooks_(std::move(hooks)),
      requests_(std::move(now)) {
  // Runs last, so the connected lambdas only ever see fully built members.
  WireControls();
}

void RequestWiring::WireControls() {
  connect(c_.result_list, &QAbstractItemView::doubleClicked, this, &RequestWiring::RequestRow);
  connect(c_.skip_button, &QPushButton::clicked, this, [this] {
    // Send() captures this rather than a connection, so the block goes out through whatever
    // connection the link holds when it is sent.
    Apply(requests_.SkipCurrentSong(link_.state().nickname, Send()));
  });
  connect(c_.delete_history_row, &QPushButton::clicked, this, [this] {
    // With no selection the request gets std::nullopt; a row is cast to size_t only when one
    // exists.
    const std::optional<int> row = SelectedRowOf(c_.history_list);
    Apply(requests_.DeleteSelectedHistoryRow(
        row ? std::optional<std::size_t>(static_cast<std::size_t>(*row)) : std::nullopt));
  });
  connect(c_.clear_history, &QPushButton::clicked, this,
          [this] { Apply(requests_.ClearHistory()); });

  connect(c_.history_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // -1 stands for no selected row when asking whether a menu applies.
    const auto menu =
        MenuForRightClick(SongList::kRequestHistory, SelectedRowOf(c_.history_list).value_or(-1));
    // The click point is in viewport coordinates, so it is mapped to the screen before the menu
    // pops up.
    if (menu) c_.history_menu->popup(c_.history_list->viewport()->mapToGlobal(at));
  });
  connect(c_.search_history_song_action, &QAction::triggered, this,
          [this] { SearchFromSelectedRow(RowSearch::kHistoryTitle); });
  connect(c_.search_history_singer_action, &QAction::triggered, this,
          [this] { SearchFromSelectedRow(RowSearch::kHistorySinger); });

  // A column the user widens keeps its width in the file.
  connect(c_.history_list->header(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) {
            // Widths set while applying_columns_ is true, and widths of hidden columns, are not
            // stored.
            if (applying_columns_ || c_.history_list->isColumnHidden(column)) return;
            requests_.history().SetColumnWidth(static_cast<std::size_t>(column), width);
          });
}

SendBlock RequestWiring::Send() {
  return [this](std::string block) { return link_.connection().Send(std::move(block)); };
}

void RequestWiring::RequestRow(const QModelIndex& index) {
  const SearchResultList& results = search_.controller().results();
  // An invalid index, or a row at or past the result count (row 5 of 5 results), gives nullptr;
  // RequestSelectedSong still decides what the window shows.
  const SongRecord* song = index.isValid() && static_cast<std::size_t>(index.row()) < results.size()
                               ? &results.row(static_cast<std::size_t>(index.row()))
                               : nullptr;
  // Reading waiting() before the call lets the timer start only when the state goes from idle to
  // waiting, so a double-click while a request is pending adds no second timer.
  const bool was_waiting = requests_.waiting();
  Apply(requests_.RequestSelectedSong(song, link_.state().nickname,
                                      link_.state().request_interval_s, Send()));
  if (!was_waiting && requests_.waiting()) {
    // A precise timer never fires early, so the request has waited its whole time then.
    QTimer::singleShot(kRequestAnswerTimeout, Qt::PreciseTimer, this,
                       [this] { Apply(requests_.ExpireUnanswered()); });
  }
}

void RequestWiring::SearchFromSelectedRow(RowSearch search) {
  const std::optional<int> row = SelectedRowOf(c_.history_list);
  // The selection can point past the history's end, so it is checked against the size before the
  // row is read.
  if (!row || static_cast<std::size_t>(*row) >= requests_.history().size()) return;
  search_.SearchFromHistoryRow(search, requests_.history().row(static_cast<std::size_t>(*row)));
}

void RequestWiring::LoadHistory(const std::filesystem::path& file) {
  Apply(requests_.LoadHistory(file));
}

bool RequestWiring::SaveHistory(const std::filesystem::path& file) const {
  // The selected row, or -1 when none is selected, is saved along with the history.
  return requests_.SaveHistory(file, SelectedRowOf(c_.history_list).value_or(-1));
}

void RequestWiring::Apply(const RequestUpdate& u) {
  // Each part runs only when the update carries it: boxes first, then the status line, the history
  // edits and the count.
  if (u.notice_box) hooks_.notice_box(kNoticeTitle, Text(*u.notice_box));
  if (u.error_box) hooks_.error_box(Text(u.error_box->title), Text(u.error_box->text));
  if (u.status_text) c_.status_line->setText(Text(*u.status_text));
  for (const HistoryEdit& edit : u.history_edits) ApplyHistoryEdit(edit);
  if (u.count_text) c_.request_count_label->setText(Text(*u.count_text));
}

void RequestWiring::ApplyHistoryEdit(const HistoryEdit& edit) {
  QStandardItemModel* model = c_.history_model;
  const RequestHistory& history = requests_.history();
  switch (edit.kind) {
    case HistoryEdit::Kind::kInsertedAtTop:
      // The new row is read from history row 0, so SongRequests must already have put it at the
      // top.
      InsertRow(model, 0, Cells(history.row(0)));
      break;
    case HistoryEdit::Kind::kRemoved:
      model->removeRow(static_cast<int>(edit.row));
      break;
    case HistoryEdit::Kind::kCleared:
      model->removeRows(0, model->rowCount());
      break;
    case HistoryEdit::Kind::kAppended:
      // An append names a range: with row 3 and count 2, history rows 3 and 4 are appended in
      // turn.
      for (std::size_t r = edit.row; r < edit.row + edit.count; ++r) {
        AppendRow(model, Cells(history.row(r)));
      }
      break;
    case HistoryEdit::Kind::kColumnsChanged: {
      // Setting widths fires sectionResized; while the flag is set, that handler ignores them.
      applying_columns_ = true;
      model->setColumnCount(static_cast<int>(history.column_count()));
      for (std::size_t col = 0; col < history.column_count(); ++col) {
        model->setHeaderData(static_cast<int>(col), Qt::Horizontal,
                             QString::fromStdString(history.column_titles()[col]));
        SetColumnWidth(c_.history_list, static_cast<int>(col), history.column_widths()[col]);
      }
      applying_columns_ = false;
      break;
    }
  }
}

}  // namespace quilla::client
