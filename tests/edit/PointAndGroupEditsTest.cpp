// The controller's edits for the points page, the groups page and the copy tools, on a scene
// without a window: Delete keeps the model's numbering everywhere, the selection mesh, stamping
// and the brush go through the same limits and commit as placement.
#include "edit/EditController.h"
#include "edit/PickingFixture.h"
#include "support/ModelConsistency.h"

#include <cmath>
#include <vector>

namespace {

struct EditScene : PickingScene {
    CEditController editor{ model, &status };
    std::vector<ModelChange::Kind> heard;

    void SetUp() override
    {
        PickingScene::SetUp();
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
        // What the pages hear (the history's own notice left out).
        editor.AddObserver([this](const ModelChange& change) {
            if (change.kind != ModelChange::Kind::HistoryChanged)
                heard.push_back(change.kind);
        });
    }

    void Check() { ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame()); }

    // Places one point per x along row y and makes them a group (committed).
    void PlaceGroup(std::initializer_list<int> xs, int y)
    {
        for (const int x : xs)
            Place(x, y);
        ASSERT_TRUE(editor.SetGroup(false));
        Check();
    }

    std::vector<std::uint32_t> Members(std::uint32_t g) const
    {
        const CQTZULONGARRAY& list = model.groupStore.pointList(g);
        std::vector<std::uint32_t> members;
        for (std::uint32_t k = 0; k + 1 < list.count(); ++k)
            members.push_back(list[k]);
        return members;
    }

    void AddFace(std::initializer_list<std::uint32_t> corners, rm::Color colour, std::uint32_t material)
    {
        auto face = rm::Face::Create();
        for (const std::uint32_t c : corners)
            ASSERT_EQ(face->AddVertexAndNormalIndexed(c, c), rm::OK);
        ASSERT_EQ(face->SetColor(colour), rm::OK);
        ASSERT_EQ(view.FinalMesh()->AddFace(face), rm::OK);
        ASSERT_TRUE(model.faceMaterials.grow(material));
    }
};

using PointDelete = EditScene;

TEST_F(PointDelete, KeepsTheFacesThatDoNotUseThePoint)
{
    PlaceGroup({ 100, 130, 160, 190, 220 }, 120);
    model.materials.resize(10); // the records the faces name
    AddFace({ 0, 1, 2 }, 0xFF112233u, 7); // uses point 1: goes
    AddFace({ 2, 3, 4 }, 0xFF445566u, 8); // kept, renumbered
    AddFace({ 4, 3, 0 }, 0xFF778899u, 9); // kept, renumbered
    const auto oldMesh = view.FinalMesh();
    (void)oldMesh->SetQuality(rm::RENDER_UNLITFLAT);
    Check();

    ASSERT_EQ(editor.DeletePoint(1), CEditController::EditResult::Done);
    Check();
    // The mesh is edited where it is (the scene and the history keep naming the same object).
    const auto mesh = view.FinalMesh();
    ASSERT_EQ(mesh, oldMesh);
    EXPECT_EQ(mesh->GetName(), "finalMesh");
    EXPECT_EQ(mesh->GetQuality(), rm::RENDER_UNLITFLAT);
    ASSERT_EQ(mesh->GetFaceCount(), 2);
    const std::vector<std::vector<int>> corners{ { 1, 2, 3 }, { 3, 2, 0 } };
    const std::vector<rm::Color> colours{ 0xFF445566u, 0xFF778899u };
    for (int f = 0; f < 2; ++f) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mesh->GetFace(f)->GetVertexIndex(c), corners[f][c]) << f;
        EXPECT_EQ(mesh->GetFace(f)->GetColor(), colours[f]);
        EXPECT_EQ(model.faceMaterials[f], 8u + f);
    }
    const auto& visuals = view.SceneRoot()->GetVisuals();
    EXPECT_EQ(std::count(visuals.begin(), visuals.end(), mesh), 1);
    EXPECT_EQ(heard.back(), ModelChange::Kind::PointDeleted);
}

