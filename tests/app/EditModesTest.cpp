// The status area's buttons: Draw, Select, Set Sel Group and Set Group.
#include "WindowDriver.h"

#include "edit/Picking.h"
#include "model/ClipTexture.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "panels/PointCtrl.h"
#include "panels/PointsMoveButtonCtrl.h"
#include "app/CommandMenu.h"
#include "view/SceneView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"

#include <QCheckBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using testing_app::RunWithScene;
using testing_app::WithWindow;
using testing_app::WhenModalOpens;

namespace {

// Clicks the control with numeric ID `id` in the window.
void Click(CVelmoraDlg& window, int id)
{
    QTest::mouseClick(ui::FindControl(&window, id), Qt::LeftButton);
}

// Places points as drawing does, without the mouse: placement buffer and pending group.
void Place(CVelmoraDlg& window, int n)
{
    // Coordinates follow the running point count, so point k is (k, 2k, -k). The view position
    // uses `i` within this call. For example, Place(window, 5) gives point 3 = (3, 6, -3), and its
    // last member's mouse is (14, 24).
    for (int i = 0; i < n; ++i) {
        const float base = float(window.m_model.pointCount());
        ASSERT_TRUE(window.m_model.recordPlacedPoint(Vector{ base, base * 2, -base },
            Point2{ 10 + i, 20 + i }));
    }
}

// Returns the text of one column, row by row, for whole-column comparisons.
std::vector<QString> Column(const ui::ReportList* list, int column)
{
    std::vector<QString> texts;
    for (int row = 0; row < ui::ItemCount(list); ++row)
        texts.push_back(ui::ItemText(list, row, column));
    return texts;
}


TEST(SetGroup, CommitsThePlacedPointsAndListsThemAndTheGroup)
{
    // Control 1065 (Set Group) commits the placed points into the store and the points list. It
    // makes group 0 of all of them and empties the pending group.
    WithWindow([](CVelmoraDlg& window) {
        const ModelStore& model = window.m_model;
        ui::ReportList* points = window.m_panels->m_points->m_list;
        ui::ReportList* groups = window.m_panels->m_groups->m_list;
        Place(window, 5);
        Click(window, 1065);
        EXPECT_EQ(model.pointCount(), 5u);
        EXPECT_EQ(model.pointStore.count, 5);
        EXPECT_EQ(model.groupCount, 1u);
        EXPECT_EQ(model.pendingCount(), 0u);
        EXPECT_EQ(Column(points, 0), (std::vector<QString>{ "0", "1", "2", "3", "4" }));
        // Point 3 is (3, 6, -3) from Place, printed with six decimals.
        EXPECT_EQ(ui::ItemText(points, 3, 1), QStringLiteral("3.000000"));
        EXPECT_EQ(ui::ItemText(points, 3, 2), QStringLiteral("6.000000"));
        EXPECT_EQ(ui::ItemText(points, 3, 3), QStringLiteral("-3.000000"));
        EXPECT_EQ(ui::ItemText(groups, 0, 0), QStringLiteral("0"));
        EXPECT_EQ(ui::ItemText(groups, 0, 1), QStringLiteral("5"));
        // The members text lists each index followed by ", ", including the last.
        EXPECT_EQ(ui::ItemText(groups, 0, 2), QStringLiteral("0, 1, 2, 3, 4, "));

        // The group's lists carry a reserved 0 at the end; the camera record is the camera's.
        const CQTZGROUPSTORE& store = model.groupStore;
        ASSERT_EQ(store.nPointLists(), 1u);
        ASSERT_EQ(store.nMouseLists(), 1u);
        ASSERT_EQ(store.nCameras(), 1u);
        const auto& list = store.pointList(0);
        // Five members plus the trailing reserved 0 make six entries.
        ASSERT_EQ(list.count(), 6u);
        for (std::uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(list[i], i);
        EXPECT_EQ(list[5], 0u);
        // Member 4 was placed with i = 4, so its mouse record is (10 + 4, 20 + 4).
        EXPECT_EQ(store.mouseList(0)[4].x, 14);
        EXPECT_EQ(store.mouseList(0)[4].y, 24);
        // The group's camera record copies the view's last camera field by field. Its grid x
        // position is 0.
        EXPECT_FLOAT_EQ(store.camera(0).m_CamPosZ, window.m_view->LastCamera().position.z);
        EXPECT_FLOAT_EQ(store.camera(0).m_CamOrDirZ, window.m_view->LastCamera().direction.z);
        EXPECT_FLOAT_EQ(store.camera(0).m_CamOrUpY, window.m_view->LastCamera().up.y);
        EXPECT_FLOAT_EQ(store.camera(0).m_CamRotY, window.m_view->LastCamera().rotationAxis.y);
        EXPECT_FLOAT_EQ(store.camera(0).m_CamTheta, window.m_view->LastCamera().rotationAngle);
        EXPECT_FLOAT_EQ(store.camera(0).m_GridPosX, 0.0f);

        // Three more: rows 5 to 7, group 1 of three members.
        Place(window, 3);
        Click(window, 1065);
        EXPECT_EQ(Column(points, 0), (std::vector<QString>{ "0", "1", "2", "3", "4", "5", "6", "7" }));
        EXPECT_EQ(Column(groups, 0), (std::vector<QString>{ "0", "1" }));
        EXPECT_EQ(ui::ItemText(groups, 1, 1), QStringLiteral("3"));
        EXPECT_EQ(ui::ItemText(groups, 1, 2), QStringLiteral("5, 6, 7, "));
        EXPECT_EQ(model.pointStore.count, 8);
        EXPECT_FLOAT_EQ(model.pointStore.x[7], 7.0f);
    });
}

TEST(SetGroup, ShowsOneMoreMemberWhileLastToFirstIsTicked)
{
    WithWindow([](CVelmoraDlg& window) {
        // Ticks checkbox 1085 in the groups panel before committing three points.
        auto* box = ui::FindControlAs<QCheckBox>(window.m_panels->m_groups, 1085);
        box->setChecked(true);
        Place(window, 3);
        Click(window, 1065);
        const ui::ReportList* groups = window.m_panels->m_groups->m_list;
        // The count column and the stored list both hold 4, one more than the three members that
        // the text names.
        EXPECT_EQ(ui::ItemText(groups, 0, 1), QStringLiteral("4"));
        EXPECT_EQ(ui::ItemText(groups, 0, 2), QStringLiteral("0, 1, 2, "));
        EXPECT_EQ(window.m_model.groupStore.pointList(0).count(), 4u);
    });
}

// The store grows with the points placed (by half again, at least a batch of 1024), never by
// the whole count at each commit (60 commits of one point would then make 1830 slots).
TEST(SetGroup, GrowsThePointStoreInProportionToThePoints)
{
    WithWindow([](CVelmoraDlg& window) {
        for (int commit = 0; commit < 60; ++commit) {
            Place(window, 1);
            Click(window, 1065);
        }
        EXPECT_EQ(window.m_model.pointStore.count, 60);
        // Capacity must lie between 60 and 1024, so a single batch holds all 60 one-point commits.
        EXPECT_GE(window.m_model.pointStore.capacity(), 60u);
        EXPECT_LE(window.m_model.pointStore.capacity(), 1024u);
        EXPECT_EQ(window.m_model.groupCount, 60u);
    });
}

TEST(EditModes, SelectAndDrawSwitchModeLabelAndSetSelGroup)
{
    // Control 1060 (Select) switches to select mode, relabels 1058, enables 1061 (Set Sel Group)
    // and empties the pending group.
    WithWindow([](CVelmoraDlg& window) {
        Place(window, 2);
        Click(window, 1060);
        EXPECT_EQ(window.m_model.editMode, kEditSelect);
        EXPECT_EQ(ui::ControlText(&window, 1058), QStringLiteral("Mode - Sel"));
        EXPECT_TRUE(ui::FindControl(&window, 1061)->isEnabled());
        EXPECT_EQ(window.m_model.pendingCount(), 0u); // Select empties the pending group

        // Set Group does nothing in select mode; Set Sel Group nothing without members.
        window.m_model.appendPending(1, Point2{ 5, 6 });
        // In select mode, Set Group commits nothing, even with a pending member.
        Click(window, 1065);
        EXPECT_EQ(window.m_model.groupCount, 0u);
        EXPECT_EQ(window.m_model.pointStore.count, 0);
        window.Editor().SetEditMode(kEditSelect); // empties the pending group
        Click(window, 1061);
        EXPECT_EQ(window.m_model.groupCount, 0u);

        // Picked points 1 and 0 make a group without being committed.
        window.m_model.appendPending(1, Point2{ 5, 6 });
        window.m_model.appendPending(0, Point2{ 7, 8 });
        // Picked members make a group in pick order ("1, 0, ") without committing any point, so
        // the points list stays empty.
        Click(window, 1061);
        EXPECT_EQ(window.m_model.groupCount, 1u);
        EXPECT_EQ(window.m_model.pendingCount(), 0u);
        EXPECT_EQ(window.m_model.pointStore.count, 0);
        const ui::ReportList* groups = window.m_panels->m_groups->m_list;
        EXPECT_EQ(ui::ItemText(groups, 0, 1), QStringLiteral("2"));
        EXPECT_EQ(ui::ItemText(groups, 0, 2), QStringLiteral("1, 0, "));
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_points->m_list), 0);

        // Control 1059 (Draw) restores the draw label, blanks the point readout 1062 and disables
        // Set Sel Group again.
        Click(window, 1059);
        EXPECT_EQ(window.m_model.editMode, kEditDraw);
        EXPECT_EQ(ui::ControlText(&window, 1058), QStringLiteral("Mode - Draw"));
        EXPECT_EQ(ui::ControlText(&window, 1062), QStringLiteral("Point:  "));
        EXPECT_FALSE(ui::FindControl(&window, 1061)->isEnabled());
    });
}

