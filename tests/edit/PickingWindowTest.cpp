// The mouse in the main window's 3D view, with real mouse events: placing points by clicks and
// drags, the handled area, the locks, select-mode picks with the "Point:" flash, the full model
// and the capture change.
#include "PickingFixture.h"
#include "PickingWindow.h"

#include "platform/ui/Controls.h"
#include "support/TestLoops.h"

#include <QDialog>
#include <QTimer>

using namespace picking_window;

namespace {

// Reads the text of the window's control with the given id. The tests read the x, y and z readouts
// as 1001, 1003 and 1002, and the "Point:" readout as 1062.
QString Text(CVelmoraDlg& window, int id) { return ui::ControlText(&window, id); }

// Returns the first visual held directly by the scene root whose name matches exactly, or nullptr
// if there is none. Markers held in other frames are not found here. The nullptr result lets a
// test compare it with a selected marker that was never set.
std::shared_ptr<rm::Visual> RootVisual(CVelmoraDlg& window, const std::string& name)
{
    for (const auto& visual : window.m_view->SceneRoot()->GetVisuals())
        if (visual->GetName() == name)
            return visual;
    return nullptr;
}

// Reads vertex i of the final mesh. A failed read is recorded as a test failure, but the function
// still returns so the test goes on.
Vector FinalVertex(CVelmoraDlg& window, int i)
{
    rm::Vector v;
    EXPECT_EQ(window.m_view->FinalMesh()->GetVertex(i, v), rm::OK);
    return ToVector(v);
}

// The expected point is computed through GridPlanePoint before the click, so it uses the same
// projection as the window. Vertex 2 of a marker is its apex, 0.5 above the point in z. The
// responder is declared before the window and checked after WithScene closes it, so any message
// box raised during the whole run is counted.
TEST(ViewMouse, ClickInDrawModePlacesPointZeroUnderTheMouse)
{
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        const std::optional<Vector> p = GridPlanePoint(*window.m_view, 100, 120);
        ASSERT_TRUE(p.has_value());
        Click(&window, { 100, 120 });

        ASSERT_EQ(window.m_model.pointCount(), 1u);
        const auto marker = std::dynamic_pointer_cast<rm::MeshBuilder>(RootVisual(window, "0"));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetColor(), 0xFF0000FFu); // the point colour: blue at start
        EXPECT_EQ(marker->GetQuality(), 0x80u);
        EXPECT_TRUE(NearVector(ToVector(marker->Vertices()[2]), { p->x, p->y, p->z + 0.5f }, 0));
        EXPECT_TRUE(NearVector(FinalVertex(window, 0), *p, 0));
        EXPECT_TRUE(NearVector(window.m_model.point(0), *p, 0));
        ASSERT_EQ(window.m_model.pendingCount(), 1u);
        EXPECT_EQ(window.m_model.pendingPoints[0], 0u);
        EXPECT_EQ(window.m_model.pendingMouse[0], (Point2 { 100, 120 }));
        EXPECT_EQ(Text(window, 1001), QString::asprintf("%.6f", double(p->x)));
        EXPECT_EQ(Text(window, 1003), QString::asprintf("%.6f", double(p->y)));
        EXPECT_EQ(Text(window, 1002), QString::asprintf("%.6f", double(p->z)));
        EXPECT_FALSE(window.m_buttonDown);
        EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(window.cursor().hotSpot(), QPoint(15, 15));
    });
    EXPECT_TRUE(responder.messages.empty());
}