TEST_F(PointDelete, CarriesPlacedPointsPendingMembersAndGroups)
{
    PlaceGroup({ 100, 140, 180 }, 120); // group 0 = 0, 1, 2
    Place(100, 200);                    // 3 and 4: placed, pending, not committed
    Place(180, 200);
    const Vector fourth = model.point(4);
    // A group that names point 1 twice, with mouse positions told apart.
    ASSERT_TRUE(model.appendPending(1, { 1, 1 }));
    ASSERT_TRUE(model.appendPending(0, { 2, 2 }));
    ASSERT_TRUE(model.appendPending(1, { 3, 3 }));
    // Only the picks.
    model.pendingPoints.erase(model.pendingPoints.begin(), model.pendingPoints.begin() + 2);
    model.pendingMouse.erase(model.pendingMouse.begin(), model.pendingMouse.begin() + 2);
    ASSERT_TRUE(editor.SetSelGroup());             // group 1 = 1, 0, 1
    ASSERT_TRUE(model.appendPending(3, { 5, 5 })); // pending again: 3 and 4
    ASSERT_TRUE(model.appendPending(4, { 6, 6 }));
    Check();

    ASSERT_EQ(editor.DeletePoint(1), CEditController::EditResult::Done);
    Check();
    EXPECT_EQ(model.pointCount(), 4u);
    EXPECT_EQ(model.pointStore.count, 2);
    EXPECT_TRUE(NearVector(model.point(3), fourth)); // the placed point moved down one
    EXPECT_EQ(Members(0), (std::vector<std::uint32_t>{ 0, 1 }));
    EXPECT_EQ(Members(1), (std::vector<std::uint32_t>{ 0 }));
    EXPECT_EQ(model.groupStore.mouseList(1)[0], (Point2{ 2, 2 })); // the entry of point 0 stays
    ASSERT_EQ(model.pendingCount(), 2u);
    EXPECT_EQ(model.pendingPoints[0], 2u);
    EXPECT_EQ(model.pendingPoints[1], 3u);
    EXPECT_EQ(model.pendingMouse[1], (Point2{ 6, 6 }));
    EXPECT_EQ(model.selectedPoint, -1);

    // Set Group commits the carried points at their new indices.
    ASSERT_TRUE(editor.SetGroup(false));
    Check();
    EXPECT_EQ(model.pointStore.count, 4);
    EXPECT_EQ(model.pointStore.point(3).x, fourth.x);
}

TEST_F(PointDelete, TheOnlyPointEmptiesGroupsAndNumberingStartsAgain)
{
    PlaceGroup({ 150 }, 150);
    ASSERT_EQ(editor.DeletePoint(0), CEditController::EditResult::Done);
    Check();
    EXPECT_EQ(model.pointCount(), 0u);
    EXPECT_EQ(model.groupCount, 0u);
    EXPECT_EQ(model.groupStore.nPointLists(), 0u);
    Place(120, 120);
    EXPECT_NE(RootVisual("0"), nullptr);
    Check();
}

TEST_F(PointDelete, TheLastListedPointEmptiesGroupsButKeepsAPlacedPoint)
{
    PlaceGroup({ 150 }, 150);
    const Vector placed = Place(200, 150); // point 1: placed, pending
    ASSERT_EQ(editor.DeletePoint(0), CEditController::EditResult::Done);
    Check();
    EXPECT_EQ(model.groupCount, 0u);
    EXPECT_EQ(model.pointCount(), 1u);
    ASSERT_EQ(model.pendingCount(), 1u);
    EXPECT_EQ(model.pendingPoints[0], 0u);
    EXPECT_TRUE(NearVector(model.point(0), placed));
    ASSERT_TRUE(editor.SetGroup(false));
    Check();
    EXPECT_TRUE(NearVector(model.pointStore.point(0), placed));
}

TEST_F(PointDelete, RefusesPointsThatAreNotListed)
{
    PlaceGroup({ 100, 150 }, 150);
    Place(200, 150); // placed, not committed: not a listed point
    for (const std::uint32_t index : { 2u, 3u, 0xFFFFFFFFu }) {
        EXPECT_EQ(editor.DeletePoint(index), CEditController::EditResult::NotListed) << index;
        EXPECT_EQ(editor.SetPointCoordinates(index, { 1, 2, 3 }), CEditController::EditResult::NotListed) << index;
        EXPECT_EQ(model.pointCount(), 3u);
        Check();
    }
}

TEST_F(PointDelete, SetMovesThatPointEverywhereAndNoOther)
{
    PlaceGroup({ 100, 150, 200 }, 150);
    const Vector other = model.pointStore.point(0);
    ASSERT_EQ(editor.SetPointCoordinates(1, { 0.0f, 2.0f, 3.0f }), CEditController::EditResult::Done);
    Check(); // marker 1 sits at its new vertex, the others where they were
    rm::Vector v;
    ASSERT_EQ(view.FinalMesh()->GetVertex(1, v), rm::OK);
    EXPECT_TRUE(NearVector(ToVector(v), { 0.0f, 2.0f, 3.0f }));
    // One position per point: the stored row and the placed point moved with the vertex.
    EXPECT_TRUE(NearVector(model.pointStore.point(1), { 0.0f, 2.0f, 3.0f }));
    EXPECT_TRUE(NearVector(model.point(1), { 0.0f, 2.0f, 3.0f }));
    EXPECT_TRUE(NearVector(model.point(0), other));
}

using SelectionMesh = EditScene;

TEST_F(SelectionMesh, BoxAlwaysPolygonsFromThreePointsNeverNaN)
{
    struct Case {
        std::vector<Vector> points;
        int faces;
    };
    const Case cases[] = {
        { { { 0, 0, 0 } }, 12 },                          // a zero position vector
        { { { 1, 0, 0 }, { 0, 1, 0 } }, 12 },             // too few for a polygon
        { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }, 14 }, // two polygons, one each way
    };
    for (const Case& c : cases) {
        ASSERT_EQ(editor.BuildSelectionMesh(c.points), CEditController::EditResult::Done);
        const auto& mesh = view.SelectionMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetFaceCount(), c.faces);
        EXPECT_EQ(mesh->GetVertexCount(), 8 + int(c.points.size()));
        EXPECT_EQ(mesh->GetQuality(), 264u);
        for (const rm::Vector& n : mesh->Normals())
            EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
        // Only the newest box hangs in the grid frame.
        const auto& visuals = view.GridFrame()->GetVisuals();
        EXPECT_EQ(std::count_if(visuals.begin(), visuals.end(),
                      [](const auto& v) { return v->GetName() == "selMesh"; }),
            1);
    }
    EXPECT_EQ(editor.BuildSelectionMesh({}), CEditController::EditResult::NotListed);
}

