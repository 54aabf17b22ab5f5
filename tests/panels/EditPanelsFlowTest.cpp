// The points page, the groups page, the copy panel and the brush creator as a user reaches them
// in the real window with real mouse and key events; the model's numbering is checked after
// every step. Set VELMORA_SHOT_DIR to keep pictures of the stamped copy and of a brush stroke.
#include "app/CommandMenu.h"
#include "edit/EditController.h"
#include "edit/PickingWindow.h"
#include "panels/BrushCreateCtrl.h"
#include "panels/ControlIds.h"
#include "panels/CopyPosRotScaleCtrl.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "panels/GroupPositionCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/ModelConsistency.h"
#include "support/TestLoops.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

using picking_window::WithScene;
using testing_app::WhenModalOpens;

namespace {

using idc::points::kDelete;
using idc::points::kSet;
using idc::points::kX;
using idc::groups::kGroup2;
using idc::groups::kGroup2Edit;
using idc::groups::kCopy;
using idc::groups::kMove;
using idc::groups::kGroupDelete;
using idc::copy::kMinusX;
using idc::copy::kDragOn;
using idc::copy::kDragOff;

void ClickView(CVelmoraDlg& window, QPoint at) { picking_window::Click(&window, at); }
// QTest clicks the control at its centre, as a user's left click would.
void ClickControl(QWidget* dialog, int id) { QTest::mouseClick(ui::FindControl(dialog, id), Qt::LeftButton); }

void ClickRow(ui::ReportList* list, int row)
{
    const QModelIndex item = list->model()->index(row, 0);
    // An invalid index means the row does not exist, so the helper records a failure and returns
    // without clicking.
    ASSERT_TRUE(item.isValid()) << row;
    // Scrolling first brings the row into the viewport, so the click lands on it even in a long
    // list.
    list->scrollTo(item);
    // Near the row's left end: its rectangle reaches past the viewport along the wide columns.
    const QRect rect = list->visualRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, { rect.left() + 8, rect.center().y() });
}

void ShowTab(CVelmoraDlg& window, int tab)
{
    QTabBar* bar = window.m_panels->m_tab->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    // This catches a click that did not switch the page.
    ASSERT_EQ(window.m_panels->m_tab->currentIndex(), tab);
}

void Check(CVelmoraDlg& window)
{
    // The model's numbering is compared with the final mesh, the scene root, the marker frame and
    // the points list all at once.
    ExpectModelConsistent(window.m_model, *window.m_view->FinalMesh(), window.m_view->SceneRoot(),
        window.m_view->MarkerFrame(), window.m_panels->m_points->m_list);
}

// Draws one point per x along row y and presses Set Group.
void DrawGroup(CVelmoraDlg& window, std::initializer_list<int> xs, int y)
{
    for (const int x : xs)
        ClickView(window, { x, y });
    ClickControl(&window, idc::kSetGroupButton);
    Check(window);
}

std::shared_ptr<rm::MeshBuilder> Marker(CVelmoraDlg& window, std::uint32_t index)
{
    // Callers compare the result with nullptr to tell whether a marker exists for that index.
    return window.Editor().MarkerOf(index);
}

