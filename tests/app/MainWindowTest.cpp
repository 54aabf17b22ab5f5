// The main window: its start-up state, template 102's layout, the first-time set-up on the first
// paint, the roads that end the run, the system menu's About box and Escape.
#include "WindowDriver.h"

#include "app/AboutDlg.h"
#include "model/ClipTexture.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/ObjectCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/SystemMenu.h"
#include "support/TestLoops.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

using testing_app::RunWithScene;
using testing_app::When;
using testing_app::WhenModalOpens;

namespace {

TEST(MainWindowStart, StatusAreaShowsItsStartTexts)
{
    // Checks a freshly built window before any paint or event loop: the template's texts, which
    // controls are enabled, the title, the model's defaults and the readout widgets the window
    // keeps.
    CVelmoraDlg window{ TestLoops() };
    struct Text {
        int id;
        const char* text;
    };
    // Each control id paired with the exact text it must hold; the nineteen readouts 1001 to 1019
    // all start as "0.000000".
    const Text texts[] = {
        { 1001, "0.000000" }, { 1002, "0.000000" }, { 1003, "0.000000" }, { 1004, "0.000000" },
        { 1005, "0.000000" }, { 1006, "0.000000" }, { 1007, "0.000000" }, { 1008, "0.000000" },
        { 1009, "0.000000" }, { 1010, "0.000000" }, { 1011, "0.000000" }, { 1012, "0.000000" },
        { 1013, "0.000000" }, { 1014, "0.000000" }, { 1015, "0.000000" }, { 1016, "0.000000" },
        { 1017, "0.000000" }, { 1018, "0.000000" }, { 1019, "0.000000" },
        { 1058, "Mode - Draw" }, { 1062, "Point:" }, { 1067, "Spacing: 0.300000" },
        // Rewritten by the first-time set-up; until then the template's own texts.
        { 1068, "Camera:      Speed: 0.100000" }, { 1069, "Camera       Rotation:" },
        { 1059, "Draw" }, { 1060, "Select" }, { 1061, "Set Sel Group" }, { 1065, "Set Group" },
        { 1096, "Sym X" }, { 1097, "Sym Y" }, { 1, "OK" }, { 2, "Cancel" },
    };
    // The id is streamed into each failure so that a mismatch names its control.
    for (const Text& t : texts)
        EXPECT_EQ(ui::ControlText(&window, t.id), QString::fromLatin1(t.text)) << t.id;

    for (const int id : { 1059, 1060, 1065, 1096, 1097, 1, 2 })
        EXPECT_TRUE(ui::FindControl(&window, id)->isEnabled()) << id;
    // Set Sel Group (1061) is the only control checked here that starts disabled.
    EXPECT_FALSE(ui::FindControl(&window, 1061)->isEnabled());
    // OK (id 1) is the default button; EscapeAndEnterDoNotEndTheRun checks that Return still
    // leaves the window open.
    EXPECT_TRUE(ui::FindControlAs<QPushButton>(&window, 1)->isDefault());

    // The "[*]" placeholder is where Qt shows the modified mark, so while isWindowModified() is
    // false the shown title has no mark.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Untitled[*] - Velmora"));
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_FALSE(window.windowIcon().isNull());
    const ModelStore& model = window.m_model;
    EXPECT_EQ(model.editMode, kEditDraw);
    EXPECT_EQ(model.pointCount(), 0u);
    EXPECT_EQ(model.pendingCount(), 0u);
    EXPECT_EQ(model.groupCount, 0u);
    EXPECT_FLOAT_EQ(model.pointSpacing, 0.3f);
    EXPECT_EQ(model.spacingSliderPos, 150);
    EXPECT_EQ(model.frontMaterialIndex, -1);
    EXPECT_EQ(model.backMaterialIndex, -1);
    EXPECT_TRUE(model.materials.empty());
    EXPECT_EQ(model.pointStore.count, 0u);
    // The first-time set-up has not run, so neither the 3D view nor the panel host exists yet.
    EXPECT_FALSE(window.m_firstPaint);
    EXPECT_EQ(window.m_view, nullptr);
    EXPECT_EQ(window.m_panels, nullptr);
    // The readouts are not in id order: Y is 1003 and Z is 1002, which matches their left-to-right
    // places at x 80, 138 and 200 in the layout test below.
    EXPECT_EQ(window.m_mouseX, ui::FindControl(&window, 1001));
    EXPECT_EQ(window.m_mouseY, ui::FindControl(&window, 1003));
    EXPECT_EQ(window.m_mouseZ, ui::FindControl(&window, 1002));
    EXPECT_EQ(window.m_pointSwatch, ui::FindControl(&window, 1000));
    // The point-colour object is made on the point swatch and published.
    ASSERT_NE(window.m_pointColour, nullptr);
    // The point-colour object reachable through PointColourObject() is the very one the window
    // owns.
    EXPECT_EQ(PointColourObject(), window.m_pointColour.get());
    EXPECT_EQ(window.m_pointColour->swatch(), window.m_pointSwatch);
    // The three 32 by 32 swatches all have the sunken look; their places are checked in the layout
    // test.
    for (const int id : { 1000, 1020, 1021 }) {
        const auto* swatch = ui::FindControlAs<QFrame>(&window, id);
        ASSERT_NE(swatch, nullptr) << id;
        EXPECT_EQ(swatch->frameShadow(), QFrame::Sunken) << id;
    }
}

TEST(MainWindowStart, TemplateKeepsItsLayoutInDialogUnits)
{
    // Checks the fixed window size and every listed control's rectangle, given in dialog units and
    // converted with ui::DialogUnitsToPixels.
    CVelmoraDlg window{ TestLoops() };
    // The two axes scale differently: 722 / 481 is about 1.50 pixels per unit across and 540 / 332
    // about 1.63 down.
    EXPECT_EQ(window.size(), QSize(722, 540)); // 481 x 332 dialog units
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    struct Place {
        int id;
        int x, y, w, h; // dialog units
    };
    const Place places[] = {
        // Coordinate readouts are 46 units wide, up to the next label, so that "-9999.999999"
        // fits; the angle (1018) keeps 39.
        { 1001, 80, 217, 46, 8 }, { 1003, 138, 217, 46, 8 }, { 1002, 200, 217, 46, 8 },
        { 1018, 80, 246, 39, 8 }, { 1017, 200, 274, 46, 8 },
        { 1000, 12, 293, 32, 32 }, { 1020, 59, 293, 32, 32 }, { 1021, 103, 293, 32, 32 },
        { 1058, 155, 285, 50, 8 }, { 1059, 150, 294, 50, 14 }, { 1060, 150, 311, 50, 14 },
        { 1061, 208, 311, 50, 14 }, { 1065, 270, 279, 50, 14 }, { 1096, 208, 294, 24, 14 },
        { 1097, 236, 294, 24, 14 }, { 1062, 272, 315, 38, 8 }, { 1067, 310, 315, 100, 8 },
        { 1068, 272, 305, 148, 8 }, { 1069, 272, 295, 148, 8 },
        { 1, 424, 284, 50, 14 }, { 2, 424, 311, 50, 14 },
    };
    for (const Place& p : places) {
        const QWidget* control = ui::FindControl(&window, p.id);
        // Stopping at a missing control keeps the next line from dereferencing null.
        ASSERT_NE(control, nullptr) << p.id;
        EXPECT_EQ(control->geometry(), ui::DialogUnitsToPixels(p.x, p.y, p.w, p.h)) << p.id;
    }
    // A worked number for the vertical scale: 217 × 540 / 332 ≈ 352.95, which rounds to 353
    // pixels.
    EXPECT_EQ(ui::FindControl(&window, 1001)->y(), 353); // the status area starts at 217 units
    // The 3D view has the top-left 350 x 350 pixels to itself.
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            EXPECT_FALSE(child->geometry().intersects(QRect(0, 0, 350, 350))) << child->objectName().toStdString();
        }
    }
}

