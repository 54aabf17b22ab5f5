// Snapping: the rule (a point within reach, else an edge midpoint within reach, else the nearest
// grid crossing) over the application's scene on an offscreen view, and placement through the
// edit controller with the "Snap" setting and Shift.
#include "EditScene.h"
#include "PickingFixture.h"

#include "edit/Snapping.h"
#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"

#include <cmath>
#include <functional>
#include <random>

namespace {

// The grid crossing nearest to P, worked out in the grid's own coordinates (10 apart in x and y,
// z = 0), and the distance from P's grid coordinates to the nearest whole multiple of 10.
struct GridCheck {
    // The grid's frame, whose inverse transform takes a world position into grid coordinates.
    std::shared_ptr<rm::Frame> frame;
    std::shared_ptr<rm::MeshBuilder> grid;
    // True when the position, in grid coordinates, has x and y on whole multiples of 10 and z on
    // the plane. For example, local x = 20.005 gives |2.0005 - 2| = 0.0005 and passes, while x =
    // 20.02 gives 0.002 and fails.
    bool OnCrossing(Vector world) const
    {
        const rm::Vector local = frame->InverseTransform({world.x, world.y, world.z});
        // The tolerance applies to c / 10, so in grid units it is 0.01, ten times looser than the
        // 1e-3 used for z.
        const auto whole = [](float c) { return std::fabs(c / 10.0f - std::round(c / 10.0f)) < 1e-3f; };
        return whole(local.x) && whole(local.y) && std::fabs(local.z) < 1e-3f;
    }
};

// Keeps a mesh of its own beside the model, so that vertex i is model point i, and `Find` hands
// that mesh to `FindSnapTarget` instead of the view's final mesh.
struct Snapping : PickingScene {
    std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();

    // Empty when the viewport gives no projection; every caller here asserts or expects that it is
    // present.
    std::optional<SnapProjection> Projection() const { return SnapProjection::Of(*view.Viewport()); }

    // Point i at `p` (a placed point of the model; the mesh has a vertex for each).
    void AddModelPoint(Vector p)
    {
        // The point goes in before its vertex, so the point index and the vertex index stay equal;
        // faces name corners by that shared index.
        ASSERT_TRUE(model.appendPoint(p));
        (void)mesh->AddVertex(p.x, p.y, p.z);
        // One normal only, added with the first vertex; every face corner in `AddFace` uses normal
        // 0.
        if (mesh->GetNormalCount() == 0)
            (void)mesh->AddNormal(0, 0, -1);
    }
    // Corners are point numbers; the face's edges run between consecutive corners, and the last
    // corner joins back to the first.
    void AddFace(std::initializer_list<std::uint32_t> points)
    {
        auto face = rm::Face::Create();
        for (const std::uint32_t p : points)
            ASSERT_EQ(face->AddVertexAndNormalIndexed(p, 0), rm::OK);
        ASSERT_EQ(mesh->AddFace(face), rm::OK);
    }
    // Rounds the pointer to whole pixels, so 6.5 becomes 7. Without the grid, neither a plane
    // point nor a grid is passed, so only points and edge midpoints can be found.
    SnapTarget Find(QPointF at, bool withGrid = true)
    {
        const auto projection = Projection();
        EXPECT_TRUE(projection.has_value());
        const int x = int(std::lround(at.x())), y = int(std::lround(at.y()));
        const std::optional<Vector> onPlane = withGrid ? GridPlanePoint(view, x, y) : std::nullopt;
        return FindSnapTarget(*projection, model, mesh.get(), withGrid ? SnapGrid::Of(view) : std::nullopt, float(x),
                              float(y), onPlane);
    }
};

} // namespace

// Each ToScreen result must agree with the fixture's PixelOf to within a thousandth of a pixel,
// and must also report success.
TEST_F(Snapping, ProjectionPutsPointsWhereTheViewportDoes)
{
    const auto projection = Projection();
    ASSERT_TRUE(projection.has_value());
    for (const Vector p : {Vector{0, 0, 0}, Vector{12, -7, 30}, Vector{-35, 40, -20}}) {
        float x = 0, y = 0, depth = 0;
        ASSERT_TRUE(projection->ToScreen(p, x, y, depth));
        const QPointF expected = PixelOf(p);
        EXPECT_NEAR(x, expected.x(), 1e-3);
        EXPECT_NEAR(y, expected.y(), 1e-3);
    }
    // Behind the camera (at z = -81 looking along +z) nothing is on the screen.
    float x = 0, y = 0, depth = 0;
    // ToScreen reports failure, and x, y and depth are not checked.
    EXPECT_FALSE(projection->ToScreen({0, 0, -100}, x, y, depth));
}