TEST(ViewMouse, OnlyPressesFromFourTo344AreHandled)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        // Spacing 0 makes every handled press place a point, even one close to the last. The point
        // count then rises by exactly one for each handled press.
        window.Editor().SetPointSpacing(0.0f, window.Editor().SpacingSliderPos());
        const struct {
            int x, y;
            bool handled;
        } presses[] = {
            { 3, 100, false }, { 345, 100, false }, { 100, 3, false }, { 100, 345, false }, { 400, 100, false },
            { 4, 100, true }, { 344, 344, true }, { 100, 4, true },
        };
        // Each press is paired with its release at the same pixel, so the next press starts with
        // the button up.
        for (const auto& press : presses) {
            const std::uint32_t count = window.m_model.pointCount();
            Press(&window, { press.x, press.y });
            EXPECT_EQ(window.m_buttonDown, press.handled) << press.x << ", " << press.y;
            EXPECT_EQ(window.m_model.pointCount(), count + (press.handled ? 1 : 0)) << press.x << ", " << press.y;
            Release(&window, { press.x, press.y });
            EXPECT_FALSE(window.m_buttonDown);
        }
    });
}

// The drag covers 200 one-pixel moves, about 46.3 units. With the starting spacing, roughly every
// second move places a point, giving about 100 points. The bounds of 50 and 120 leave room on
// either side of that.
TEST(ViewMouse, DragLaysATrailOneSpacingApart)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        Drag(&window, { 60, 200 }, { 260, 200 });
        const ModelStore& model = window.m_model;
        // A pixel is 81 / 350 units on the grid; every second one-pixel step reaches the spacing.
        const float pixel = 81.0f / 350.0f;
        ASSERT_GT(model.pointCount(), 50u);
        EXPECT_LT(model.pointCount(), 120u);
        for (std::uint32_t i = 0; i < model.pointCount(); ++i) {
            const Point2 at = model.pendingMouse[i];
            // Each point must lie exactly on the grid point of the mouse position recorded with it
            // in the pending group.
            const std::optional<Vector> expected = GridPlanePoint(*window.m_view, at.x, at.y);
            ASSERT_TRUE(expected.has_value());
            EXPECT_TRUE(NearVector(window.m_model.point(i), *expected, 0)) << i;
            if (i == 0)
                continue;
            const Vector a = window.m_model.point(i - 1), b = window.m_model.point(i);
            // The step is the largest single-axis difference, the same measure the spacing rule
            // uses. It must reach the spacing but stay less than one pixel beyond it. The move
            // before the one that placed the point was still short of the spacing.
            const float step = std::max({ std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(b.z - a.z) });
            EXPECT_GE(step, model.pointSpacing) << i;
            EXPECT_LT(step, model.pointSpacing + pixel + 1e-4f) << i;
        }
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), int(model.pointCount()));
        EXPECT_FALSE(window.m_buttonDown);
    });
}

// With no button held, the moves run from x 50 to x 290 in steps of 10. Only the readouts change,
// and they end on the grid point of (290, 220).
TEST(ViewMouse, MovingWithTheButtonUpOnlyUpdatesTheReadouts)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        for (int x = 50; x < 300; x += 10)
            Move(&window, { x, 220 }, Qt::NoButton);
        const std::optional<Vector> p = GridPlanePoint(*window.m_view, 290, 220);
        EXPECT_EQ(Text(window, 1001), QString::asprintf("%.6f", double(p->x)));
        EXPECT_EQ(Text(window, 1003), QString::asprintf("%.6f", double(p->y)));
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
        // Outside the view the window's own cursor comes back and the readouts stay.
        Move(&window, { 500, 420 }, Qt::NoButton);
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(Text(window, 1001), QString::asprintf("%.6f", double(p->x)));
    });
}

// The click and the drag both place nothing. The y readout still follows the mouse to the drag's
// end at (220, 150).
TEST(ViewMouse, ViewSpacingAtZeroStopsDrawingButNotTheReadouts)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        window.m_view->SetViewSpacing(0.0f);
        Click(&window, { 100, 100 });
        Drag(&window, { 120, 100 }, { 220, 150 });
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), 0);
        const std::optional<Vector> p = GridPlanePoint(*window.m_view, 220, 150);
        EXPECT_EQ(Text(window, 1003), QString::asprintf("%.6f", double(p->y)));
    });
}