// One expected list column: its heading text and the width ui::ColumnWidth must report.
struct Column {
    const char* heading;
    int width;
};

// Checks a list's columns in order: the count first, then each heading, width and alignment.
// Asserting the count keeps the loop from indexing past the real columns.
void ExpectColumns(const QTreeWidget* list, const std::vector<Column>& columns)
{
    ASSERT_EQ(ui::ColumnCount(list), int(columns.size()));
    for (int i = 0; i < int(columns.size()); ++i) {
        EXPECT_EQ(ui::ColumnHeading(list, i), QString::fromLatin1(columns[i].heading)) << i;
        EXPECT_EQ(ui::ColumnWidth(list, i), columns[i].width) << columns[i].heading;
        // Only the horizontal bits of the heading alignment are compared, so any vertical flag
        // does not matter.
        EXPECT_EQ(list->headerItem()->textAlignment(i) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
}

TEST(MainWindowFirstPaint, SetsUpViewPanelAndColumnsOnce)
{
    // Runs the window until its first paint and checks what the one-time set-up built: the view's
    // starting values, the panel host and every list's columns. It then checks that later paints
    // change none of it.
    CVelmoraDlg window{ TestLoops() };
    CSceneView* firstView = nullptr;
    // RunWithScene returns the modal result; the lambda must end the run itself, here with
    // accept(), which gives the 1 checked at the end.
    const int result = RunWithScene(window, [&] {
        ASSERT_TRUE(window.m_firstPaint);
        firstView = window.m_view.get();
        // The set-up rewrites both camera labels, replacing the template texts checked in the
        // start test; 1069's "Camera" also gains a colon.
        EXPECT_EQ(ui::ControlText(&window, 1068), QStringLiteral("Camera:       Speed:   0.100000"));
        EXPECT_EQ(ui::ControlText(&window, 1069), QStringLiteral("Camera:       Rotation: 1.000000"));
        EXPECT_FLOAT_EQ(window.m_view->GridDistance(), 81.0f);
        EXPECT_FLOAT_EQ(window.m_view->CameraSpeed(), 0.1f);
        EXPECT_FLOAT_EQ(window.m_view->RotationStep(), 0.017453292f);
        EXPECT_FLOAT_EQ(window.m_view->ViewSpacing(), 0.3f);
        EXPECT_FLOAT_EQ(window.m_view->PresetView(), 1.0f);
        EXPECT_TRUE(window.m_view->PanelPlaced());

        CFacePtGrpDlg* panels = window.m_panels;
        ASSERT_NE(panels, nullptr);
        EXPECT_EQ(panels->parentWidget(), &window);
        EXPECT_TRUE(panels->isVisible());
        // The host spans from x 344 to the window's right edge and is 328 pixels high; for the
        // 722-pixel window that is 378 pixels wide.
        EXPECT_EQ(panels->geometry(), QRect(344, 0, window.width() - 344, 328));
        // The point and object panels hold the window's own editor object, not one of their own.
        EXPECT_EQ(panels->m_points->Editor(), &window.Editor());
        EXPECT_EQ(panels->m_objects->Editor(), &window.Editor());

        ExpectColumns(panels->m_points->m_list, { { "V", 30 }, { "X", 100 }, { "Y", 100 }, { "Z", 100 } });
        ExpectColumns(panels->m_faces->m_list, { { "F", 30 }, { "Mat", 40 }, { "Count", 40 }, { "List", 1050 } });
        ExpectColumns(panels->m_groups->m_list, { { "G", 30 }, { "Count", 40 }, { "List", 1050 } });
        ExpectColumns(panels->m_materials->m_list,
            { { "M", 30 }, { "Name", 50 }, { "Red", 50 }, { "Green", 50 }, { "Blue", 50 }, { "Alpha", 50 },
                { "Power", 60 }, { "E Red", 60 }, { "E Green", 60 }, { "E Blue", 60 }, { "S Red", 60 },
                { "S Green", 60 }, { "S Blue", 60 }, { "A Red", 60 }, { "A Green", 60 }, { "A Blue", 60 },
                { "Texture File Name", 1050 } });
        ExpectColumns(panels->m_objects->m_list, { { "Obj", 30 }, { "Name", 120 }, { "Extra", 1050 } });

        // Later paints never repeat the set-up.
        window.repaint();
        window.update();
        QTest::qWait(50);
        EXPECT_EQ(window.m_view.get(), firstView);
        // Still exactly one panel host among all descendants, so no later paint built a second
        // one.
        EXPECT_EQ(window.findChildren<CFacePtGrpDlg*>().size(), 1);
        EXPECT_EQ(ui::ColumnCount(panels->m_points->m_list), 4);
        window.accept();
    });
    EXPECT_EQ(result, 1);
    // A non-null firstView also shows that the lambda ran.
    EXPECT_NE(firstView, nullptr);
}

TEST(MainWindowFirstPaint, MinimisedWindowWaitsForItsFirstNormalPaint)
{
    // A window shown minimised must not run the first-time set-up; it runs once the window is
    // shown normally.
    CVelmoraDlg window{ TestLoops() };
    window.showMinimized();
    // The wait lets the window system apply the minimised state before it is asserted.
    QTest::qWait(50);
    ASSERT_TRUE(window.isMinimized());
    // A paint while minimised only draws the icon.
    window.repaint();
    EXPECT_FALSE(window.m_firstPaint);
    EXPECT_EQ(window.m_view, nullptr);
    EXPECT_EQ(window.m_panels, nullptr);

    window.showNormal();
    bool timedOut = false;
    // timedOut is false only if the run ended through the lambda's accept() and not by timing out.
    const int result = RunWithScene(window, [&] { window.accept(); }, &timedOut);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(window.m_firstPaint);
    EXPECT_NE(window.m_panels, nullptr);
}

// How the run ends: the modal result and how often the destroy step ran in all.
TEST(MainWindowEnd, EachRoadEndsTheRunWithItsResult)
{
    // One way of ending the run: a label for failure messages, the action, the modal result it
    // must give, and the destroy-step count expected afterwards.
    struct Road {
        const char* name;
        std::function<void(CVelmoraDlg&)> end;
        int result;
        int destroySteps;
    };
    // OK gives 1 and each closing road gives 2, and these four run the destroy step twice; the
    // quit message alone ends the loop with -1 and never runs it.
    const Road roads[] = {
        { "OK", [](CVelmoraDlg& w) { QTest::mouseClick(ui::FindControl(&w, 1), Qt::LeftButton); }, 1, 2 },
        { "Cancel", [](CVelmoraDlg& w) { QTest::mouseClick(ui::FindControl(&w, 2), Qt::LeftButton); }, 2, 2 },
        { "close box", [](CVelmoraDlg& w) { w.close(); }, 2, 2 },
        { "system menu Close", [](CVelmoraDlg& w) { w.OnSysCommand(ui::SC_CLOSE); }, 2, 2 },
        // The keyboard's exit command posts a quit message after its confirmation.
        { "quit message", [](CVelmoraDlg&) { TestLoops().PostQuitMessage(0); }, -1, 0 },
    };
    for (const Road& road : roads) {
        // Each road gets a fresh window, so destroy-step counts cannot carry from one road into
        // the next.
        CVelmoraDlg window{ TestLoops() };
        bool timedOut = false;
        const int result = RunWithScene(window, [&] { road.end(window); }, &timedOut);
        EXPECT_FALSE(timedOut) << road.name;
        EXPECT_EQ(result, road.result) << road.name;
        EXPECT_EQ(window.DestroyStepRuns(), road.destroySteps) << road.name;
        EXPECT_FALSE(window.isVisible()) << road.name;
        // The panel host gave up its tab wrapper on the way out.
        if (road.destroySteps > 0) {
            EXPECT_EQ(window.m_panels->m_tab, nullptr) << road.name;
        }
    }
}

TEST(MainWindowEnd, EscapeAndEnterDoNotEndTheRun)
{
    // Escape and Return are both sent during the run. The window must stay shown with no destroy
    // step run, and reject() then ends the run with 2.
    CVelmoraDlg window{ TestLoops() };
    bool stillOpen = false;
    const int result = RunWithScene(window, [&] {
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Return);
        // The short wait lets any close queued by those keys happen before the state is read.
        QTest::qWait(20);
        stillOpen = window.isVisible() && window.DestroyStepRuns() == 0;
        window.reject();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 2);
}

TEST(MainWindowSystemMenu, AltSpaceThenAboutOpensTheAboutBox)
{
    // Opens the system menu with Alt+Space and picks its last entry. The About box must then come
    // up as a modal, get answered, and leave the main window running.
    CVelmoraDlg window{ TestLoops() };
    QString aboutTitle;
    QString okText;
    bool aboutWasAboutDlg = false;
    bool menuHadAbout = false;
    int destroyStepsWhileAbout = -1;
    // Both watchers are registered before the key press, so they are waiting when the menu and the
    // modal appear.
    const int result = RunWithScene(window, [&] {
        // The About box: answer it as soon as it is up.
        WhenModalOpens(&window, [&](QWidget* modal) {
            // Everything is read from the box before OK is clicked, since the box is gone after
            // the click.
            aboutWasAboutDlg = dynamic_cast<CAboutDlg*>(modal) != nullptr;
            aboutTitle = modal->windowTitle();
            okText = ui::ControlText(modal, 1);
            destroyStepsWhileAbout = window.DestroyStepRuns();
            QTest::mouseClick(ui::FindControl(modal, 1), Qt::LeftButton);
        });
        // The system menu: choose its last entry, the About command.
        When(&window, [] { return QApplication::activePopupWidget() != nullptr; },
            [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                QAction* about = menu->actions().back();
                // The entry must carry both this text and the data value 16. Making it the active
                // action and pressing Return chooses it from the keyboard.
                menuHadAbout = about->text() == QStringLiteral("&About Velmora...") && about->data().toInt() == 16;
                menu->setActiveAction(about);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            [] {});
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
        window.accept();
    });
    EXPECT_TRUE(menuHadAbout);
    EXPECT_TRUE(aboutWasAboutDlg);
    EXPECT_EQ(aboutTitle, QStringLiteral("About Velmora"));
    EXPECT_EQ(okText, QStringLiteral("OK"));
    EXPECT_EQ(destroyStepsWhileAbout, 0); // closing the About box leaves the main window alone
    EXPECT_EQ(result, 1);
}

} // namespace
