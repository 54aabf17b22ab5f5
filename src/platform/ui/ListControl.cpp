/*
 * Thin helpers that address a ReportList by row and column. They forward to its Rows() model for
 * texts, plain rows and source-backed rows, and to the view for column widths and selection.
 * ResetRows, which DeleteAllItems also uses, clears the selection before the model resets.
 */
#include "platform/ui/ListControl.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace ui {

void InsertColumn(ReportList* list, int index, const QString& heading, int width)
{
    // The header moves the later columns' widths along with them.
    index = list->Rows().InsertColumn(index, heading);
    // Uses the index that InsertColumn returned, which can differ from the one asked for.
    list->setColumnWidth(index, width);
}

int ColumnCount(const ReportList* list)
{
    return list->Rows().columnCount();
}

QString ColumnHeading(const ReportList* list, int column)
{
    return list->Rows().Heading(column);
}

int ColumnWidth(const ReportList* list, int column)
{
    // An out-of-range column gives width 0 without asking the view.
    return column >= 0 && column < ColumnCount(list) ? list->columnWidth(column) : 0;
}

int ItemCount(const ReportList* list)
{
    return list->Rows().rowCount();
}

int InsertItem(ReportList* list, int row, const QString& text)
{
    return list->Rows().InsertStoredRow(row, text);
}

bool SetItemText(ReportList* list, int row, int column, const QString& text)
{
    return list->Rows().SetText(row, column, text);
}

QString ItemText(const ReportList* list, int row, int column)
{
    return list->Rows().Text(row, column);
}

bool DeleteItem(ReportList* list, int row)
{
    return list->Rows().RemoveRows(row, 1);
}

bool DeleteItems(ReportList* list, int first, int count)
{
    return list->Rows().RemoveRows(first, count);
}

void DeleteAllItems(ReportList* list)
{
    // Goes through ResetRows, so the selection is cleared before the rows go.
    ResetRows(list, 0);
}

void SetRowSource(ReportList* list, RowSource source)
{
    list->Rows().SetSource(std::move(source));
}

void ResetRows(ReportList* list, int count)
{
    // The selection is cleared first, with its notice, while its rows still exist.
    list->selectionModel()->clear();
    list->Rows().Reset(count);
}

int InsertSourceRows(ReportList* list, int row, int count)
{
    return list->Rows().InsertSourceRows(row, count);
}

void RefreshRows(ReportList* list, int first, int count)
{
    list->Rows().Refresh(first, count);
}

int FirstSelectedRow(const ReportList* list)
{
    // By ranges, not by cells: a selection of every row of a long list is one range.
    int first = -1;
    const QItemSelection selection = list->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        // Keeps the smallest top over the valid ranges; an empty selection leaves -1.
        if (range.isValid() && (first < 0 || range.top() < first))
            first = range.top();
    }
    return first;
}

void SelectRow(ReportList* list, int row)
{
    // Cleared before the range check, so any row outside 0..ItemCount-1, -1 included, leaves
    // nothing selected.
    list->clearSelection();
    if (row < 0 || row >= ItemCount(list))
        return;
    const QModelIndex index = list->Rows().index(row, 0);
    list->setCurrentIndex(index);
    // The Rows flag widens the column-0 index to the whole row.
    list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace ui