// Each case builds its own window, so one case's lock does not carry over to the next.
TEST(ViewMouse, LocksHoldTheRecordedPositionWhileThePointsFollowTheMouse)
{
    struct Case {
        const char* name;
        bool horizontal;
    };
    // The horizontal case turns on only the horizontal lock and the vertical case only the
    // vertical lock.
    for (const Case c : { Case { "horizontal lock", true }, Case { "vertical lock", false } }) {
        CVelmoraDlg window{ TestLoops() };
        WithScene(window, [&] {
            window.m_view->SetHorizontalLock(c.horizontal);
            window.m_view->SetVerticalLock(!c.horizontal);
            // Diagonally, so the real position is (80 + d, 150 + d).
            Drag(&window, { 80, 150 }, { 200, 270 });
            const ModelStore& model = window.m_model;
            ASSERT_GT(model.pointCount(), 10u) << c.name;
            for (std::uint32_t i = 0; i < model.pointCount(); ++i) {
                const Point2 at = model.pendingMouse[i];
                // The coordinate that still changes gives how far the mouse has gone. For example,
                // a recorded (130, 150) under the horizontal lock gives d = 50, so the real pixel
                // is (130, 200). The placed point lies under that real pixel, not under the
                // recorded one.
                const int moved = c.horizontal ? at.x - 80 : at.y - 150;
                EXPECT_EQ(c.horizontal ? at.y : at.x, c.horizontal ? 150 : 80) << c.name << " " << i;
                const std::optional<Vector> real = GridPlanePoint(*window.m_view, 80 + moved, 150 + moved);
                EXPECT_TRUE(NearVector(window.m_model.point(i), *real, 0)) << c.name << " " << i;
            }
        });
    }
}

TEST(ViewMouse, SelectModePicksPointTwelveAndFlashesItsNumber)
{
    CVelmoraDlg window{ TestLoops() };
    // The clock starts 0.25 s into second 1000 and is installed before the scene runs.
    qint64 now = 1000 * 1000 + 250;
    window.m_viewMouse.flash.SetClockForTesting([&] { return now; }, 1);
    // Sets the clock and waits a fixed 15 ms for the flash timer to read it, then returns the
    // "Point:" readout.
    const auto at = [&](qint64 ms) {
        now = ms;
        QTest::qWait(15);
        return Text(window, 1062);
    };
    WithScene(window, [&] {
        // Points 0 to 12 are placed at x = 40, 60, ..., 280, so point 12 sits under the later
        // click at (280, 100).
        for (int k = 0; k < 13; ++k)
            Click(&window, { 40 + 20 * k, 100 });
        ASSERT_EQ(window.m_model.pointCount(), 13u);
        QTest::mouseClick(ui::FindControl(&window, 1060), Qt::LeftButton); // Select
        ASSERT_EQ(window.m_model.editMode, kEditSelect);
        // Switching to Select empties the pending group, so the pick's member is the only one.
        ASSERT_EQ(window.m_model.pendingCount(), 0u);

        Click(&window, { 280, 100 });
        EXPECT_EQ(window.m_model.selectedPoint, 12);
        EXPECT_EQ(window.m_model.selectedMarker, RootVisual(window, "12"));
        ASSERT_EQ(window.m_model.pendingCount(), 1u);
        EXPECT_EQ(window.m_model.pendingPoints[0], 12u);
        EXPECT_EQ(window.m_model.pendingMouse[0], (Point2 { 280, 100 }));

        const QString before = Text(window, 1062);
        // Within the start second the readout keeps its earlier text. The flash first shows the
        // number at the start second plus one.
        EXPECT_EQ(at(1000 * 1000 + 900), before);
        EXPECT_EQ(at(1001 * 1000), QStringLiteral("Point: 12"));
        EXPECT_EQ(at(1002 * 1000), QStringLiteral("Point:  "));
        EXPECT_EQ(at(1003 * 1000), QStringLiteral("Point: 12"));
        EXPECT_EQ(at(1003 * 1000 + 999), QStringLiteral("Point: 12"));
        // At second 1004 the flash blanks the readout and shows the number again to end with. Only
        // that final text is visible afterwards.
        EXPECT_EQ(at(1004 * 1000), QStringLiteral("Point: 12"));
        EXPECT_FALSE(window.m_viewMouse.flash.IsRunning());

        // The grid selects nothing: no member, no flash.
        Click(&window, { 60, 300 });
        EXPECT_EQ(window.m_model.pendingCount(), 1u);
        EXPECT_FALSE(window.m_viewMouse.flash.IsRunning());
        // No points are placed in select mode.
        EXPECT_EQ(window.m_model.pointCount(), 13u);
    });
}

