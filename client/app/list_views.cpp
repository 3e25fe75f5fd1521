/*
 * Helpers for the window's read-only report lists. MakeListView builds a flat,
 * single-row-selection QTreeView that owns a QStandardItemModel with one header title per column.
 * SetColumnWidth applies the hide-at-zero rule both at creation and later. AppendRow and InsertRow
 * wrap text lists into non-editable items.
 */
#include "client/app/list_views.h"

#include <QHeaderView>

namespace quilla::client {
namespace {

QList<QStandardItem*> Cells(const QStringList& texts) {
  QList<QStandardItem*> cells;
  for (const QString& text : texts) {
    auto* cell = new QStandardItem(text);
    // Items are read-only themselves, not just through the view's edit triggers, so no other view
    // on the model can edit them.
    cell->setEditable(false);
    cells.append(cell);
  }
  return cells;
}

}  // namespace

QTreeView* MakeListView(QWidget* parent, const QString& name, const QRect& geometry,
                        const std::vector<ViewColumn>& columns) {
  auto* view = new QTreeView(parent);
  view->setObjectName(name);
  view->setGeometry(geometry);
  // The model is parented to the view and is deleted with it.
  auto* model = new QStandardItemModel(0, static_cast<int>(columns.size()), view);
  QStringList titles;
  for (const ViewColumn& column : columns) titles << column.title;
  model->setHorizontalHeaderLabels(titles);
  view->setModel(model);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAlternatingRowColors(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Without stretch the last column keeps its given width instead of filling the view.
  view->header()->setStretchLastSection(false);
  view->header()->setSectionsMovable(false);
  // A minimum of 0 lets the header hold any positive width it is given, however narrow.
  view->header()->setMinimumSectionSize(0);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SetColumnWidth(view, static_cast<int>(i), columns[i].width);
  }
  return view;
}

void SetColumnWidth(QTreeView* view, int column, int width) {
  // A hidden column keeps the width it had before; the width is only written when it is positive.
  view->setColumnHidden(column, width <= 0);
  if (width > 0) view->setColumnWidth(column, width);
}

QStandardItemModel* ModelOf(const QTreeView* view) {
  // qobject_cast gives nullptr for a view whose model is not a QStandardItemModel.
  return qobject_cast<QStandardItemModel*>(view->model());
}

void AppendRow(QStandardItemModel* model, const QStringList& cells) {
  model->appendRow(Cells(cells));
}

void InsertRow(QStandardItemModel* model, int row, const QStringList& cells) {
  model->insertRow(row, Cells(cells));
}

}  // namespace quilla::client
