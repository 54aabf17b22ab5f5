// Report lists as the pages use them: columns, rows by index, the first selected row, and rows
// whose texts come from a row source with the texts written over them.
#include "platform/ui/ListControl.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ReportListTest : ::testing::Test {
    ui::ReportList list;
    // Checks the model's answers after every change (it reads every row: small lists only).
    std::unique_ptr<QAbstractItemModelTester> tester = std::make_unique<QAbstractItemModelTester>(
        list.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ReportListTest()
    {
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        ui::InsertColumn(&list, 0, QStringLiteral("G"), 30);
        ui::InsertColumn(&list, 1, QStringLiteral("Count"), 40);
        ui::InsertColumn(&list, 2, QStringLiteral("List"), 1050);
    }

    // Every cell of every row, "a|b|c" per row.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < ui::ItemCount(&list); ++r) {
            QString row;
            for (int c = 0; c < ui::ColumnCount(&list); ++c)
                row += (c ? "|" : "") + ui::ItemText(&list, r, c);
            rows.push_back(row.toStdString());
        }
        return rows;
    }
};

TEST_F(ReportListTest, ColumnsKeepHeadingWidthAndLeftAlignment)
{
    ASSERT_EQ(ui::ColumnCount(&list), 3);
    EXPECT_EQ(ui::ColumnHeading(&list, 1), QStringLiteral("Count"));
    EXPECT_EQ(ui::ColumnWidth(&list, 0), 30);
    EXPECT_EQ(ui::ColumnWidth(&list, 2), 1050);
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("List"));
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
            & Qt::AlignHorizontal_Mask,
        Qt::AlignLeft);
    EXPECT_FALSE(list.header()->stretchLastSection());
    EXPECT_FALSE(list.header()->sectionsClickable());
    // Whole rows are chosen.
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);

    // Inserting in the middle moves the later headings and widths along.
    ui::InsertColumn(&list, 1, QStringLiteral("Mat"), 45);
    EXPECT_EQ(ui::ColumnHeading(&list, 1), QStringLiteral("Mat"));
    EXPECT_EQ(ui::ColumnHeading(&list, 2), QStringLiteral("Count"));
    EXPECT_EQ(ui::ColumnWidth(&list, 2), 40);
    EXPECT_EQ(ui::ColumnWidth(&list, 3), 1050);
    EXPECT_EQ(ui::ColumnHeading(&list, 4), QString());
    EXPECT_EQ(ui::ColumnWidth(&list, -1), 0);
}