TEST(EditModes, GroupButtonsNeedPlacedPoints)
{
    WithWindow([](CVelmoraDlg& window) {
        // Neither button makes a group when no point is placed, even with a pending member that
        // refers to index 0.
        Click(window, 1065); // nothing placed
        window.m_model.appendPending(0, Point2{ 1, 1 }); // a member, but no point placed
        Click(window, 1065);
        Click(window, 1061);
        EXPECT_EQ(window.m_model.groupCount, 0u);
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_groups->m_list), 0);
    });
}

TEST(EditModes, SelectOpensANudgePanelEachTimeAndDrawClosesTheNewest)
{
    WithWindow([](CVelmoraDlg& window) {
        // Each Select creates a new nudge panel as a child of the window, and m_nudgePanel tracks
        // only the newest. The QRect corners are inclusive, so the panel is 340 by 120.
        Click(window, 1060);
        auto* first = dynamic_cast<CPointsMoveButtonCtrl*>(window.m_nudgePanel.data());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->parentWidget(), &window);
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->geometry(), QRect(QPoint(360, 330), QPoint(699, 449)));
        Click(window, 1060);
        // A QPointer is used so that the closed panel reads as null once it is deleted.
        QPointer<QWidget> second = window.m_nudgePanel;
        EXPECT_NE(second.data(), first);
        Click(window, 1059);
        EXPECT_TRUE(second.isNull());
        // Draw closes only the tracked newest panel, so the first panel stays open.
        EXPECT_EQ(window.findChildren<CPointsMoveButtonCtrl*>().size(), 1); // the first stays open
        Click(window, 1059); // no panel to close: only the mode
        EXPECT_EQ(window.m_model.editMode, kEditDraw);
    });
}