using Stamp = EditScene;

TEST_F(Stamp, CopiesTheGroupOntoItsPointsAndLeavesEarlierPendingMembers)
{
    PlaceGroup({ 100, 150, 200 }, 150);
    model.selectedGroup = 0;
    ASSERT_EQ(editor.BuildSelectionMesh(editor.GroupPointsInGrid(0)), CEditController::EditResult::Done);
    Place(120, 250); // point 3: pending before the stamp
    EXPECT_EQ(editor.StampCopy(), 3u);
    Check();
    EXPECT_EQ(model.groupCount, 2u);
    EXPECT_EQ(Members(1), (std::vector<std::uint32_t>{ 4, 5, 6 }));
    for (std::uint32_t j = 0; j < 3; ++j) {
        EXPECT_TRUE(NearVector(model.pointStore.point(4 + j), model.pointStore.point(j), 1e-3f)) << j;
        EXPECT_EQ(model.groupStore.mouseList(1)[j], model.groupStore.mouseList(0)[j]);
    }
    ASSERT_EQ(model.pendingCount(), 1u);
    EXPECT_EQ(model.pendingPoints[0], 3u);
    EXPECT_EQ(model.pointStore.count, 7); // committed through Set Group's commit
    // No selected group: nothing.
    model.selectedGroup = ModelStore::kNoGroup;
    EXPECT_EQ(editor.StampCopy(), 0u);
    Check();
}

TEST_F(Stamp, StopsAtTheLimitAndSaysModelFullOncePerStamp)
{
    PlaceGroup({ 100, 150, 200 }, 150);
    model.selectedGroup = 0;
    ASSERT_EQ(editor.BuildSelectionMesh(editor.GroupPointsInGrid(0)), CEditController::EditResult::Done);
    const Vector p = model.pointStore.point(0);
    editor.SetPointLimits(10000, ModelStore::kMaxPending);
    while (model.pointCount() < 10000 - 2)
        ASSERT_EQ(AddPoint(target, p, { 0, 0 }), PlaceResult::Placed);
    EXPECT_EQ(editor.StampCopy(), 2u);
    EXPECT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(model.pointCount(), 10000u);
    EXPECT_EQ(Members(1), (std::vector<std::uint32_t>{ 9998, 9999 }));
    // A later stamp is a new action: refused again, it says so again, once.
    EXPECT_EQ(editor.StampCopy(), 0u);
    EXPECT_EQ(responder.messages.size(), 2u);
    Check();
}

TEST_F(Stamp, BrushMakesOneSelectedGroupOnlyInDrawMode)
{
    const std::vector<Vector> samples{ { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 1 }, { 0, 0, 0 }, { 0, -1, -2 } };
    const std::vector<Point2> mouse{ { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 } };
    editor.SetEditMode(kEditSelect);
    EXPECT_EQ(editor.AddBrush(samples, mouse), 0u);
    EXPECT_EQ(model.pointCount(), 0u);
    editor.SetEditMode(kEditDraw);
    EXPECT_EQ(editor.AddBrush({}, {}), 0u);
    ASSERT_EQ(editor.AddBrush(samples, mouse), 5u);
    Check();
    EXPECT_EQ(model.groupCount, 1u);
    EXPECT_EQ(model.selectedGroup, 0u);
    EXPECT_EQ(model.groupStore.pointList(0).count(), 6u); // five members and the reserved entry
    EXPECT_EQ(model.groupStore.mouseList(0)[4], (Point2{ 5, 5 }));
    for (std::uint32_t j = 0; j < 5; ++j)
        EXPECT_TRUE(NearVector(model.pointStore.point(j), samples[j], 1e-3f)) << j;
    EXPECT_EQ(model.pendingCount(), 0u);
}

TEST_F(Stamp, DeleteGroupLeavesNoSelection)
{
    PlaceGroup({ 100 }, 100);
    PlaceGroup({ 150 }, 100);
    PlaceGroup({ 200 }, 100);
    model.selectedGroup = 1;
    ASSERT_EQ(editor.DeleteGroup(1), CEditController::EditResult::Done);
    Check();
    EXPECT_EQ(model.groupCount, 2u);
    EXPECT_EQ(Members(1), (std::vector<std::uint32_t>{ 2 }));
    EXPECT_FALSE(model.hasSelectedGroup());
    EXPECT_EQ(editor.DeleteGroup(2), CEditController::EditResult::NotListed);
}

} // namespace
