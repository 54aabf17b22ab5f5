// The report list on screen: where rows are drawn and hit, the keys and the mouse, the selection
// following rows that come and go, and a million rows shown, scrolled through and chosen from.
#include "platform/ui/ListControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A window holding a list of `rows` sourced rows (columns "V" 30, "X" 100, "List" 1050) above a
// line edit, shown and active.
struct ShownList : ::testing::Test {
    QWidget window;
    ui::ReportList* list = new ui::ReportList;
    QLineEdit* next = new QLineEdit;
    int asked = 0;

    void Show(int rows)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addWidget(next);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        ui::InsertColumn(list, 0, QStringLiteral("V"), 30);
        ui::InsertColumn(list, 1, QStringLiteral("X"), 100);
        ui::InsertColumn(list, 2, QStringLiteral("List"), 1050);
        ui::SetRowSource(list, [this](int row, int column) {
            ++asked;
            return column == 0 ? QString::number(row) : QStringLiteral("r%1c%2").arg(row).arg(column);
        });
        ui::ResetRows(list, rows);
        window.resize(300, 220);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        list->setFocus();
    }

    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QPoint CellCentre(int row, int column) const { return list->visualRect(list->Rows().index(row, column)).center(); }
    void Click(int row, int column, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, CellCentre(row, column));
    }
};

TEST_F(ShownList, RowsLieOneHeightApartUnderTheHeadings)
{
    Show(40);
    const int height = list->RowHeight();
    // One line of the list's text fits a row exactly as the delegate sizes it.
    QStyleOptionViewItem option;
    option.initFrom(list);
    const QModelIndex cell = list->Rows().index(3, 1);
    EXPECT_EQ(list->itemDelegate()->sizeHint(option, cell).height(), height);
    for (int row : { 0, 1, 5 }) {
        const QRect rect = list->visualRect(list->Rows().index(row, 1));
        EXPECT_EQ(rect, QRect(30, row * height, 100, height)) << row;
        EXPECT_EQ(list->indexAt(rect.center()), list->Rows().index(row, 1)) << row;
    }
    EXPECT_FALSE(list->indexAt({ 2000, 2 }).isValid()); // right of the last column
    // The headings sit right above the rows, as wide as the view.
    const QRect heading = list->header()->geometry();
    EXPECT_EQ(heading.bottom() + 1, list->viewport()->geometry().top());
    EXPECT_EQ(heading.width(), list->viewport()->width());

    // Down by whole rows: the last one ends at or above the bottom edge.
    const int whole = list->viewport()->height() / height;
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 40 - whole);
    // Across by pixels, the headings moving with the rows.
    list->horizontalScrollBar()->setValue(50);
    EXPECT_EQ(list->header()->offset(), 50);
    EXPECT_EQ(list->visualRect(list->Rows().index(0, 1)).left(), -20);

    // A larger font makes taller rows.
    QFont font = list->font();
    font.setPointSize(font.pointSize() * 2);
    list->setFont(font);
    EXPECT_GT(list->RowHeight(), height);
}

TEST_F(ShownList, KeysMoveByRowsAndScrollColumnsSideways)
{
    Show(100);
    const int page = list->viewport()->height() / list->RowHeight();
    struct Case {
        const char* name;
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        int current;
        std::vector<int> selected;
    };
    const Case cases[] = {
        { "down", 10, Qt::Key_Down, {}, 11, { 11 } },
        { "up", 10, Qt::Key_Up, {}, 9, { 9 } },
        { "up at the top", 0, Qt::Key_Up, {}, 0, { 0 } },
        { "down at the end", 99, Qt::Key_Down, {}, 99, { 99 } },
        { "page down", 10, Qt::Key_PageDown, {}, 10 + page, { 10 + page } },
        { "page up near the top", 2, Qt::Key_PageUp, {}, 0, { 0 } },
        { "end", 10, Qt::Key_End, {}, 99, { 99 } },
        { "home", 50, Qt::Key_Home, {}, 0, { 0 } },
        { "shift down", 10, Qt::Key_Down, Qt::ShiftModifier, 11, { 10, 11 } },
        { "shift end", 97, Qt::Key_End, Qt::ShiftModifier, 99, { 97, 98, 99 } },
        { "right keeps the row", 10, Qt::Key_Right, {}, 10, { 10 } },
    };
    for (const Case& c : cases) {
        ui::SelectRow(list, c.from);
        Click(c.from, 0); // where a Shift selection starts
        list->horizontalScrollBar()->setValue(0);
        QTest::keyClick(list, c.key, c.keys);
        EXPECT_EQ(list->currentIndex().row(), c.current) << c.name;
        EXPECT_EQ(SelectedRows(), c.selected) << c.name;
        // The current row is in view, whole.
        const QRect rect = list->visualRect(list->currentIndex());
        EXPECT_GE(rect.top(), 0) << c.name;
        EXPECT_LE(rect.bottom(), list->viewport()->height()) << c.name;
    }
    // Right and left scroll the wide columns sideways.
    ui::SelectRow(list, 0);
    list->horizontalScrollBar()->setValue(0);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_GT(list->horizontalScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);

    // Tab leaves the list for the next control.
    if (QApplication::focusWidget() == list) {
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST_F(ShownList, TheMouseChoosesWholeRows)
{
    Show(30);
    QSignalSpy changes(list, &ui::ReportList::itemSelectionChanged);
    QSignalSpy clicked(list, &QAbstractItemView::clicked);
    QSignalSpy doubleClicked(list, &QAbstractItemView::doubleClicked);

    Click(4, 2);
    EXPECT_EQ(ui::FirstSelectedRow(list), 4);
    EXPECT_EQ(SelectedRows(), std::vector<int>{ 4 });
    EXPECT_TRUE(list->selectionModel()->isRowSelected(4));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toModelIndex().row(), 4);
    EXPECT_GE(changes.count(), 1);

    Click(6, 0, Qt::ControlModifier);
    Click(8, 1, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{ 4, 6, 7, 8 }));

    // A double click as the window system sends it: a press and release, then the second press.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked[0][0].toModelIndex().row(), 2);

    // Dragging down over rows chooses them all; a click below the last row lets go of them.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(CellCentre(3, 1)), list->viewport()->mapToGlobal(QPointF(CellCentre(3, 1))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, CellCentre(3, 1));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{ 1, 2, 3 }));
    ASSERT_TRUE(ui::DeleteItems(list, 5, 25));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, { 10, list->viewport()->height() - 2 });
    EXPECT_EQ(ui::FirstSelectedRow(list), -1);
}