TEST(EditModes, NudgingAPointRewritesItsRow)
{
    WithWindow([](CVelmoraDlg& window) {
        // Points 0 and 1 are (0, 0, 0) and (1, 2, -1). The final mesh gets matching vertices so
        // that the nudge can move vertex 1.
        Place(window, 2);
        window.m_view->FinalMesh()->AddVertex(0, 0, 0);
        window.m_view->FinalMesh()->AddVertex(1, 2, -1);
        Click(window, 1065); // rows 0 and 1
        auto marker = rm::MeshBuilder::Create();
        for (int v = 0; v < 4; ++v)
            marker->AddVertex(1, 2, -1);
        // A four-vertex marker at point 1's position, marked as point 1, stands in as the
        // selection that the nudge acts on.
        MarkAsPoint(*marker, 1);
        window.m_model.selectedMarker = marker;
        Click(window, 1060);
        auto* panel = window.m_nudgePanel.data();
        // Z+ moves point 1 from z = -1 to -0.95, a step of 0.05, and rewrites only its row.
        QTest::mouseClick(ui::FindControl(panel, 1051), Qt::LeftButton); // Z+
        const ui::ReportList* points = window.m_panels->m_points->m_list;
        EXPECT_EQ(ui::ItemText(points, 1, 0), QStringLiteral("1"));
        EXPECT_EQ(ui::ItemText(points, 1, 1), QStringLiteral("1.000000"));
        EXPECT_EQ(ui::ItemText(points, 1, 3), QStringLiteral("-0.950000"));
        EXPECT_EQ(ui::ItemText(points, 0, 1), QStringLiteral("0.000000")); // other rows stay
    });
}

TEST(CommandMenuSpacing, OkCopiesTheSpacingIntoTheView)
{
    WithWindow([](CVelmoraDlg& window) {
        WhenModalOpens(&window, [](QWidget* dialog) {
            auto* bar = ui::FindControlAs<QScrollBar>(dialog, 1016);
            // Spacing is pos * 0.002 - 0.002, so position 51 gives 0.102 - 0.002 = 0.1. Control 1
            // closes the dialog and keeps that value.
            bar->setSliderPosition(51); // 0.1
            QTest::mouseClick(ui::FindControl(dialog, 1), Qt::LeftButton);
        });
        window.OnCommand(cmd::ID_POINT_SPACING);
        EXPECT_FLOAT_EQ(window.m_model.pointSpacing, 51 * 0.002f - 0.002f);
        EXPECT_FLOAT_EQ(window.m_view->ViewSpacing(), window.m_model.pointSpacing);
        EXPECT_EQ(ui::ControlText(&window, 1067), QStringLiteral("Spacing: 0.100000"));

        WhenModalOpens(&window, [](QWidget* dialog) {
            auto* bar = ui::FindControlAs<QScrollBar>(dialog, 1016);
            // Closing with control 2 after moving to 400 keeps the stored position 51 and the old
            // label.
            bar->setSliderPosition(400);
            QTest::mouseClick(ui::FindControl(dialog, 2), Qt::LeftButton);
        });
        window.OnCommand(cmd::ID_POINT_SPACING);
        EXPECT_EQ(window.m_model.spacingSliderPos, 51);
        EXPECT_EQ(ui::ControlText(&window, 1067), QStringLiteral("Spacing: 0.100000"));
    });
}

