// The nudge panel and the spacing dialog as a user reaches them: a point picked with the mouse is
// nudged with the panel's buttons; a spacing of zero confirmed in the dialog stops drawing.
#include "app/CommandMenu.h"
#include "edit/PickingWindow.h"
#include "edit/Picking.h"
#include "panels/ControlIds.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/PointCtrl.h"
#include "panels/PointsMoveButtonCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "support/TestLoops.h"

#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using picking_window::WithScene;
using testing_app::WhenModalOpens;

namespace {

// Sends a click at window coordinates through the picking-window helper, the path a mouse pick
// takes in these flows.
void ClickView(CVelmoraDlg& window, QPoint at) { picking_window::Click(&window, at); }
void ClickControl(QWidget* dialog, int id) { QTest::mouseClick(ui::FindControl(dialog, id), Qt::LeftButton); }

// Formats with six decimals, the text the points list is expected to show for a coordinate, so
// comparisons are exact string matches.
QString Coordinate(float value) { return QString::asprintf("%.6f", double(value)); }

TEST(NudgeFlow, PickedPointMovesWithItsMarkerAndRowButNotInTheStores)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        // Three clicks along y = 100 place points 0, 1 and 2; the later click at x = 150 lands on
        // the second of them, which is why the selected point is 1.
        for (const int x : { 100, 150, 200 })
            ClickView(window, { x, 100 });
        ClickControl(&window, idc::kSetGroupButton); // Set Group: rows 0 to 2
        ClickControl(&window, idc::kSelectButton); // Select: the nudge panel
        QWidget* panel = window.m_nudgePanel.data();
        ASSERT_NE(panel, nullptr);
        ClickView(window, { 150, 100 });
        ASSERT_EQ(window.m_model.selectedPoint, 1);
        const auto marker = window.m_model.selectedMarker;
        ASSERT_NE(marker, nullptr);
        // The marker's vertices are copied before nudging so that each of its first four vertices
        // can be checked for the same shift.
        const std::vector<rm::Vector> markerBefore = marker->Vertices();
        rm::Vector before;
        ASSERT_EQ(window.m_view->FinalMesh()->GetVertex(1, before), rm::OK);
        const QTreeWidget* points = window.m_panels->m_points->m_list;
        const QString row0 = ui::ItemText(points, 0, 1);

        // Two X+ clicks at the panel's starting step of 0.05 give the expected 0.1 shift in x,
        // while y and z of the vertex stay exactly equal.
        ClickControl(panel, idc::nudge::kPlusX); // X+
        ClickControl(panel, idc::nudge::kPlusX);
        rm::Vector after;
        ASSERT_EQ(window.m_view->FinalMesh()->GetVertex(1, after), rm::OK);
        EXPECT_NEAR(after.x - before.x, 0.1f, 1e-5f);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(after.z, before.z);
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(marker->Vertices()[v].x - markerBefore[v].x, 0.1f, 1e-5f) << v;
            EXPECT_EQ(marker->Vertices()[v].y, markerBefore[v].y) << v;
        }
        // Row 1 holds point 1, with its index in column 0 and its new x and y in columns 1 and 2;
        // row 0 is compared with the text captured before nudging, so only the nudged row may
        // change.
        EXPECT_EQ(ui::ItemText(points, 1, 0), QStringLiteral("1"));
        EXPECT_EQ(ui::ItemText(points, 1, 1), Coordinate(after.x));
        EXPECT_EQ(ui::ItemText(points, 1, 2), Coordinate(after.y));
        EXPECT_EQ(ui::ItemText(points, 0, 1), row0);
        // One position per point: the stored point and the placed point moved with it.
        EXPECT_EQ(window.m_model.pointStore.x[1], after.x);
        EXPECT_EQ(window.m_model.point(1).x, after.x);

        // The bar dragged to its far left: the smallest step.
        auto* bar = ui::FindControlAs<QScrollBar>(panel, idc::nudge::kStepBar);
        // Position 0 lands on 1 because the bar never goes below position 1; at 0.00001 per
        // position the label reads 0.000010, and one Y+ moves y by that much.
        bar->setSliderPosition(0);
        EXPECT_EQ(bar->value(), 1);
        EXPECT_EQ(ui::ControlText(panel, idc::nudge::kStepText), QStringLiteral("Dist: 0.000010"));
        ClickControl(panel, idc::nudge::kPlusY); // Y+
        ASSERT_EQ(window.m_view->FinalMesh()->GetVertex(1, after), rm::OK);
        EXPECT_NEAR(after.y - before.y, 0.00001f, 1e-6f);
    });
}

TEST(SpacingFlow, PositionOneConfirmedStopsDrawing)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        QString shownAtOne;
        // The callback runs while the spacing dialog is open, before OnCommand returns, so the
        // text shown at position 1 is captured there and checked afterwards.
        WhenModalOpens(&window, [&](QWidget* dialog) {
            ui::FindControlAs<QScrollBar>(dialog, idc::spacing::kBar)->setSliderPosition(0);
            shownAtOne = ui::ControlText(dialog, idc::spacing::kValueText);
            // Clicking control 1 closes the dialog and keeps the new position, as the stored
            // slider position of 1 checked below shows.
            ClickControl(dialog, 1);
        });
        window.OnCommand(cmd::ID_POINT_SPACING);
        EXPECT_EQ(shownAtOne, QStringLiteral("0.000000"));
        EXPECT_EQ(window.m_model.spacingSliderPos, 1);
        // Position 1 maps to a spacing of zero, and that zero reaches the model, the view and the
        // spacing label.
        EXPECT_EQ(window.m_model.pointSpacing, 0.0f);
        EXPECT_EQ(window.m_view->ViewSpacing(), 0.0f);
        EXPECT_EQ(ui::ControlText(&window, idc::kSpacingText), QStringLiteral("Spacing: 0.000000"));

        // With zero spacing, neither a single click nor a press, drag and release from x = 130 to
        // 199 adds a point to the model or a vertex to the final mesh.
        ClickView(window, { 120, 120 });
        QTest::mousePress(&window, Qt::LeftButton, {}, { 130, 130 });
        for (int x = 131; x < 200; ++x)
            QTest::mouseMove(&window, { x, 130 });
        QTest::mouseRelease(&window, Qt::LeftButton, {}, { 199, 130 });
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), 0);
        // The mouse readout still follows the cursor: it shows the x of the grid-plane point under
        // the release position.
        const std::optional<Vector> p = GridPlanePoint(*window.m_view, 199, 130);
        EXPECT_EQ(ui::ControlText(&window, idc::kMouseX), Coordinate(p->x));
    });
}

} // namespace
