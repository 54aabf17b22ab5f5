// Dialog-unit conversion, control lookup across nested templates, and template set-up.
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, ConvertWithTheDialogFontBaseUnits)
{
    struct Case {
        int units;
        int x;
        int y;
    };
    // x * 1.5 and y * 1.625, halves rounded up as the templates were laid out.
    const Case cases[] = { { 0, 0, 0 }, { 1, 2, 2 }, { 7, 11, 11 }, { 8, 12, 13 }, { 217, 326, 353 },
        { 332, 498, 540 }, { 481, 722, 782 } };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::DialogUnitsToPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(ui::DialogUnitsToPixelsY(c.units), c.y) << c.units;
    }
}

TEST(DialogUnits, RectanglesConvertCornerByCorner)
{
    // Neighbours keep their gap: the edge shared by two controls maps to one pixel column.
    const QRect left = ui::DialogUnitsToPixels(79, 217, 31, 8);
    const QRect right = ui::DialogUnitsToPixels(110, 217, 10, 8);
    EXPECT_EQ(left.x() + left.width(), right.x());
    EXPECT_EQ(left, QRect(119, 353, 46, 13));
}

// A window with a button 7, and a nested page (a template of its own) that reuses ID 7 and
// holds ID 8; a plain container holds ID 9.
struct NestedWindow {
    QWidget window;
    QWidget* page = new QWidget(&window);
    QWidget* box = new QWidget(&window);
    QPushButton* pageButton = new QPushButton(QStringLiteral("page"), page);
    QPushButton* pageOnly = new QPushButton(QStringLiteral("page only"), page);
    QLabel* boxed = new QLabel(QStringLiteral("boxed"), box);
    QPushButton* own = nullptr;

    NestedWindow()
    {
        window.setProperty(ui::kTemplateIdProperty, 102);
        page->setProperty(ui::kTemplateIdProperty, 131);
        ui::SetControlId(pageButton, 7);
        ui::SetControlId(pageOnly, 8);
        ui::SetControlId(boxed, 9);
        // Made after the page, so a depth-first search would meet the page's 7 first.
        own = new QPushButton(QStringLiteral("own"), &window);
        ui::SetControlId(own, 7);
    }
};

TEST(FindControl, PrefersTheWindowsOwnControlAndSkipsNestedTemplates)
{
    NestedWindow w;
    EXPECT_EQ(ui::FindControl(&w.window, 7), w.own);
    EXPECT_EQ(ui::FindControl(&w.window, 8), nullptr);
    EXPECT_EQ(ui::FindControl(&w.window, 9), w.boxed);
    EXPECT_EQ(ui::FindControl(w.page, 7), w.pageButton);
    EXPECT_EQ(ui::FindControl(w.page, 8), w.pageOnly);
    EXPECT_EQ(ui::TemplateId(w.page), 131);
    EXPECT_EQ(ui::TemplateId(w.box), -1);
    EXPECT_EQ(ui::ControlText(&w.window, 7), QStringLiteral("own"));
}

} // namespace