TEST_F(Snapping, TableOfTargets)
{
    // Two points near each other, a quad far from them, an odd point behind the camera.
    AddModelPoint({-30, 20, 0});   // 0
    AddModelPoint({-27, 20, 0});   // 1: a few pixels right of 0
    AddModelPoint({10, -10, 0});   // 2
    AddModelPoint({30, -10, 0});   // 3
    AddModelPoint({30, -30, 0});   // 4
    AddModelPoint({10, -30, 0});   // 5
    AddModelPoint({0, 0, -90});    // 6: behind the camera
    // The quad's edges 2-3, 3-4, 4-5 and 5-2 give the edge midpoints tested below. Point 6 has no
    // face.
    AddFace({2, 3, 4, 5});
    const GridCheck grid{view.GridFrame(), view.GridMesh()};

    struct Case {
        const char* name;
        std::function<QPointF()> pointer;
        bool withGrid;
        SnapKind kind;
        std::uint32_t point, edgeFrom, edgeTo;
    };
    // Each case holds a function rather than a pixel. The grid branch calls it a second time to
    // work out the plane point from the same pointer that the search used.
    const auto pixel = [this](Vector p, double dx = 0, double dy = 0) {
        return [this, p, dx, dy] { return PixelOf(p) + QPointF(dx, dy); };
    };
    // Edges are named with the lower index first. The face runs from corner 5 back to 2, yet the
    // expected names are edgeFrom 2 and edgeTo 5.
    const Case cases[] = {
        {"on a point", pixel({10, -10, 0}), true, SnapKind::Point, 2, 0, 0},
        {"a point within reach, off by 6 and 7 pixels", pixel({30, -30, 0}, 6, -7), true, SnapKind::Point, 4, 0, 0},
        {"the nearer of two points in reach", pixel({-27, 20, 0}, 2, 0), true, SnapKind::Point, 1, 0, 0},
        {"the other of the two", pixel({-30, 20, 0}, -3, 1), true, SnapKind::Point, 0, 0, 0},
        {"an edge midpoint", pixel({20, -10, 0}, 1, 3), true, SnapKind::EdgeMidpoint, 0, 2, 3},
        {"an edge midpoint named from its lower end", pixel({10, -20, 0}, -4, 0), true, SnapKind::EdgeMidpoint, 0, 2, 5},
        {"the middle of the face: no edge in reach, the grid", pixel({20, -20, 0}), true, SnapKind::Grid, 0, 0, 0},
        {"far from everything: the grid", pixel({-45, 35, 0}), true, SnapKind::Grid, 0, 0, 0},
        {"nothing in reach and no grid plane", pixel({20, -20, 0}), false, SnapKind::None, 0, 0, 0},
        {"a point in reach without the grid", pixel({10, -10, 0}, 3, 3), false, SnapKind::Point, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapTarget target = Find(c.pointer(), c.withGrid);
        EXPECT_EQ(target.kind, c.kind) << target.Describe();
        // A point snap returns the stored coordinates exactly, hence `EXPECT_EQ` and not
        // `NearVector`.
        if (c.kind == SnapKind::Point) {
            EXPECT_EQ(target.point, c.point);
            // The point's exact coordinates.
            EXPECT_EQ(target.position.x, model.point(c.point).x);
            EXPECT_EQ(target.position.y, model.point(c.point).y);
            EXPECT_EQ(target.position.z, model.point(c.point).z);
            EXPECT_EQ(target.Describe(), "point " + std::to_string(c.point));
        } else if (c.kind == SnapKind::EdgeMidpoint) {
            EXPECT_EQ(target.edgeFrom, c.edgeFrom);
            EXPECT_EQ(target.edgeTo, c.edgeTo);
            const Vector a = model.point(c.edgeFrom), b = model.point(c.edgeTo);
            // For example, edge 2-3 runs from (10,-10,0) to (30,-10,0), which gives (20,-10,0).
            EXPECT_TRUE(NearVector(target.position, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, 1e-5f));
            EXPECT_EQ(target.Describe(), "edge " + std::to_string(c.edgeFrom) + "-" + std::to_string(c.edgeTo));
        } else if (c.kind == SnapKind::Grid) {
            // A grid answer must sit on a crossing, and it must lie within 5 units (half the step
            // of 10) of the plane point on each axis. A plane x of 13, for example, must give the
            // crossing at 10.
            EXPECT_TRUE(grid.OnCrossing(target.position));
            // The nearest crossing: within half a step of the plane point on each grid axis.
            const QPointF at = c.pointer();
            const auto onPlane = GridPlanePoint(view, int(std::lround(at.x())), int(std::lround(at.y())));
            ASSERT_TRUE(onPlane.has_value());
            const rm::Vector a = grid.frame->InverseTransform({onPlane->x, onPlane->y, onPlane->z});
            const rm::Vector b = grid.frame->InverseTransform({target.position.x, target.position.y, target.position.z});
            EXPECT_LE(std::fabs(a.x - b.x), 5.0f + 1e-3f);
            EXPECT_LE(std::fabs(a.y - b.y), 5.0f + 1e-3f);
            EXPECT_EQ(target.Describe(), "grid");
        } else {
            // No target describes itself as an empty string.
            EXPECT_EQ(target.Describe(), "");
        }
    }
}

// An offset of (6,8) is 10 pixels and is in reach; (8,7) is about 10.63 and (0,-11) is 11, both
// out of reach. These are distances before `Find` rounds to whole pixels.
TEST_F(Snapping, ReachIsTenPixels)
{
    AddModelPoint({0, 0, 0});
    const QPointF at = PixelOf({0, 0, 0});
    EXPECT_EQ(Find(at + QPointF(6, 8)).kind, SnapKind::Point);  // 10 pixels
    EXPECT_EQ(Find(at + QPointF(8, 7)).kind, SnapKind::Grid);   // 10.6 pixels
    EXPECT_EQ(Find(at + QPointF(0, -11)).kind, SnapKind::Grid);
}

// One finder is reused across every query. Each query expects an answer that reflects the latest
// change to points, vertices or the camera.
TEST_F(Snapping, FinderKeepsItsIndexOnlyWhileNothingChanged)
{
    ASSERT_TRUE(view.FinalMesh());
    SnapFinder finder;
    ASSERT_TRUE(model.appendPoint({0, 0, 0}));
    (void)view.FinalMesh()->AddVertex(0, 0, 0);
    const QPointF at = PixelOf({20, 0, 0});
    // Truncated with int(), not rounded, and the same x and y go to every query below.
    const int x = int(at.x()), y = int(at.y());
    EXPECT_EQ(finder.Find(view, model, x, y, GridPlanePoint(view, x, y)).kind, SnapKind::Grid);
    // A point placed there is found at once (the point count changed) ...
    ASSERT_TRUE(model.appendPoint({20, 0, 0}));
    (void)view.FinalMesh()->AddVertex(20, 0, 0);
    SnapTarget target = finder.Find(view, model, x, y, GridPlanePoint(view, x, y));
    EXPECT_EQ(target.kind, SnapKind::Point);
    EXPECT_EQ(target.point, 1u);
    // ... and so is a point moved away (its vertex moved with it).
    model.movePoint(1, {20, 30, 0});
    // The model point and its vertex are moved together, so the point and its final-mesh vertex
    // stay at the same position.
    ASSERT_EQ(view.FinalMesh()->SetVertex(1, 20, 30, 0), rm::OK);
    EXPECT_EQ(finder.Find(view, model, x, y, GridPlanePoint(view, x, y)).kind, SnapKind::Grid);
    // ... and a turn of the camera.
    const QPointF moved = PixelOf({20, 30, 0});
    ASSERT_EQ(view.Camera()->SetPosition(nullptr, 5, 0, -81), rm::OK);
    const QPointF now = PixelOf({20, 30, 0});
    // The shift must exceed the 10-pixel reach, so an answer worked out from the old camera could
    // not land on the point by chance.
    ASSERT_GT(std::fabs(now.x() - moved.x()), 10.0);
    // No plane point is passed, so the grid cannot be the answer; only a point can be.
    target = finder.Find(view, model, int(now.x()), int(now.y()), std::nullopt);
    EXPECT_EQ(target.kind, SnapKind::Point);
}

// A million points in the index: every answer is the nearest point in reach, as a look at all of
// them finds it (the buckets around the pointer hold it). The time is measured in bench/.
TEST_F(Snapping, AMillionPointsAnswerAsALookAtEveryPointWould)
{
    // Seed 7 gives the same points and the same pointer positions on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    std::vector<Vector> points(1000000);
    for (Vector& p : points)
        p = {coordinate(random), coordinate(random), coordinate(random)};
    ASSERT_TRUE(model.setPoints(points));
    const auto projection = Projection();
    ASSERT_TRUE(projection.has_value());
    SnapIndex index;
    // A null mesh means no edges, so the only possible answers are points or nothing.
    index.Build(*projection, model, nullptr);
    std::uniform_int_distribution<int> pixel(20, 330);
    for (int k = 0; k < 20; ++k) {
        const float x = float(pixel(random)), y = float(pixel(random));
        // Neither a plane point nor a grid is given, so the answer is a point or none; the
        // assertion below requires that some point is within reach.
        const SnapTarget target = index.Find(x, y, std::nullopt, std::nullopt);
        // Squared screen distance to the nearest visible point. The comparison below is exact, so
        // the index's choice must match that minimum; a tie with another point still passes.
        float best = 1e9f;
        for (const Vector& p : points) {
            float px = 0, py = 0, depth = 0;
            if (projection->ToScreen(p, px, py, depth))
                best = std::min(best, (px - x) * (px - x) + (py - y) * (py - y));
        }
        ASSERT_EQ(target.kind, SnapKind::Point);
        float px = 0, py = 0, depth = 0;
        ASSERT_TRUE(projection->ToScreen(model.point(target.point), px, py, depth));
        EXPECT_EQ((px - x) * (px - x) + (py - y) * (py - y), best);
    }
}

namespace {

// Uses the application's edit scene through the controller. After `Attach`, two presses place
// points 0 and 1, which the tests snap to.
struct SnapPlacement : ::testing::Test {
    editscene::EditScene s;
    void SetUp() override
    {
        s.Attach();
        // Stops SetUp if `Attach` raised a fatal failure, rather than pressing into a half-built
        // scene.
        ASSERT_FALSE(HasFatalFailure());
        (void)s.editor.PressInView(100, 100, true); // point 0
        (void)s.editor.PressInView(250, 250, true); // point 1
        ASSERT_EQ(s.model.pointCount(), 2u);
    }
    QPointF PixelOf(Vector p) const
    {
        rm::Vector4 screen;
        EXPECT_EQ(s.view.Viewport()->Transform(screen, {p.x, p.y, p.z}), rm::OK);
        // Divides by w to turn the homogeneous screen position into pixels.
        return {screen.x / screen.w, screen.y / screen.w};
    }
};

} // namespace

// "Snap" on or off, Shift held or not: snapped exactly when one of them says so.
TEST_F(SnapPlacement, ShiftInvertsTheSnapSetting)
{
    struct Case {
        bool setting, shift, snapped;
    };
    // Snapping is on exactly when the setting and Shift differ, that is, setting XOR Shift.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Snap " << c.setting << ", Shift " << c.shift);
        s.editor.SetSnapping(c.setting);
        s.editor.SetShiftHeld(c.shift);
        EXPECT_EQ(s.editor.SnapActive(), c.snapped);
        const Vector p0 = s.model.point(0);
        // An offset of (4,-3) is 5 pixels, inside the 10-pixel reach, so a snapping press lands
        // exactly on point 0 and a plain press lands beside it.
        const QPointF at = PixelOf(p0) + QPointF(4, -3);
        const std::uint32_t before = s.model.pointCount();
        (void)s.editor.PressInView(int(at.x()), int(at.y()), true);
        ASSERT_EQ(s.model.pointCount(), before + 1);
        const Vector placed = s.model.point(s.model.pointCount() - 1);
        const bool onPoint = placed.x == p0.x && placed.y == p0.y && placed.z == p0.z;
        EXPECT_EQ(onPoint, c.snapped);
        EXPECT_EQ(s.editor.LastSnapTarget().kind, c.snapped ? SnapKind::Point : SnapKind::None);
        // The final mesh's vertex is the point.
        rm::Vector v;
        // The new point's vertex is at index `before`, the count before the press.
        ASSERT_EQ(s.view.FinalMesh()->GetVertex(int(before), v), rm::OK);
        EXPECT_TRUE(NearVector(ToVector(v), placed, 0.0f));
        // Undo removes the placed point, so every case starts from the same two points.
        ASSERT_TRUE(s.editor.Undo());
    }
}