TEST(ViewMouse, DrawEndsTheFlash)
{
    CVelmoraDlg window{ TestLoops() };
    qint64 now = 2000 * 1000;
    window.m_viewMouse.flash.SetClockForTesting([&] { return now; }, 1);
    WithScene(window, [&] {
        // In draw mode the first click places point 0 at (150, 150). The second click, in select
        // mode, picks it, which starts the flash.
        Click(&window, { 150, 150 });
        QTest::mouseClick(ui::FindControl(&window, 1060), Qt::LeftButton); // Select
        Click(&window, { 150, 150 });
        ASSERT_TRUE(window.m_viewMouse.flash.IsRunning());
        QTest::mouseClick(ui::FindControl(&window, 1059), Qt::LeftButton); // Draw
        // Switching to Draw stops the flash with the readout blank. Advancing the clock five
        // seconds later shows nothing new.
        EXPECT_EQ(Text(window, 1062), QStringLiteral("Point:  "));
        now = 2005 * 1000;
        QTest::qWait(15);
        EXPECT_EQ(Text(window, 1062), QStringLiteral("Point:  "));
        EXPECT_FALSE(window.m_viewMouse.flash.IsRunning());
    });
}

TEST(ViewMouse, FullModelRefusesClicksAndSaysSoAtEachPress)
{
    struct Case {
        const char* name;
        std::uint32_t pointCount;
        std::uint32_t pendingCount;
        int editMode;
        // Draw mode gives three refused presses plus the refused press of the drag. In select mode
        // the drag starts at (60, 60), away from the marker, so its press picks nothing and is not
        // refused.
        std::size_t told; // every refused press; a pick-mode drag away from markers refuses nothing
    };
    const Case cases[] = {
        { "points full", 0, 1, kEditDraw, 4 },
        { "pending group full", 1, 0, kEditDraw, 4 },
        { "pending group full when picking", 1, 0, kEditSelect, 3 },
    };
    for (const Case& c : cases) {
        ui::ScriptedResponder responder;
        CVelmoraDlg window{ TestLoops() };
        WithScene(window, [&] {
            // The default draw mode places the marker at (150, 150) before the mode and limits are
            // changed.
            if (c.editMode == kEditSelect)
                Click(&window, { 150, 150 }); // a marker to pick
            // The limits (the 32-bit index) lowered so that a press reaches them; the `pointCount`
            // and `pendingCount` of a case are its limits.
            window.Editor().SetEditMode(c.editMode);
            // The limits are lowered to the current counts, so the next placement or addition to
            // the group is refused.
            window.Editor().SetPointLimits(c.pointCount, c.pendingCount);
            const std::uint32_t points = window.m_model.pointCount(), pending = window.m_model.pendingCount();
            const std::size_t visuals = window.m_view->SceneRoot()->GetVisuals().size();
            const int vertices = window.m_view->FinalMesh()->GetVertexCount();
            // Each refused press shows a message box. The move and release still reach the window
            // and must change nothing.
            for (int i = 0; i < 3; ++i) {
                Press(&window, { 150, 150 });
                if (i == 0)
                    EXPECT_FALSE(window.m_buttonDown) << c.name; // the message box took the release
                Move(&window, { 190 + i, 175 }, Qt::LeftButton);
                Release(&window, { 190 + i, 175 });
            }
            Drag(&window, { 60, 60 }, { 100, 60 });
            EXPECT_EQ(window.m_model.pointCount(), points) << c.name;
            EXPECT_EQ(window.m_model.pendingCount(), pending) << c.name;
            EXPECT_EQ(window.m_view->SceneRoot()->GetVisuals().size(), visuals) << c.name;
            EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), vertices) << c.name;
        });
        // The refused clicks and the refused press of the drag; the box ends each press.
        ASSERT_EQ(responder.messages.size(), c.told) << c.name;
        // Every message box is owned by the window and carries the "Model Full" caption.
        for (const ui::MessageBoxCall& call : responder.messages) {
            EXPECT_EQ(call.owner, &window) << c.name;
            EXPECT_EQ(call.caption, QStringLiteral("Model Full")) << c.name;
        }
    }
}

