// The panel host: its tabs and pages, switching between them, and the pages' templates.
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/ObjectCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListControl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {

// The host in a stand-in for the main window, shown.
struct PanelHost : ::testing::Test {
    QWidget window;
    CFacePtGrpDlg* host = new CFacePtGrpDlg(&window);

    PanelHost()
    {
        window.resize(722, 540);
        host->setGeometry(344, 0, 378, 328);
        // The window is shown and exposed before any test runs because isVisible, which Visible
        // relies on, is true only when all of a widget's ancestors are shown.
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Pages are listed in tab order for the first five tabs; the sixth tab, Extra, has no page, so
    // indexes into this array match tab indexes 0 to 4.
    std::array<QWidget*, 5> Pages() const
    {
        return { host->m_points, host->m_faces, host->m_groups, host->m_materials, host->m_objects };
    }

    // The pages that are showing.
    std::vector<QWidget*> Visible() const
    {
        std::vector<QWidget*> shown;
        for (QWidget* page : Pages()) {
            if (page->isVisible())
                shown.push_back(page);
        }
        return shown;
    }

    // Clicks the centre of the tab's rectangle so that the switch goes through the tab bar's own
    // mouse handling, as a user's click would.
    void ClickTab(int index)
    {
        QTabBar* bar = host->m_tab->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

TEST_F(PanelHost, HasSixTabsAndShowsThePointsPageAtStart)
{
    ASSERT_NE(host->m_tab, nullptr);
    // The tab control is found by its control ID under the host, and its geometry is the
    // dialog-unit rectangle converted to pixels.
    EXPECT_EQ(host->m_tab, ui::FindControl(host, 1002));
    EXPECT_EQ(host->m_tab->geometry(), ui::DialogUnitsToPixels(7, 7, 242, 182));
    const char* captions[] = { "Points", "Faces", "Groups", "Materials", "Objects", "Extra" };
    ASSERT_EQ(host->m_tab->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(host->m_tab->tabText(i), QString::fromLatin1(captions[i]));
    EXPECT_EQ(host->m_tab->currentIndex(), 0);

    EXPECT_EQ(Visible(), std::vector<QWidget*>{ host->m_points });
    // Expected template IDs, in the same order as Pages().
    const int templates[] = { 131, 130, 132, 134, 149 };
    for (int i = 0; i < 5; ++i) {
        QWidget* page = Pages()[i];
        EXPECT_EQ(page->parentWidget(), host);
        EXPECT_EQ(ui::TemplateId(page), templates[i]);
    }
    // The points page starts at the same rectangle that every page gets when its tab is chosen, as
    // the next test checks.
    EXPECT_EQ(host->m_points->geometry(), QRect(20, 45, 345, 255));
    EXPECT_EQ(host->m_faces->m_faceCount, 0);
    // Pages lie over the tab control.
    EXPECT_GT(host->children().indexOf(host->m_points), host->children().indexOf(host->m_tab));
}

TEST_F(PanelHost, EachTabShowsItsPageAndExtraShowsNone)
{
    // Tab 0 comes last so the loop also checks switching back to the first page; after each click
    // exactly one page shows.
    for (int index : { 1, 2, 3, 4, 0 }) {
        ClickTab(index);
        ASSERT_EQ(Visible(), std::vector<QWidget*>{ Pages()[index] }) << index;
        EXPECT_EQ(Pages()[index]->geometry(), QRect(20, 45, 345, 255));
    }
    // Choosing Extra hides every page because no page belongs to that tab.
    ClickTab(5);
    EXPECT_TRUE(Visible().empty());
}

TEST_F(PanelHost, SwitchingBackKeepsTheRows)
{
    // Columns and rows are added here because the pages start without columns; switching away and
    // back must hide and reshow this same list rather than rebuild it.
    ui::ReportList* points = host->m_points->m_list;
    ui::InsertColumn(points, 0, QStringLiteral("V"), 30);
    for (int row = 0; row < 3; ++row)
        ui::InsertItem(points, row, QString::number(row));
    ClickTab(2);
    ClickTab(0);
    ASSERT_TRUE(points->isVisible());
    ASSERT_EQ(ui::ItemCount(points), 3);
    EXPECT_EQ(ui::ItemText(points, 2, 0), QStringLiteral("2"));
}

TEST_F(PanelHost, ReleasedTabWrapperNoLongerSwitches)
{
    QTabWidget* tabs = host->m_tab;
    host->ReleaseTabWrapper();
    host->ReleaseTabWrapper(); // harmless twice
    EXPECT_EQ(host->m_tab, nullptr);
    // The tab widget still exists and its index can still change, but once the wrapper is released
    // the host no longer reacts, so the points page stays the only one shown.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(Visible(), std::vector<QWidget*>{ host->m_points });
}

// Every page's controls: ID, class, text, and whether it starts enabled.
TEST_F(PanelHost, PagesCarryTheirControls)
{
    // One row per control; IDs such as 1003, 1028 and 1029 repeat across pages, so each lookup is
    // made under its own page.
    struct Control {
        int page; // index into Pages()
        int id;
        const char* type;
        const char* text;
        bool enabled;
    };
    const Control controls[] = {
        { 0, 1003, "ui::ReportList", "", true }, { 0, 1066, "QPushButton", "Delete", true },
        { 0, 1087, "QPushButton", "Set", true }, { 0, 1088, "QLineEdit", "", true },
        { 0, 1089, "QLineEdit", "", true }, { 0, 1090, "QLineEdit", "", true },
        { 0, 1063, "QPushButton", "Custom Group", false }, { 0, 1064, "QPushButton", "Add to Group", false },
        { 0, 1065, "QPushButton", "Set Group", false },
        { 1, 1003, "ui::ReportList", "", true },
        { 1, 1078, "QPushButton", "Set Material  Front Face", true },
        { 1, 1079, "QPushButton", "Set Material Back Face", true },
        { 2, 1003, "ui::ReportList", "", true }, { 2, 1030, "QPushButton", "Group 1", true },
        { 2, 1032, "QLineEdit", "", true }, { 2, 1031, "QPushButton", "Group 2", true },
        { 2, 1033, "QLineEdit", "", true }, { 2, 1026, "QPushButton", "Auto Face", true },
        { 2, 1024, "QPushButton", "Set As Face", true }, { 2, 1025, "QPushButton", "Choose Faces", false },
        { 2, 1027, "QPushButton", "Copy", true }, { 2, 1034, "QPushButton", "Move", true },
        { 2, 1085, "QCheckBox", "Last To First", true }, { 2, 1029, "QPushButton", "Delete", true },
        { 2, 1028, "QPushButton", "Undo", false },
        { 3, 1018, "ui::ReportList", "", true }, { 3, 1028, "QPushButton", "Front Face", true },
        { 3, 1029, "QPushButton", "Back Face", true }, { 3, 1070, "QPushButton", "Clear ^", true },
        { 3, 1042, "QLineEdit", "", true }, { 3, 1043, "QLineEdit", "", true },
        { 4, 1099, "ui::ReportList", "", true }, { 4, 1098, "QPushButton", "Add", true },
        { 4, 1097, "QPushButton", "Delete", true },
    };
    for (const Control& c : controls) {
        QWidget* page = Pages()[c.page];
        const QWidget* control = ui::FindControl(page, c.id);
        ASSERT_NE(control, nullptr) << c.page << "/" << c.id;
        EXPECT_STREQ(control->metaObject()->className(), c.type) << c.id;
        EXPECT_EQ(ui::ControlText(page, c.id), QString::fromLatin1(c.text)) << c.id;
        EXPECT_EQ(control->isEnabled(), c.enabled) << c.page << "/" << c.id;
        // A control's geometry is in its page's coordinates, so comparing it with the page's own
        // rect checks that every control fits inside its page.
        EXPECT_TRUE(page->rect().contains(control->geometry())) << c.page << "/" << c.id;
    }
    // The lists are the pages' list members, in report style, without columns until the main
    // window makes them.
    for (QWidget* page : Pages()) {
        // findChild returns the first ReportList under the page; every page has one, and none has
        // columns yet.
        auto* list = page->findChild<ui::ReportList*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(ui::ColumnCount(list), 0);
    }
    // The materials and objects pages keep their lists under IDs 1018 and 1099 rather than 1003,
    // and m_list points at those.
    EXPECT_EQ(host->m_materials->m_list, ui::FindControl(host->m_materials, 1018));
    EXPECT_EQ(host->m_objects->m_list, ui::FindControl(host->m_objects, 1099));
}

TEST_F(PanelHost, LastToFirstFollowsTheCheckBox)
{
    ClickTab(2);
    auto* box = ui::FindControlAs<QCheckBox>(host->m_groups, 1085);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(host->m_groups->m_lastToFirst, 0);
    // The click is placed 6 pixels in from the left at mid-height, inside the box; each click
    // flips m_lastToFirst between 0 and 1.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(host->m_groups->m_lastToFirst, 1);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(host->m_groups->m_lastToFirst, 0);
    // Neither group has been chosen, and both start at -1.
    EXPECT_EQ(host->m_groups->m_group1, -1);
    EXPECT_EQ(host->m_groups->m_group2, -1);
}

TEST_F(PanelHost, PagesOutsideAMainWindowHaveNone)
{
    // The host's parent here is a plain QWidget, not a main window, so a page has no editor to
    // return.
    EXPECT_EQ(host->m_points->Editor(), nullptr);
}

} // namespace
