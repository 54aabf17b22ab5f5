#include "platform/ui/ListControl.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

namespace ui {

void InsertColumn(QTreeWidget* list, int index, const QString& heading, int width)
{
    const int count = list->columnCount();
    index = std::clamp(index, 0, count);
    QTreeWidgetItem* header = list->headerItem();
    // Move the headings at and after `index` one place right, then fill the new one.
    list->setColumnCount(count + 1);
    for (int column = count; column > index; --column) {
        header->setText(column, header->text(column - 1));
        list->setColumnWidth(column, list->columnWidth(column - 1));
    }
    header->setText(index, heading);
    header->setTextAlignment(index, Qt::AlignLeft | Qt::AlignVCenter);
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(index, width);
}

int ColumnCount(const QTreeWidget* list)
{
    return list->columnCount();
}

QString ColumnHeading(const QTreeWidget* list, int column)
{
    return column >= 0 && column < list->columnCount() ? list->headerItem()->text(column) : QString();
}

int ColumnWidth(const QTreeWidget* list, int column)
{
    return column >= 0 && column < list->columnCount() ? list->columnWidth(column) : 0;
}

int ItemCount(const QTreeWidget* list)
{
    return list->topLevelItemCount();
}

int InsertItem(QTreeWidget* list, int row, const QString& text)
{
    row = std::clamp(row, 0, list->topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    list->insertTopLevelItem(row, item);
    return row;
}

bool SetItemText(QTreeWidget* list, int row, int column, const QString& text)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item || column < 0)
        return false;
    item->setText(column, text);
    return true;
}

QString ItemText(const QTreeWidget* list, int row, int column)
{
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item && column >= 0 ? item->text(column) : QString();
}

bool DeleteItem(QTreeWidget* list, int row)
{
    if (row < 0 || row >= list->topLevelItemCount())
        return false;
    delete list->takeTopLevelItem(row);
    return true;
}

void DeleteAllItems(QTreeWidget* list)
{
    list->clear();
}

int FirstSelectedRow(const QTreeWidget* list)
{
    int first = -1;
    const auto selected = list->selectedItems();
    for (const QTreeWidgetItem* item : selected) {
        const int row = list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

void SelectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}

} // namespace ui