// Members placed at the given view positions, as drawing leaves them.
void PlaceAt(CVelmoraDlg& window, std::initializer_list<Point2> positions)
{
    // Places each point through the same path as drawing. The view position is projected onto the
    // grid plane, and AddPoint must report Placed.
    PlacementTarget target{ *window.m_view, window.m_model, *window.m_pointColour, &window.m_statusReadouts };
    for (const Point2 at : positions) {
        const auto p = GridPlanePoint(*window.m_view, at.x, at.y);
        ASSERT_TRUE(p.has_value());
        ASSERT_EQ(AddPoint(target, *p, at), PlaceResult::Placed);
    }
}

TEST(Symmetry, SymXMirrorsThePendingMembersTopToBottomFromTheLast)
{
    WithWindow([](CVelmoraDlg& window) {
        PlaceAt(window, { { 100, 100 }, { 200, 173 } });
        // Control 1096 sets symmetryAxis to 1 and appends a mirrored copy of each member, last
        // member first. Here y' = 346 - y, so (100, 100) becomes (100, 246).
        Click(window, 1096);
        const ModelStore& model = window.m_model;
        EXPECT_EQ(model.symmetryAxis, 1);
        ASSERT_EQ(model.pendingCount(), 4u);
        EXPECT_EQ(model.pointCount(), 4u);
        // Mirrored from the last member back to the first; y = 173 maps to itself.
        EXPECT_EQ(model.pendingMouse[2].x, 200);
        EXPECT_EQ(model.pendingMouse[2].y, 173);
        EXPECT_EQ(model.pendingMouse[3].x, 100);
        EXPECT_EQ(model.pendingMouse[3].y, 246);
        EXPECT_EQ(model.pendingPoints[3], 3u);
        // The mirrored point is stored where (100, 246) projects onto the grid plane, and readout
        // 1001 shows its x.
        const auto expected = GridPlanePoint(*window.m_view, 100, 246);
        ASSERT_TRUE(expected.has_value());
        const Vector placed = window.m_model.point(3);
        EXPECT_NEAR(placed.x, expected->x, 1e-4);
        EXPECT_NEAR(placed.y, expected->y, 1e-4);
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), 4);
        EXPECT_EQ(ui::ControlText(&window, 1001), QString::asprintf("%.6f", double(expected->x)));
        // The markers of the new points are in the scene root, named by their indices.
        int named = 0;
        for (const auto& visual : window.m_view->SceneRoot()->GetVisuals())
            named += visual->GetName() == "2" || visual->GetName() == "3";
        EXPECT_EQ(named, 2);

        // Again: every member there is now is mirrored once more, and a Set Group takes all.
        Click(window, 1097);
        EXPECT_EQ(model.symmetryAxis, 0);
        ASSERT_EQ(model.pendingCount(), 8u);
        EXPECT_EQ(model.pendingMouse[4].x, 246); // member 3 (100, 246) across the vertical middle
        EXPECT_EQ(model.pendingMouse[4].y, 246);
        Click(window, 1065);
        EXPECT_EQ(model.groupCount, 1u);
        EXPECT_EQ(ui::ItemText(window.m_panels->m_groups->m_list, 0, 1), QStringLiteral("8"));
    });
}

TEST(Symmetry, MirrorsNothingOutsideDrawModeOrWithoutMembers)
{
    WithWindow([](CVelmoraDlg& window) {
        // Choosing an axis is recorded even when nothing is pending, but no point is added.
        Click(window, 1096); // nothing placed yet
        EXPECT_EQ(window.m_model.symmetryAxis, 1);
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        PlaceAt(window, { { 50, 60 } });
        // After Select empties the pending group, the re-added member is not mirrored outside draw
        // mode, so both counts stay at 1.
        Click(window, 1060); // select mode empties the pending group
        window.m_model.appendPending(0, Point2{ 50, 60 });
        Click(window, 1097);
        EXPECT_EQ(window.m_model.symmetryAxis, 0);
        EXPECT_EQ(window.m_model.pointCount(), 1u);
        EXPECT_EQ(window.m_model.pendingCount(), 1u);
    });
}

} // namespace
