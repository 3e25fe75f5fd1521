#pragma once
// The window's report lists (`音乐列表框`, `已点歌曲列表`, `超级列表框1`): a QTreeView over a
// QStandardItemModel of text cells, one row per entry. A column of width 0 is a hidden
// column, as it has always been. GUI thread.

#include <QStandardItemModel>
#include <QString>
#include <QTreeView>

#include <vector>

namespace quilla::client {

struct ViewColumn {
  QString title;
  int width = 0;  // pixels; 0: hidden
};

// A list named `name` on `parent` at `geometry`, with `columns` over a new model of text
// cells (owned by the view).
QTreeView* MakeListView(QWidget* parent, const QString& name, const QRect& geometry,
                        const std::vector<ViewColumn>& columns);
QStandardItemModel* ModelOf(const QTreeView* view);
// Column `column` `width` pixels wide; 0 or less hides it.
void SetColumnWidth(QTreeView* view, int column, int width);

// A row of text cells.
void AppendRow(QStandardItemModel* model, const QStringList& cells);
void InsertRow(QStandardItemModel* model, int row, const QStringList& cells);

}  // namespace quilla::client