TEST_F(SnapPlacement, MovesMarkAndNameTheTargetWhileSnapping)
{
    Vector last{};
    const QPointF at = PixelOf(s.model.point(1)) + QPointF(2, 2);
    // Looks for a child of the scene root that has visuals and is not the marker frame, the scene
    // group or the camera, which is where a snap mark would appear. The count taken before
    // snapping is the baseline.
    const auto markShown = [&] {
        for (const auto& child : s.view.SceneRoot()->GetChildren())
            if (!child->GetVisuals().empty() && child != s.view.MarkerFrame() && child != s.view.SceneGroup()
                && child != s.view.Camera())
                return true;
        return false;
    };
    const bool shownBefore = markShown();
    s.editor.SetSnapping(true);
    (void)s.editor.MoveInView(int(at.x()), int(at.y()), {int(at.x()), int(at.y())}, false, last);
    EXPECT_EQ(s.editor.LastSnapTarget().Describe(), "point 1");
    EXPECT_EQ(s.model.pointCount(), 2u) << "a move with the button up places nothing";
    EXPECT_TRUE(markShown());
    // Away from the points: the grid.
    (void)s.editor.MoveInView(175, 40, {175, 40}, false, last);
    EXPECT_EQ(s.editor.LastSnapTarget().Describe(), "grid");
    // Off: no mark, no name.
    s.editor.SetSnapping(false);
    // Turning snapping off also clears the last target.
    EXPECT_EQ(s.editor.LastSnapTarget().kind, SnapKind::None);
    EXPECT_EQ(markShown(), shownBefore);
    // Select mode never snaps.
    s.editor.SetSnapping(true);
    s.editor.SetEditMode(kEditSelect);
    (void)s.editor.MoveInView(int(at.x()), int(at.y()), {int(at.x()), int(at.y())}, false, last);
    EXPECT_EQ(s.editor.LastSnapTarget().kind, SnapKind::None);
    EXPECT_EQ(markShown(), shownBefore);
}