template <typename T>
T* OpenPanel()
{
    // Returns the first visible top-level widget of type T, or nullptr. A hidden panel does not
    // count, so a cancelled panel reads as closed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<T*>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

void KeepPicture(QWidget* widget, const char* name)
{
    const QByteArray dir = qgetenv("VELMORA_SHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

TEST(PointsPageFlow, DeleteRenumbersRowsMarkersAndCarriesThePlacedPoint)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        // Three committed points, 0 to 2, form group 0.
        DrawGroup(window, { 100, 150, 200 }, 100);
        CPointCtrl* page = window.m_panels->m_points;
        ui::ReportList* list = page->m_list;
        EXPECT_EQ(page->SelectedRow(), -1); // nothing chosen yet: Delete does nothing
        ClickControl(page, kDelete);
        EXPECT_EQ(window.m_model.pointCount(), 3u);
        // A fourth point, index 3, waits in the pending group. The points list still shows only
        // the three committed rows.
        ClickView(window, { 150, 200 }); // point 3: placed, not committed
        rm::Vector third;
        // Vertex 2 is the last committed point; once row 1 is deleted it becomes row 1 and marker
        // 1.
        ASSERT_EQ(window.m_view->FinalMesh()->GetVertex(2, third), rm::OK);

        ClickRow(list, 1);
        EXPECT_EQ(page->SelectedRow(), 1);
        EXPECT_EQ(ui::ControlText(page, kX), ui::ItemText(list, 1, 1));
        // Deleting point 1 leaves three points: 0, the old 2 renumbered to 1, and the pending old
        // 3 renumbered to 2. Group 0 becomes 0 and 1.
        ClickControl(page, kDelete);
        Check(window);
        ASSERT_EQ(ui::ItemCount(list), 2);
        EXPECT_EQ(ui::ItemText(list, 1, 0), QStringLiteral("1"));
        EXPECT_EQ(ui::ItemText(list, 1, 1), QString::asprintf("%.6f", double(third.x)));
        const auto renamed = Marker(window, 1); // the old point 2
        ASSERT_NE(renamed, nullptr);
        EXPECT_NEAR(consistency::MarkerCentre(*renamed).x, third.x, 1e-3f);
        EXPECT_EQ(window.m_model.pointCount(), 3u);
        ASSERT_EQ(window.m_model.pendingCount(), 1u);
        EXPECT_EQ(window.m_model.pendingPoints[0], 2u); // the placed point, carried down
        EXPECT_EQ(ui::ItemText(window.m_panels->m_groups->m_list, 0, 2), QStringLiteral("0,1,"));
        // Deleting a point also clears the row choice.
        EXPECT_EQ(page->SelectedRow(), -1);

        // A row chosen with the keyboard counts; "0.0" shows as typed and moves x to 0.
        ClickRow(list, 0);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(page->SelectedRow(), 1);
        const rm::Color before = Marker(window, 1)->GetColor();
        // Marker 1 is back to flat quality and has marker 0's colour, so the selection flash has
        // ended.
        EXPECT_EQ(Marker(window, 1)->GetQuality(), rm::RENDER_UNLITFLAT); // the flash is over
        EXPECT_EQ(before, Marker(window, 0)->GetColor());
        auto* x = ui::FindControlAs<QLineEdit>(page, kX);
        x->clear();
        QTest::keyClicks(x, "0.0");
        ClickControl(page, kSet);
        // The row keeps the typed text instead of reformatting it with six decimals.
        EXPECT_EQ(ui::ItemText(list, 1, 1), QStringLiteral("0.0"));
        rm::Vector moved;
        ASSERT_EQ(window.m_view->FinalMesh()->GetVertex(1, moved), rm::OK);
        EXPECT_EQ(moved.x, 0.0f);
        Check(window);

        // A click below the rows chooses nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, { 5, list->viewport()->height() - 3 });
        EXPECT_EQ(page->SelectedRow(), -1);
        ClickControl(page, kDelete);
        EXPECT_EQ(ui::ItemCount(list), 2);
    });
}