TEST_F(ShownList, TheSelectionFollowsRowsThatComeAndGo)
{
    Show(10);
    ui::SelectRow(list, 5);
    QSignalSpy changes(list, &ui::ReportList::itemSelectionChanged);
    EXPECT_EQ(ui::InsertSourceRows(list, 2, 3), 2);
    EXPECT_EQ(ui::ItemCount(list), 13);
    EXPECT_EQ(SelectedRows(), std::vector<int>{ 8 });
    EXPECT_EQ(list->currentIndex().row(), 8);
    ASSERT_TRUE(ui::DeleteItems(list, 0, 2));
    EXPECT_EQ(SelectedRows(), std::vector<int>{ 6 });
    EXPECT_EQ(list->verticalScrollBar()->maximum(),
        std::max(0, 11 - list->viewport()->height() / list->RowHeight()));
    changes.clear();
    ASSERT_TRUE(ui::DeleteItem(list, 6));
    EXPECT_EQ(ui::FirstSelectedRow(list), -1);
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(ui::ItemCount(list), 10);
}

TEST_F(ShownList, AMillionRowsShowScrollAndChooseLikeAHundred)
{
    Show(1'000'000);
    const int height = list->RowHeight();
    const int whole = list->viewport()->height() / height;
    asked = 0;
    list->viewport()->repaint();
    // Only the rows in view are asked for their texts.
    EXPECT_GT(asked, 0);
    EXPECT_LE(asked, (whole + 1) * 3);

    // End: the last row chosen, at the bottom, the rows above it whole from the top edge.
    ui::SelectRow(list, 0);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(ui::FirstSelectedRow(list), 999'999);
    EXPECT_EQ(list->verticalScrollBar()->value(), 1'000'000 - whole);
    EXPECT_EQ(list->visualRect(list->Rows().index(1'000'000 - whole, 0)).top(), 0);
    const QRect last = list->visualRect(list->Rows().index(999'999, 1));
    EXPECT_LE(last.bottom(), list->viewport()->height());
    EXPECT_EQ(list->indexAt(last.center()).row(), 999'999);

    // A row far up chosen by the program comes into view and is hit where it is drawn.
    ui::SelectRow(list, 123'456);
    const QRect chosen = list->visualRect(list->currentIndex());
    EXPECT_GE(chosen.top(), 0);
    EXPECT_LE(chosen.bottom(), list->viewport()->height());
    Click(123'457, 0);
    EXPECT_EQ(ui::FirstSelectedRow(list), 123'457);

    // One row in and out again in the middle; the selection below moves with it.
    ASSERT_EQ(ui::InsertSourceRows(list, 500'000, 1), 500'000);
    EXPECT_EQ(ui::FirstSelectedRow(list), 123'457);
    ASSERT_TRUE(ui::DeleteItems(list, 0, 1));
    EXPECT_EQ(ui::FirstSelectedRow(list), 123'456);
    EXPECT_EQ(ui::ItemCount(list), 1'000'000);
    // Rows far from the view are placed far off it, not wrapped into it.
    EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(list->Rows().index(999'999, 0))));
}

} // namespace
