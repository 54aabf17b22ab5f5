// Report lists (ui::ReportList: a list with column headings) addressed by row and column,
// the way the pages fill and read their lists.
#pragma once

#include "platform/ui/ReportList.h"

#include <QString>

namespace ui {

// Appends a column at `index` with a left-aligned heading and a width in pixels.
void InsertColumn(ReportList* list, int index, const QString& heading, int width);
int ColumnCount(const ReportList* list);
QString ColumnHeading(const ReportList* list, int column);
int ColumnWidth(const ReportList* list, int column);

int ItemCount(const ReportList* list);
// Inserts a row at `row` (clamped to the end) with `text` in column 0; returns its row.
int InsertItem(ReportList* list, int row, const QString& text);
// Sets a cell of an existing row; false when the row does not exist.
bool SetItemText(ReportList* list, int row, int column, const QString& text);
QString ItemText(const ReportList* list, int row, int column);
bool DeleteItem(ReportList* list, int row);
// Deletes rows first .. first + count - 1; false (and nothing deleted) when they are not all there.
bool DeleteItems(ReportList* list, int first, int count);
void DeleteAllItems(ReportList* list);

// Rows that mirror the owner's data: their texts come from `source` when they are shown or read.
void SetRowSource(ReportList* list, RowSource source);
// The selection goes and the list holds `count` rows from the source (texts written before are
// dropped), whatever it held: as quick for a million rows as for ten.
void ResetRows(ReportList* list, int count);
// Inserts `count` rows from the source at `row` (clamped to the end); returns the first.
int InsertSourceRows(ReportList* list, int row, int count);
// Rows first .. first + count - 1 show their source again: texts written into them are dropped.
void RefreshRows(ReportList* list, int first, int count);

// The lowest selected row, or -1 when none is selected.
int FirstSelectedRow(const ReportList* list);
// Selects exactly `row` (and makes it current); -1 clears the selection.
void SelectRow(ReportList* list, int row);

} // namespace ui