// The rows mirror the point store: a text typed into a row stays with its point when an earlier
// point goes, and a point moved afterwards redraws its one row from the store.
TEST(PointsPageFlow, TypedTextsKeepToTheirPointAndAMoveRedrawsOneRow)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        DrawGroup(window, { 100, 150, 200 }, 100);
        CPointCtrl* page = window.m_panels->m_points;
        ui::ReportList* list = page->m_list;
        ClickRow(list, 2);
        auto* x = ui::FindControlAs<QLineEdit>(page, kX);
        x->clear();
        QTest::keyClicks(x, "2.5");
        ClickControl(page, kSet);
        ASSERT_EQ(ui::ItemText(list, 2, 1), QStringLiteral("2.5"));

        ClickRow(list, 0);
        // Deleting point 0 shifts the old point 2 into row 1, and its typed "2.5" moves with it.
        ClickControl(page, kDelete);
        ASSERT_EQ(ui::ItemCount(list), 2);
        EXPECT_EQ(ui::ItemText(list, 1, 0), QStringLiteral("1"));
        EXPECT_EQ(ui::ItemText(list, 1, 1), QStringLiteral("2.5"));
        // Row 0 was never typed into, so it shows the store's value with six decimals.
        EXPECT_EQ(ui::ItemText(list, 0, 1), QString::asprintf("%.6f", double(window.m_model.pointStore.x[0])));

        ClickRow(list, 1);
        // The spies tell a one-row update apart from a full reset of the list model.
        QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        // The nudge moves the selected point, index 1, by +1 in x. Its 2.5 becomes 3.5, shown as
        // "3.500000" because the store now supplies the text.
        ASSERT_EQ(window.Editor().NudgeSelectedPoint(1.0f, 0.0f, 0.0f), std::optional<std::uint32_t>(1));
        // Exactly one dataChanged, starting and ending at row 1, and no reset: only the moved
        // point's row is redrawn.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
        EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(ui::ItemText(list, 1, 1), QStringLiteral("3.500000"));
        Check(window);
    });
}

TEST(PointsPageFlow, SetRefusesAFieldThatHoldsNoNumberNamingItAndMovesNothing)
{
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        DrawGroup(window, { 100, 150, 200 }, 100);
        CPointCtrl* page = window.m_panels->m_points;
        ui::ReportList* list = page->m_list;
        ClickRow(list, 1);
        const int ids[3] = { kX, kX + 1, kX + 2 };
        const char* names[3] = { "X", "Y", "Z" };
        // These cover a non-number, an empty field, a value past float range, non-finite values
        // and trailing text.
        const char* bad[] = { "abc", "", "1e40", "nan", "inf", "-inf", "2x" };
        const rm::Vector before = window.m_view->FinalMesh()->Vertices()[1];
        const QString rowBefore = ui::ItemText(list, 1, 1);
        const std::size_t steps = window.Editor().History().Count();
        for (int field = 0; field < 3; ++field) {
            for (const char* text : bad) {
                SCOPED_TRACE(std::string(names[field]) + " = \"" + text + "\"");
                // The other two fields hold a valid 4, so the one message can only be about the
                // bad field.
                for (int other = 0; other < 3; ++other)
                    ui::FindControlAs<QLineEdit>(page, ids[other])->setText(QStringLiteral("4"));
                ui::FindControlAs<QLineEdit>(page, ids[field])->setText(QString::fromLatin1(text));
                responder.messages.clear();
                ClickControl(page, kSet);
                ASSERT_EQ(responder.messages.size(), 1u);
                const QString message = responder.messages[0].text;
                // The field is named either as an "X: " prefix or inside a "for X." phrase.
                EXPECT_TRUE(message.startsWith(QString::fromLatin1(names[field]) + ": ")
                            || message.contains(QStringLiteral("for %1.").arg(QString::fromLatin1(names[field]))))
                    << message.toStdString();
                const rm::Vector now = window.m_view->FinalMesh()->Vertices()[1];
                EXPECT_EQ(now.x, before.x);
                EXPECT_EQ(now.y, before.y);
                EXPECT_EQ(now.z, before.z);
                EXPECT_EQ(ui::ItemText(list, 1, 1), rowBefore);
                // A refused Set adds no step to the editor's history.
                EXPECT_EQ(window.Editor().History().Count(), steps) << "no step";
            }
        }
        // "-0" is a number: zero.
        ui::FindControlAs<QLineEdit>(page, ids[0])->setText(QStringLiteral("-0"));
        ui::FindControlAs<QLineEdit>(page, ids[1])->setText(QStringLiteral("4"));
        ui::FindControlAs<QLineEdit>(page, ids[2])->setText(QStringLiteral("4"));
        responder.messages.clear();
        ClickControl(page, kSet);
        EXPECT_TRUE(responder.messages.empty());
        EXPECT_EQ(window.m_view->FinalMesh()->Vertices()[1].x, 0.0f);
        // "-0" is accepted as zero, and the value is stored without its sign bit.
        EXPECT_FALSE(std::signbit(window.m_model.pointStore.x[1]));
        EXPECT_EQ(window.m_model.pointStore.z[1], 4.0f);
        Check(window);
    });
}

