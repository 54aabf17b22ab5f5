// Report-style list controls (QTreeWidget without tree decoration) addressed by row and column,
// the way the pages fill and read their lists.
#pragma once

#include <QString>

class QTreeWidget;

namespace ui {

// Appends a column at `index` with a left-aligned heading and a width in pixels.
void InsertColumn(QTreeWidget* list, int index, const QString& heading, int width);
int ColumnCount(const QTreeWidget* list);
QString ColumnHeading(const QTreeWidget* list, int column);
int ColumnWidth(const QTreeWidget* list, int column);

int ItemCount(const QTreeWidget* list);
// Inserts a row at `row` (clamped to the end) with `text` in column 0; returns its row.
int InsertItem(QTreeWidget* list, int row, const QString& text);
// Sets a cell of an existing row; false when the row does not exist.
bool SetItemText(QTreeWidget* list, int row, int column, const QString& text);
QString ItemText(const QTreeWidget* list, int row, int column);
bool DeleteItem(QTreeWidget* list, int row);
void DeleteAllItems(QTreeWidget* list);

// The lowest selected row, or -1 when none is selected.
int FirstSelectedRow(const QTreeWidget* list);
// Selects exactly `row` (and makes it current); -1 clears the selection.
void SelectRow(QTreeWidget* list, int row);

} // namespace ui