TEST(ViewMouse, CopyDragCarriesTheSelectionMeshAndJumpsToTheMouse)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        auto box = rm::MeshBuilder::Create();
        box->AddVertex(1, 2, 3);
        box->SetName("selMesh");
        window.m_view->GridFrame()->AddVisual(box);
        window.m_view->SetSelectionMesh(box);
        window.Editor().SetEditMode(kEditCopyDrag);
        // Gives the world position of the box's single vertex, carried through the grid frame's
        // transform.
        const auto world = [&] { return ToVector(window.m_view->GridFrame()->Transform(box->Vertices()[0])); };
        const Vector start = world();

        // The last drag point starts at the origin: the first drag moves the box by the whole
        // distance to where it ends.
        Drag(&window, { 100, 100 }, { 140, 120 });
        // The pixel lies inside the view, so the grid point is dereferenced directly.
        const Vector end = *GridPlanePoint(*window.m_view, 140, 120);
        EXPECT_TRUE(NearVector(world(), { start.x + end.x, start.y + end.y, start.z + end.z }, 1e-3f));
        EXPECT_TRUE(NearVector(window.m_viewMouse.lastDrag, end, 0));
        // A second drag goes on from there, not from its own press.
        Drag(&window, { 300, 300 }, { 290, 250 });
        const Vector end2 = *GridPlanePoint(*window.m_view, 290, 250);
        // Each move shifts the box by the new grid point minus the last drag point. Over both
        // drags the shifts add up from the origin to end2, so the total displacement is end2
        // itself.
        EXPECT_TRUE(NearVector(world(), { start.x + end2.x, start.y + end2.y, start.z + end2.z }, 1e-3f));
        // Moving without the button carries nothing; no points are placed.
        Move(&window, { 50, 50 }, Qt::NoButton);
        EXPECT_TRUE(NearVector(world(), { start.x + end2.x, start.y + end2.y, start.z + end2.z }, 1e-3f));
        EXPECT_EQ(window.m_model.pointCount(), 0u);
    });
}

TEST(ViewMouse, ModalDialogDuringAPressEndsItAndRendersAFrame)
{
    CVelmoraDlg window{ TestLoops() };
    WithScene(window, [&] {
        Press(&window, { 100, 100 });
        ASSERT_TRUE(window.m_buttonDown);
        const std::uint64_t frames = window.m_view->FramesRendered();
        QDialog modal(&window);
        // The zero-delay timer fires once the dialog's own event loop is running, so exec()
        // returns right away with the dialog accepted.
        QTimer::singleShot(0, &modal, &QDialog::accept);
        modal.exec();
        // Opening the modal dialog ends the press and renders a frame.
        EXPECT_FALSE(window.m_buttonDown);
        EXPECT_GT(window.m_view->FramesRendered(), frames);
        // Its release went to the dialog: moving on draws nothing.
        Move(&window, { 200, 100 }, Qt::NoButton);
        // The press placed one point in the default draw mode. The later move with no button adds
        // nothing.
        EXPECT_EQ(window.m_model.pointCount(), 1u);
    });
}

} // namespace
