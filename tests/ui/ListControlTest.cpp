// Report lists as the pages use them: columns, rows by index, the first selected row.
#include "platform/ui/ListControl.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct ReportList : ::testing::Test {
    QTreeWidget list;
    ReportList()
    {
        list.setColumnCount(0);
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        ui::InsertColumn(&list, 0, QStringLiteral("G"), 30);
        ui::InsertColumn(&list, 1, QStringLiteral("Count"), 40);
        ui::InsertColumn(&list, 2, QStringLiteral("List"), 1050);
    }
};

TEST_F(ReportList, ColumnsKeepHeadingWidthAndLeftAlignment)
{
    ASSERT_EQ(ui::ColumnCount(&list), 3);
    EXPECT_EQ(ui::ColumnHeading(&list, 1), QStringLiteral("Count"));
    EXPECT_EQ(ui::ColumnWidth(&list, 0), 30);
    EXPECT_EQ(ui::ColumnWidth(&list, 2), 1050);
    EXPECT_EQ(list.headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(list.header()->stretchLastSection());

    // Inserting in the middle moves the later headings and widths along.
    ui::InsertColumn(&list, 1, QStringLiteral("Mat"), 45);
    EXPECT_EQ(ui::ColumnHeading(&list, 1), QStringLiteral("Mat"));
    EXPECT_EQ(ui::ColumnHeading(&list, 2), QStringLiteral("Count"));
    EXPECT_EQ(ui::ColumnWidth(&list, 2), 40);
    EXPECT_EQ(ui::ColumnWidth(&list, 3), 1050);
}

TEST_F(ReportList, RowsAreAddressedByIndex)
{
    EXPECT_EQ(ui::InsertItem(&list, 0, QStringLiteral("0")), 0);
    EXPECT_EQ(ui::InsertItem(&list, 5, QStringLiteral("2")), 1); // clamped to the end
    EXPECT_EQ(ui::InsertItem(&list, 1, QStringLiteral("1")), 1);
    ASSERT_EQ(ui::ItemCount(&list), 3);
    EXPECT_TRUE(ui::SetItemText(&list, 2, 2, QStringLiteral("4, 9, 12, ")));
    EXPECT_FALSE(ui::SetItemText(&list, 3, 0, QStringLiteral("x")));
    EXPECT_EQ(ui::ItemText(&list, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(ui::ItemText(&list, 2, 2), QStringLiteral("4, 9, 12, "));
    EXPECT_EQ(ui::ItemText(&list, 7, 0), QString());

    EXPECT_TRUE(ui::DeleteItem(&list, 0));
    EXPECT_FALSE(ui::DeleteItem(&list, 2));
    EXPECT_EQ(ui::ItemText(&list, 0, 0), QStringLiteral("1"));
    ui::DeleteAllItems(&list);
    EXPECT_EQ(ui::ItemCount(&list), 0);
    EXPECT_EQ(ui::ColumnCount(&list), 3);
}

TEST_F(ReportList, FirstSelectedRowIsTheLowestSelected)
{
    for (int row = 0; row < 4; ++row)
        ui::InsertItem(&list, row, QString::number(row));
    EXPECT_EQ(ui::FirstSelectedRow(&list), -1);
    list.topLevelItem(3)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);
    EXPECT_EQ(ui::FirstSelectedRow(&list), 1);
    ui::SelectRow(&list, 2);
    EXPECT_EQ(ui::FirstSelectedRow(&list), 2);
    ui::SelectRow(&list, -1);
    EXPECT_EQ(ui::FirstSelectedRow(&list), -1);
}

} // namespace