// A press at (175,30) and four moves 25 pixels apart, ending at y = 130, must add one history
// step. Every new point must sit on a grid crossing, and Undo then Redo must restore each
// coordinate exactly.
TEST_F(SnapPlacement, ADragLaysSnappedPointsAsOneStep)
{
    s.editor.SetSnapping(true);
    const std::size_t steps = s.editor.History().Count();
    Vector last{};
    (void)s.editor.PressInView(175, 30, true);
    for (int k = 1; k <= 4; ++k)
        (void)s.editor.MoveInView(175, 30 + 25 * k, {175, 30 + 25 * k}, true, last);
    EXPECT_EQ(s.editor.History().Count(), steps + 1);
    // More than three points means the drag laid at least two.
    ASSERT_GT(s.model.pointCount(), 3u);
    const GridCheck grid{s.view.GridFrame(), s.view.GridMesh()};
    for (std::uint32_t i = 2; i < s.model.pointCount(); ++i)
        EXPECT_TRUE(grid.OnCrossing(s.model.point(i))) << "point " << i;
    std::vector<Vector> placed;
    for (std::uint32_t i = 0; i < s.model.pointCount(); ++i)
        placed.push_back(s.model.point(i));
    ASSERT_TRUE(s.editor.Undo());
    EXPECT_EQ(s.model.pointCount(), 2u);
    ASSERT_TRUE(s.editor.Redo());
    ASSERT_EQ(s.model.pointCount(), placed.size());
    for (std::uint32_t i = 0; i < placed.size(); ++i)
        EXPECT_TRUE(NearVector(s.model.point(i), placed[i], 0.0f)) << "point " << i;
}