TEST_F(ReportListTest, RowsAreAddressedByIndex)
{
    EXPECT_EQ(ui::InsertItem(&list, 0, QStringLiteral("0")), 0);
    EXPECT_EQ(ui::InsertItem(&list, 5, QStringLiteral("2")), 1); // clamped to the end
    EXPECT_EQ(ui::InsertItem(&list, 1, QStringLiteral("1")), 1);
    ASSERT_EQ(ui::ItemCount(&list), 3);
    EXPECT_TRUE(ui::SetItemText(&list, 2, 2, QStringLiteral("4, 9, 12, ")));
    EXPECT_FALSE(ui::SetItemText(&list, 3, 0, QStringLiteral("x")));
    EXPECT_FALSE(ui::SetItemText(&list, 0, -1, QStringLiteral("x")));
    EXPECT_EQ(ui::ItemText(&list, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(ui::ItemText(&list, 2, 2), QStringLiteral("4, 9, 12, "));
    EXPECT_EQ(ui::ItemText(&list, 7, 0), QString());
    EXPECT_EQ(list.model()->data(list.model()->index(2, 2)).toString(), QStringLiteral("4, 9, 12, "));

    EXPECT_TRUE(ui::DeleteItem(&list, 0));
    EXPECT_FALSE(ui::DeleteItem(&list, 2));
    EXPECT_FALSE(ui::DeleteItems(&list, 1, 2)); // not all there: nothing goes
    EXPECT_EQ(ui::ItemCount(&list), 2);
    EXPECT_EQ(ui::ItemText(&list, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(ui::ItemText(&list, 1, 2), QStringLiteral("4, 9, 12, "));
    ui::DeleteAllItems(&list);
    EXPECT_EQ(ui::ItemCount(&list), 0);
    EXPECT_EQ(ui::ColumnCount(&list), 3);
}

TEST_F(ReportListTest, FirstSelectedRowIsTheLowestSelected)
{
    for (int row = 0; row < 4; ++row)
        ui::InsertItem(&list, row, QString::number(row));
    QSignalSpy changes(&list, &ui::ReportList::itemSelectionChanged);
    EXPECT_EQ(ui::FirstSelectedRow(&list), -1);
    list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(ui::FirstSelectedRow(&list), 1);
    ui::SelectRow(&list, 2);
    EXPECT_EQ(ui::FirstSelectedRow(&list), 2);
    EXPECT_EQ(list.currentIndex().row(), 2);
    ui::SelectRow(&list, -1);
    EXPECT_EQ(ui::FirstSelectedRow(&list), -1);
    EXPECT_GE(changes.count(), 4);

    // Refilling takes the selection away with a notice, while its rows are still there.
    ui::SelectRow(&list, 1);
    changes.clear();
    ui::ResetRows(&list, 4);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(ui::FirstSelectedRow(&list), -1);
}

// A source standing for the owner's data: "r" in column 0, then the value of row r.
struct SourcedList : ReportListTest {
    std::vector<int> values;
    int asked = 0;
    SourcedList()
    {
        // The owner's data changes before the list hears of it: the tester's before-and-after
        // comparison of neighbouring rows does not hold for sourced rows.
        tester.reset();
        ui::SetRowSource(&list, [this](int row, int column) {
            ++asked;
            if (row >= int(values.size()))
                return QString();
            return column == 0 ? QString::number(row) : QString::number(values[std::size_t(row)] * column);
        });
    }
};

TEST_F(SourcedList, RowsShowTheSourceAndWrittenTextsMoveWithTheirRows)
{
    values = { 10, 11, 12, 13, 14 };
    ui::ResetRows(&list, 5);
    EXPECT_EQ(Rows(), (std::vector<std::string>{ "0|10|20", "1|11|22", "2|12|24", "3|13|26", "4|14|28" }));

    // Texts written on purpose show instead of the source's, and keep to their row.
    ASSERT_TRUE(ui::SetItemText(&list, 3, 1, QStringLiteral("typed")));
    values.erase(values.begin() + 1);
    ASSERT_TRUE(ui::DeleteItem(&list, 1));
    EXPECT_EQ(Rows(), (std::vector<std::string>{ "0|10|20", "1|12|24", "2|typed|26", "3|14|28" }));
    values.insert(values.begin(), 9);
    EXPECT_EQ(ui::InsertSourceRows(&list, 0, 1), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{ "0|9|18", "1|10|20", "2|12|24", "3|typed|26", "4|14|28" }));

    // A row inserted with a text of its own is empty where nothing was written.
    values.push_back(0);
    EXPECT_EQ(ui::InsertItem(&list, 9, QStringLiteral("own")), 5);
    EXPECT_EQ(Rows().back(), "own||");

    // Refreshing shows the source again; resetting drops every written text.
    ui::RefreshRows(&list, 3, 100);
    EXPECT_EQ(Rows()[3], "3|13|26");
    EXPECT_EQ(Rows()[5], "5|0|0");
    ASSERT_TRUE(ui::SetItemText(&list, 0, 2, QStringLiteral("x")));
    ui::ResetRows(&list, 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{ "0|9|18", "1|10|20" }));
    EXPECT_EQ(list.Rows().StoredRowCount(), 0);
}

TEST_F(SourcedList, AMillionRowsAreCountedNotMade)
{
    values.assign(1'000'000, 7);
    asked = 0;
    ui::ResetRows(&list, 1'000'000);
    EXPECT_EQ(ui::ItemCount(&list), 1'000'000);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ui::ItemText(&list, 999'999, 2), QStringLiteral("14"));
    EXPECT_EQ(ui::ItemText(&list, 1'000'000, 0), QString());

    // One changed row is one notice of that row, and reads ask for just the cells read.
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);
    values[500'000] = 8;
    ui::RefreshRows(&list, 500'000, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 500'000);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 500'000);
    EXPECT_EQ(reset.count(), 0);
    asked = 0;
    EXPECT_EQ(ui::ItemText(&list, 500'000, 1), QStringLiteral("8"));
    EXPECT_EQ(asked, 1);

    // Rows out of the middle: the later ones move up, nothing is made for them.
    values.erase(values.begin() + 10, values.begin() + 20);
    asked = 0;
    ASSERT_TRUE(ui::DeleteItems(&list, 10, 10));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ui::ItemCount(&list), 999'990);
    EXPECT_EQ(ui::ItemText(&list, 499'990, 1), QStringLiteral("8"));
}

} // namespace