TEST(PointsPageFlow, DeletingTheOnlyPointEmptiesTheListsAndStartsAtZero)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        DrawGroup(window, { 150 }, 150);
        ClickRow(window.m_panels->m_points->m_list, 0);
        ClickControl(window.m_panels->m_points, kDelete);
        Check(window);
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_points->m_list), 0);
        // The group lost its only member and went with it, so the groups list and the group store
        // are empty too.
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_groups->m_list), 0);
        EXPECT_EQ(window.m_model.groupStore.nPointLists(), 0u);
        ClickView(window, { 120, 120 });
        // The next click makes marker 0, so numbering starts again from zero.
        EXPECT_NE(Marker(window, 0), nullptr);
        Check(window);
    });
}

TEST(GroupsPageFlow, ClickCopyStampScaleDragCancelAndDelete)
{
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        for (const QPoint at : { QPoint(90, 90), QPoint(220, 130), QPoint(130, 230) })
            ClickView(window, at);
        ClickControl(&window, idc::kSetGroupButton);
        Check(window);
        const CamGridStats made = window.m_model.groupStore.camera(0);
        ShowTab(window, 2);
        CGroupCtrl* page = window.m_panels->m_groups;
        ASSERT_TRUE(page->isVisible());
        ui::ReportList* list = page->m_list;
        // With no row chosen, Copy only shows the "Failed to Select Group" box.
        ClickControl(page, kCopy); // no row chosen
        ASSERT_EQ(responder.messages.size(), 1u);
        EXPECT_EQ(responder.messages[0].caption, QStringLiteral("Failed to Select Group"));

        // The camera goes back to where the group was made.
        ASSERT_EQ(window.m_view->Camera()->SetPosition(nullptr, 5.0f, 6.0f, 7.0f), rm::OK);
        ClickRow(list, 0);
        ASSERT_EQ(ui::FirstSelectedRow(list), 0);
        const rm::Vector at = window.m_view->Camera()->GetPosition(nullptr);
        EXPECT_NEAR(at.x, made.m_CamPosX, 1e-4f);
        EXPECT_NEAR(at.z, made.m_CamPosZ, 1e-4f);
        // The camera X field shows the view's last camera position with six decimals.
        EXPECT_EQ(ui::ControlText(&window, idc::kCameraPosX),
            QString::asprintf("%.6f", double(window.m_view->LastCamera().position.x)));
        EXPECT_EQ(window.m_model.selectedGroup, 0u);
        EXPECT_EQ(Marker(window, 0)->GetQuality(), rm::RENDER_UNLITFLAT); // blinked and back

        ClickControl(page, kCopy);
        auto* panel = OpenPanel<CCopyPosRotScaleCtrl>();
        ASSERT_NE(panel, nullptr);
        // The copy panel opens at 350, 340 and puts an 11-vertex selection box into the scene.
        EXPECT_EQ(panel->geometry().topLeft(), QPoint(350, 340));
        const auto box = window.m_view->SelectionMesh();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetVertexCount(), 11);

        ClickControl(panel, 1); // Set: a copy exactly on the source
        Check(window);
        ASSERT_EQ(window.m_model.groupCount, 2u);
        for (std::uint32_t j = 0; j < 3; ++j)
            EXPECT_NEAR(window.m_model.pointStore.x[3 + j], window.m_model.pointStore.x[j], 1e-3f) << j;
        // The new group's row lists the new indices 3, 4 and 5.
        EXPECT_EQ(ui::ItemText(list, 1, 2), QStringLiteral("3, 4, 5, "));
        KeepPicture(&window, "stamped-copy.png");

        // Three times narrower, about the grid centre.
        rm::Vector v0;
        ASSERT_EQ(box->GetVertex(8, v0), rm::OK);
        for (int i = 0; i < 3; ++i)
            ClickControl(panel, kMinusX);
        rm::Vector v1;
        ASSERT_EQ(box->GetVertex(8, v1), rm::OK);
        // Each Minus X press scales vertex 8's x by 0.9, so three presses give 0.9³ = 0.729 of the
        // original.
        EXPECT_NEAR(v1.x, v0.x * 0.9f * 0.9f * 0.9f, 1e-4f);
        ClickControl(panel, 1);
        Check(window);
        // Point 6, the first point of the second copy, is brought back into grid coordinates; it
        // lands at the scaled box vertex's x.
        const rm::Vector stamped = window.m_view->GridFrame()->InverseTransform(
            { window.m_model.pointStore.x[6], window.m_model.pointStore.y[6], window.m_model.pointStore.z[6] });
        EXPECT_NEAR(stamped.x, v1.x, 1e-3f);

        // Copy drag: a real drag in the view carries the box.
        ClickControl(panel, kDragOn);
        EXPECT_EQ(window.m_model.editMode, kEditCopyDrag);
        // A 60-pixel drag to the right in the view moves vertex 8 by a measurable amount.
        picking_window::Drag(&window, { 170, 170 }, { 230, 170 });
        rm::Vector v2;
        ASSERT_EQ(box->GetVertex(8, v2), rm::OK);
        EXPECT_GT(std::fabs(v2.x - v1.x), 1e-3f);
        ClickControl(panel, kDragOff);
        // Turning drag off leaves the editor in select mode, not draw mode.
        EXPECT_EQ(window.m_model.editMode, kEditSelect);
        Check(window);

        ClickControl(panel, 2); // Cancel
        // Cancel takes the box out of the view and out of the grid frame's visuals.
        EXPECT_EQ(window.m_view->SelectionMesh(), nullptr);
        const auto& visuals = window.m_view->GridFrame()->GetVisuals();
        EXPECT_EQ(std::find(visuals.begin(), visuals.end(), box), visuals.end());
        // Lets queued events run, so the panel has closed before it is looked for.
        QTest::qWait(0);
        EXPECT_EQ(OpenPanel<CCopyPosRotScaleCtrl>(), nullptr);

        // Group 2 on group 1, then group 1 deleted: rows renumbered, Group 2 unset.
        ClickRow(list, 1);
        ClickControl(page, kGroup2);
        // The Group 2 field shows the chosen row number, 1.
        EXPECT_EQ(ui::ControlText(page, kGroup2Edit), QStringLiteral("1"));
        ClickControl(page, kGroupDelete);
        Check(window);
        ASSERT_EQ(ui::ItemCount(list), 2);
        EXPECT_EQ(ui::ItemText(list, 1, 0), QStringLiteral("1"));
        // The old group 2 is now row 1, and its points keep their indices 6, 7 and 8.
        EXPECT_EQ(ui::ItemText(list, 1, 2), QStringLiteral("6, 7, 8, "));
        // Group 2 named the deleted group, so it is cleared to -1 and its field emptied.
        EXPECT_EQ(page->m_group2, -1);
        EXPECT_EQ(ui::ControlText(page, kGroup2Edit), QString());
        EXPECT_FALSE(window.m_model.hasSelectedGroup());

        // Move: the position panel over a new box; its Cancel leaves the box in the scene.
        ClickRow(list, 0);
        ClickControl(page, kMove);
        auto* position = OpenPanel<CGroupPositionCtrl>();
        ASSERT_NE(position, nullptr);
        const auto moved = window.m_view->SelectionMesh();
        ASSERT_NE(moved, nullptr);
        // Unlike the copy panel's Cancel, this one hides the panel but leaves the new box among
        // the grid frame's visuals.
        ClickControl(position, 2);
        EXPECT_FALSE(position->isVisible());
        const auto& after = window.m_view->GridFrame()->GetVisuals();
        EXPECT_NE(std::find(after.begin(), after.end(), moved), after.end());
        Check(window);
    });
}

TEST(BrushFlow, StrokeRefreshAndOkMakeAGroupAndOpenTheCopyPanel)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        std::size_t firstStroke = 0;
        Vector first{ 1, 1, 1 };
        Vector last{};
        bool blackAtCentre = false;
        // The callback runs while the brush dialog is modal, before OnCommand returns, so its
        // findings go into the outer variables and are checked afterwards.
        WhenModalOpens(&window, [&](QWidget* dialog) {
            auto* brush = qobject_cast<CBrushCreateCtrl*>(dialog);
            ASSERT_NE(brush, nullptr);
            EXPECT_EQ(brush->windowTitle(), QStringLiteral("Brush Creator"));
            // A stroke from the centre 55 pixels to the right: h from 0 to 10.
            picking_window::Drag(dialog, { 124, 124 }, { 179, 124 });
            // The 55-pixel stroke gives 56 samples. The first is at the origin and the last at
            // height 10 along z.
            firstStroke = brush->Samples().size();
            first = brush->Samples().front();
            last = brush->Samples().back();
            // The centre of the drawing square is black.
            blackAtCentre = brush->Square().pixel(110, 110) == qRgb(0, 0, 0);
            // Refresh clears the stroke.
            ClickControl(dialog, 1081); // Refresh
            EXPECT_TRUE(brush->Samples().empty());
            QTest::mousePress(dialog, Qt::LeftButton, {}, { 235, 124 }); // outside for a press
            EXPECT_TRUE(brush->Samples().empty());
            QTest::mouseRelease(dialog, Qt::LeftButton, {}, { 235, 124 });
            picking_window::Drag(dialog, { 60, 80 }, { 200, 160 });
            KeepPicture(dialog, "brush-stroke.png");
            EXPECT_EQ(window.m_model.pointCount(), 0u); // drawing takes no point index
            // OK closes the modal dialog and builds a group from the second stroke.
            ClickControl(dialog, 1);
        });
        window.OnCommand(cmd::ID_BRUSHES);
        EXPECT_EQ(firstStroke, 56u);
        EXPECT_EQ(first.x, 0.0f);
        EXPECT_NEAR(first.y, 0.0f, 1e-6f);
        EXPECT_NEAR(first.z, 0.0f, 1e-6f);
        EXPECT_NEAR(last.z, 10.0f, 1e-4f);
        EXPECT_EQ(last.x, 0.0f);
        EXPECT_TRUE(blackAtCentre);
        Check(window);
        // The second stroke gives 141 points in one selected group. Its list holds 142 entries
        // counting the reserved zero slot, and the points list shows all 141 rows.
        EXPECT_EQ(window.m_model.pointCount(), 141u);
        EXPECT_EQ(window.m_model.groupCount, 1u);
        EXPECT_EQ(window.m_model.selectedGroup, 0u);
        EXPECT_EQ(window.m_model.groupStore.pointList(0).count(), 142u);
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_points->m_list), 141);
        // OK also opened the copy panel over the new group.
        auto* panel = OpenPanel<CCopyPosRotScaleCtrl>();
        ASSERT_NE(panel, nullptr);
        ClickControl(panel, 1); // the brush stamped once
        Check(window);
        EXPECT_EQ(window.m_model.groupCount, 2u);
        // The stamp doubles the points to 282 and adds a second group.
        EXPECT_EQ(window.m_model.pointCount(), 282u);
        QTest::keyClick(panel, Qt::Key_Escape); // as Cancel: the box goes too
        EXPECT_EQ(window.m_view->SelectionMesh(), nullptr);
        EXPECT_EQ(OpenPanel<CCopyPosRotScaleCtrl>(), nullptr);

        // Cancel and OK outside draw mode leave the model as it was.
        for (const bool draw : { true, false }) {
            // The first pass uses draw mode with Cancel, the second select mode with OK. Neither
            // changes the 282 points.
            window.Editor().SetEditMode(draw ? kEditDraw : kEditSelect);
            WhenModalOpens(&window, [&](QWidget* dialog) {
                picking_window::Drag(dialog, { 60, 80 }, { 100, 80 });
                ClickControl(dialog, draw ? 2 : 1);
            });
            window.OnCommand(cmd::ID_BRUSHES);
            EXPECT_EQ(window.m_model.pointCount(), 282u);
            Check(window);
        }
    });
}

} // namespace
