// Face building through the edit controller: Auto Face, Set As Face and Undo on a model of
// numbered points, the looks each side gets, and the refusals that change nothing.
#include "edit/EditController.h"
#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "support/ModelConsistency.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Corners = std::vector<int>;

// Reads the face's vertex indices in corner order, so a face compares as a plain list of point
// numbers and the corner order itself gets checked.
Corners CornersOf(const rm::Face& face)
{
    Corners out;
    for (int c = 0; c < face.GetVertexCount(); ++c)
        out.push_back(face.GetVertexIndex(c));
    return out;
}

// Only the three colour channels are set and the other fields keep their defaults; the tests tell
// records apart by colour alone, packed as 0xAARRGGBB with full alpha, so Coloured(0, 255, 0)
// reads back as 0xFF00FF00.
MaterialRecord Coloured(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    MaterialRecord m;
    m.red = r;
    m.green = g;
    m.blue = b;
    return m;
}

// A model of `points` points on a line (point i at (i, i % 7, 0)), a final mesh whose vertex i is
// point i, one material, and a controller that records what it tells its observers.
struct FaceModel : ::testing::Test {
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    // Members are built in declaration order, so model exists before the editor that is given it.
    CEditController editor{ model, nullptr };
    // Every notice except HistoryChanged, in arrival order, so a test can check the newest with
    // changes.back().
    std::vector<ModelChange> changes;

    void SetUp() override
    {
        view.SetFinalMesh(factory->CreateMeshBuilder());
        editor.AttachView(&view);
        // What the pages hear (the history's own notice left out).
        editor.AddObserver([this](const ModelChange& c) {
            if (c.kind != ModelChange::Kind::HistoryChanged)
                changes.push_back(c);
        });
        // Mesh vertex i and model point i are made in the same loop order at the same spot: x runs
        // 0 to 39 and y is i % 7, so 0 to 6.
        for (int i = 0; i < 40; ++i) {
            Mesh().AddVertex(float(i), float(i % 7), 0.0f);
            Mesh().AddNormal(1.0f, 1.0f, 0.0f);
        }
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(model.appendPoint({ float(i), float(i % 7), 0.0f }));
        // The lone record is green and sits at index 0, so the only valid material index at the
        // start is 0.
        model.materials.push_back(Coloured(0, 255, 0));
    }

    rm::MeshBuilder& Mesh() { return *view.FinalMesh(); }

    // Each point gets a default mouse position and the grid stats are empty; the returned index is
    // groupCount before the bump, so the first group is 0, the next 1.
    std::uint32_t Group(const std::vector<std::uint32_t>& points)
    {
        const std::vector<Point2> mouse(points.size());
        EXPECT_TRUE(model.groupStore.appendGroup(points, mouse, CamGridStats{}));
        return model.groupCount++;
    }

    // A snapshot of every mesh face in mesh order, so whole results and "nothing changed" compare
    // with one equality.
    std::vector<Corners> Faces()
    {
        std::vector<Corners> out;
        for (const auto& face : Mesh().Faces())
            out.push_back(CornersOf(*face));
        return out;
    }

    void ExpectConsistent() { ExpectModelConsistent(model, Mesh(), nullptr, nullptr, nullptr, false); }
};

// name becomes the test's suffix; a and b are the two groups' points, lastToFirst asks for the
// closing face, and faces is the exact expected mesh.
struct AutoFaceCase {
    const char* name;
    std::vector<std::uint32_t> a, b;
    bool lastToFirst;
    std::vector<Corners> faces;
};

class AutoFaceWorked : public FaceModel, public ::testing::WithParamInterface<AutoFaceCase> {};

TEST_P(AutoFaceWorked, MakesTheFacesInOrderWithRowsAndEntries)
{
    const AutoFaceCase& c = GetParam();
    const auto g1 = std::int32_t(Group(c.a));
    const auto g2 = std::int32_t(Group(c.b));
    const FaceBuildResult result = editor.AutoFace(g1, g2, c.lastToFirst);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(Faces(), c.faces);
    // The mesh starts empty, so the first face built is face 0.
    EXPECT_EQ(result.firstFace, 0u);
    EXPECT_EQ(result.count, c.faces.size());
    // Unset sidedness: faces without material, entries -1.
    for (std::uint32_t f = 0; f < model.faceMaterials.count(); ++f)
        EXPECT_EQ(std::int32_t(model.faceMaterials[f]), -1);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().kind, ModelChange::Kind::FacesAdded);
    EXPECT_EQ(changes.back().count, c.faces.size());
    // After a run no group is left selected.
    EXPECT_EQ(model.selectedGroup, ModelStore::kNoGroup);
    ExpectConsistent();
}

// Worked order for 10,11,12 against 20,21,22: triangles alternate (a, b, b next) and (a, b next, a
// next), giving four, then the closing quad (first a, first b, last b, last a) makes five; a
// longer first group fans its rest around the last b, a lone point fans the ring and repeats
// itself as the quad's fourth corner, and one point each yields only the closing quad.
INSTANTIATE_TEST_SUITE_P(Cases, AutoFaceWorked,
    ::testing::Values(
        AutoFaceCase{ "ThreeAgainstThreeClosed", { 10, 11, 12 }, { 20, 21, 22 }, true,
            { { 10, 20, 21 }, { 10, 21, 11 }, { 11, 21, 22 }, { 11, 22, 12 }, { 10, 20, 22, 12 } } },
        AutoFaceCase{ "LongerGroup1FansTheOtherWay", { 10, 11, 12, 13 }, { 20, 21 }, true,
            { { 10, 20, 21 }, { 10, 21, 11 }, { 21, 11, 12 }, { 21, 12, 13 }, { 10, 20, 21, 13 } } },
        AutoFaceCase{ "OnePointAgainstRing", { 10 }, { 20, 21, 22 }, true,
            { { 10, 20, 21 }, { 10, 21, 22 }, { 10, 20, 22, 10 } } },
        AutoFaceCase{ "LongerGroup2Open", { 10, 11 }, { 20, 21, 22, 23 }, false,
            { { 10, 20, 21 }, { 10, 21, 11 }, { 11, 21, 22 }, { 11, 22, 23 } } },
        AutoFaceCase{ "OnePointEachClosedOnly", { 10 }, { 20 }, true, { { 10, 20, 20, 10 } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaceModel, TwoSidedDoublesEveryFaceReversedWithTheBackLooks)
{
    // A second, blue record at index 1 for the back.
    model.materials.push_back(Coloured(0, 0, 255));
    const auto g1 = std::int32_t(Group({ 10, 11, 12 }));
    const auto g2 = std::int32_t(Group({ 20, 21, 22 }));
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    ASSERT_TRUE(editor.ChooseBackMaterial(1));
    ASSERT_EQ(model.sidedness, kTwoSided);
    ASSERT_TRUE(editor.AutoFace(g1, g2, true).ok());
    // Each front face is followed by its back: the first corner stays and the rest reverse, so
    // (10, 20, 21) becomes (10, 21, 20) and the quad (10, 20, 22, 12) becomes (10, 12, 22, 20).
    const std::vector<Corners> expected{ { 10, 20, 21 }, { 10, 21, 20 }, { 10, 21, 11 }, { 10, 11, 21 },
        { 11, 21, 22 }, { 11, 22, 21 }, { 11, 22, 12 }, { 11, 12, 22 }, { 10, 20, 22, 12 }, { 10, 12, 22, 20 } };
    EXPECT_EQ(Faces(), expected);
    for (int f = 0; f < Mesh().GetFaceCount(); ++f) {
        // Even faces are fronts with green record 0, odd faces backs with blue record 1.
        const bool back = f % 2 == 1;
        EXPECT_EQ(model.faceMaterials[std::uint32_t(f)], back ? 1u : 0u) << f;
        EXPECT_EQ(Mesh().GetFace(f)->GetColor(), back ? 0xFF0000FFu : 0xFF00FF00u) << f;
        EXPECT_NE(Mesh().GetFace(f)->GetMaterial(), nullptr) << f;
    }
    ExpectConsistent();
}

TEST_F(FaceModel, OneSidedGivesTheWholeMeshTheLatestFrontChoice)
{
    // Record 1 is (128, 64, 32), which packs to 0xFF804020.
    model.materials.push_back(Coloured(128, 64, 32));
    const auto a = std::int32_t(Group({ 0, 1 }));
    const auto b = std::int32_t(Group({ 2, 3 }));
    const auto c = std::int32_t(Group({ 4, 5 }));
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    ASSERT_TRUE(editor.AutoFace(a, b, false).ok());
    ASSERT_TRUE(editor.ChooseFrontMaterial(1));
    ASSERT_TRUE(editor.AutoFace(b, c, false).ok());
    // Two open runs of two points against two, each making two triangles.
    ASSERT_EQ(Mesh().GetFaceCount(), 4);
    for (const auto& face : Mesh().Faces())
        EXPECT_EQ(face->GetColor(), 0xFF804020u);
    // The per-face list still records each face's own material.
    EXPECT_EQ(model.faceMaterials[0], 0u);
    EXPECT_EQ(model.faceMaterials[3], 1u);
    ExpectConsistent();
}

// Each refusal must leave the mesh untouched and the earlier run still undoable.
TEST_F(FaceModel, RefusalsChangeNothingAndKeepThePreviousRunUndoable)
{
    const auto g1 = std::int32_t(Group({ 10, 11, 12 }));
    const auto g2 = std::int32_t(Group({ 20, 21, 22 }));
    const auto empty = std::int32_t(Group({}));
    const auto far = std::int32_t(Group({ 38, 39, 900 })); // 900 is no point
    ASSERT_TRUE(editor.AutoFace(g1, g2, false).ok());
    const std::vector<Corners> before = Faces();

    struct Refusal {
        std::int32_t g1, g2;
        FaceBuildStatus status;
    };
    // Same group twice, index -1 and index 99 past the groups all count as too few groups; an
    // empty group on either side is refused as empty.
    for (const Refusal& r : { Refusal{ g1, g1, FaceBuildStatus::NotEnoughGroups },
             Refusal{ -1, g2, FaceBuildStatus::NotEnoughGroups }, Refusal{ g1, 99, FaceBuildStatus::NotEnoughGroups },
             Refusal{ g1, empty, FaceBuildStatus::EmptyGroup }, Refusal{ empty, g2, FaceBuildStatus::EmptyGroup } }) {
        EXPECT_EQ(editor.AutoFace(r.g1, r.g2, true).status, r.status) << r.g1 << "," << r.g2;
        EXPECT_EQ(Faces(), before);
        EXPECT_TRUE(editor.CanUndoFaces());
    }
    // A face that names a missing point is not made; the others are.
    const FaceBuildResult partial = editor.AutoFace(g1, far, false);
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial.count, 2u); // (10, 38, 39) and (10, 39, 11); the faces with 900 are left out
    // Skipped faces add no entry, so the per-face list stays one entry per mesh face.
    EXPECT_EQ(model.faceMaterials.count(), std::uint32_t(Mesh().GetFaceCount()));

    // Valid groups remain, so the missing table is the only thing stopping this run.
    model.materials.clear();
    EXPECT_EQ(editor.AutoFace(g1, g2, false).status, FaceBuildStatus::NoMaterials);
    // Both the count and the store are emptied so no group exists.
    model.groupCount = 0;
    model.groupStore.clear();
    EXPECT_EQ(editor.AutoFace(0, 1, false).status, FaceBuildStatus::NoGroups);
}

// Set As Face builds from the selected group only: none selected, then a two-point group, are
// refused before a four-point one builds.
TEST_F(FaceModel, SetAsFaceMakesOnePolygonAndItsReversedBack)
{
    model.materials.push_back(Coloured(0, 0, 255));
    const std::uint32_t g = Group({ 4, 9, 12, 15 });
    const std::uint32_t two = Group({ 1, 2 });
    EXPECT_EQ(editor.SetAsFace().status, FaceBuildStatus::NoGroupSelected);
    model.selectedGroup = two;
    EXPECT_EQ(editor.SetAsFace().status, FaceBuildStatus::TooFewPoints);
    model.selectedGroup = g;
    // Only a back record is chosen, yet a back face is still built.
    ASSERT_TRUE(editor.ChooseBackMaterial(1));
    const FaceBuildResult result = editor.SetAsFace();
    ASSERT_TRUE(result.ok());
    // Unlike Auto Face's backs, this back reverses every corner, first included.
    EXPECT_EQ(Faces(), (std::vector<Corners>{ { 4, 9, 12, 15 }, { 15, 12, 9, 4 } }));
    EXPECT_EQ(std::int32_t(model.faceMaterials[0]), -1); // no front material chosen
    EXPECT_EQ(model.faceMaterials[1], 1u);
    EXPECT_EQ(Mesh().GetFace(0)->GetColor(), 0xFFFFFFFFu) << "a colour never chosen is opaque white";
    EXPECT_EQ(Mesh().GetFace(1)->GetColor(), 0xFF0000FFu);
    ExpectConsistent();
}

// First run: open 3 against 3 makes 4 triangles; second run: closed makes 5 more, 9 in all.
TEST_F(FaceModel, UndoTakesBackTheLatestRunThenTheOneBefore)
{
    const auto g1 = std::int32_t(Group({ 10, 11, 12 }));
    const auto g2 = std::int32_t(Group({ 20, 21, 22 }));
    const auto g3 = std::int32_t(Group({ 30, 31, 32 }));
    ASSERT_TRUE(editor.AutoFace(g1, g2, false).ok());
    ASSERT_TRUE(editor.AutoFace(g2, g3, true).ok());
    ASSERT_EQ(Mesh().GetFaceCount(), 9);
    EXPECT_EQ(editor.UndoFaces(), 5u); // the strip and the closing quad
    EXPECT_EQ(Mesh().GetFaceCount(), 4);
    EXPECT_EQ(changes.back().kind, ModelChange::Kind::FacesRemoved);
    // index is the first removed face, 4, the first face of the later run.
    EXPECT_EQ(changes.back().index, 4u);
    ExpectConsistent();
    // The latest step is now the first run: it goes next, then there is none.
    EXPECT_EQ(editor.UndoFaces(), 4u);
    EXPECT_EQ(Mesh().GetFaceCount(), 0);
    EXPECT_EQ(editor.UndoFaces(), 0u);
    ExpectConsistent();
}

// Undo here takes back only when the newest history step is a face run.
TEST_F(FaceModel, UndoTakesOnlyAFaceRunBack)
{
    const auto g1 = std::int32_t(Group({ 10, 11 }));
    const auto g2 = std::int32_t(Group({ 20, 21 }));
    ASSERT_TRUE(editor.AutoFace(g1, g2, false).ok());
    // Choosing a material is its own history step and now sits on top.
    ASSERT_TRUE(editor.ChooseFrontMaterial(0)); // a later step that is no face run
    EXPECT_FALSE(editor.CanUndoFaces());
    EXPECT_EQ(editor.UndoFaces(), 0u);
    EXPECT_EQ(Mesh().GetFaceCount(), 2);
}

// Texture coordinates come from the bounds of all 40 vertices, not just those used by faces: u = x
// / 39 and v = 1 - y / 6.
TEST_F(FaceModel, TextureCoordinatesAreProjectedOverTheWholeMesh)
{
    const auto g1 = std::int32_t(Group({ 0, 1 }));
    const auto g2 = std::int32_t(Group({ 6, 7 }));
    ASSERT_TRUE(editor.AutoFace(g1, g2, false).ok());
    // x runs 0..39, y 0..6 (point 6 has y 6, the top).
    float u = -1, v = -1;
    // Vertex 0 is at (0, 0): u 0 and, at the bottom, v 1.
    ASSERT_EQ(Mesh().GetTextureCoordinates(0, u, v), rm::OK);
    EXPECT_FLOAT_EQ(u, 0.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // Vertex 6 is at (6, 6): u 6/39 and, at the top, v 0.
    ASSERT_EQ(Mesh().GetTextureCoordinates(6, u, v), rm::OK);
    EXPECT_FLOAT_EQ(u, 6.0f / 39.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(FaceModel, SetFaceMaterialRecordsTheEntryAndRefusesWhatIsNotThere)
{
    model.materials.push_back(Coloured(128, 64, 32));
    const auto g1 = std::int32_t(Group({ 10, 11 }));
    const auto g2 = std::int32_t(Group({ 20, 21 }));
    // Two open points against two make faces 0 and 1 only.
    ASSERT_TRUE(editor.AutoFace(g1, g2, false).ok());
    ASSERT_TRUE(editor.ChooseFrontMaterial(1));
    // false sets face 1 from the front choice, record 1.
    EXPECT_EQ(editor.SetFaceMaterial(1, false), FaceBuildStatus::Built);
    EXPECT_EQ(Mesh().GetFace(1)->GetColor(), 0xFF804020u);
    EXPECT_EQ(model.faceMaterials[1], 1u);
    EXPECT_EQ(changes.back().kind, ModelChange::Kind::FaceChanged);
    // Face 2 does not exist, nor does the largest index.
    EXPECT_EQ(editor.SetFaceMaterial(2, false), FaceBuildStatus::NoFaceMade);
    EXPECT_EQ(editor.SetFaceMaterial(0xFFFFFFFFu, false), FaceBuildStatus::NoFaceMade);
    model.materials.clear();
    // With no records even an existing face is refused.
    EXPECT_EQ(editor.SetFaceMaterial(0, false), FaceBuildStatus::NoMaterials);
}

TEST_F(FaceModel, MaterialChoicesCountOnlyForRecordsThatExist)
{
    // Only record 0 exists, so 1 and -1 are both refused and sidedness stays unset.
    EXPECT_FALSE(editor.ChooseFrontMaterial(1));
    EXPECT_FALSE(editor.ChooseBackMaterial(-1));
    EXPECT_EQ(model.sidedness, kSidednessUnset);
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    EXPECT_EQ(editor.LooksOf(false).colour, 0xFF00FF00u);
    // The table shrinks under the choice: the index stops counting, the colour is white again.
    editor.ReplaceMaterials({});
    EXPECT_EQ(editor.LooksOf(false).index, -1);
    EXPECT_EQ(editor.LooksOf(false).colour, 0xFFFFFFFFu);
    EXPECT_EQ(changes.back().kind, ModelChange::Kind::MaterialsReplaced);
    // Clear ^ makes building one-sided again and drops the back index.
    editor.ReplaceMaterials({ Coloured(1, 2, 3), Coloured(4, 5, 6) });
    // Choosing a back record switches building to two-sided.
    ASSERT_TRUE(editor.ChooseBackMaterial(1));
    EXPECT_EQ(model.sidedness, kTwoSided);
    editor.ClearBackMaterial();
    EXPECT_EQ(model.sidedness, kOneSided);
    EXPECT_EQ(editor.LooksOf(true).index, -1);
}

} // namespace

namespace {

// The material editor's OK after deletions: faces follow their records to their new places, the
// faces of a deleted record take the first one (or none, keeping their colour, when the table is
// empty), the front choice follows its record, and each OK is one step that undo takes back whole.
TEST_F(FaceModel, DeletedMaterialsLeaveNoFaceNamingARecordThatIsGone)
{
    // Red 0, green 1, blue 2.
    model.materials = { Coloured(255, 0, 0), Coloured(0, 255, 0), Coloured(0, 0, 255) };
    ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    // An open 3 against 3 run makes four triangles, all on front record 0.
    ASSERT_TRUE(editor.AutoFace(std::int32_t(Group({ 10, 11, 12 })), std::int32_t(Group({ 20, 21, 22 })), false).ok());
    ASSERT_EQ(model.faceMaterials.count(), 4u);
    ASSERT_TRUE(editor.ChooseFrontMaterial(2));
    ASSERT_EQ(editor.SetFaceMaterial(1, false), FaceBuildStatus::Built);
    ASSERT_TRUE(editor.ChooseFrontMaterial(1));
    ASSERT_EQ(editor.SetFaceMaterial(3, false), FaceBuildStatus::Built);
    // Face 1 was set to blue 2 and face 3 to green 1; faces 0 and 2 keep red 0.
    const std::vector<std::uint32_t> entriesBefore = { 0, 2, 0, 1 };
    std::vector<std::uint32_t> colours;
    for (std::uint32_t f = 0; f < 4; ++f) {
        ASSERT_EQ(model.faceMaterials[f], entriesBefore[f]);
        colours.push_back(Mesh().GetFace(int(f))->GetColor());
    }
    // The blue face's material object, kept to check that renumbering does not rebuild it.
    const auto blueMaterial = Mesh().GetFace(1)->GetMaterial();
    const std::size_t steps = editor.History().Count();

    // Red (0) deleted, green (1) kept at 1, blue (2) now first; a new record at the end.
    editor.ReplaceMaterials({ Coloured(0, 0, 255), Coloured(0, 255, 0), Coloured(9, 9, 9) }, { -1, 1, 0 });
    EXPECT_EQ(editor.History().Count(), steps + 1) << "one step";
    const std::uint32_t expected[] = { 0, 0, 0, 1 };
    for (std::uint32_t f = 0; f < 4; ++f)
        EXPECT_EQ(model.faceMaterials[f], expected[f]) << f;
    EXPECT_EQ(Mesh().GetFace(0)->GetColor(), 0xFF0000FFu) << "a face of the deleted record takes the first's looks";
    EXPECT_EQ(Mesh().GetFace(2)->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(Mesh().GetFace(1)->GetMaterial(), blueMaterial) << "a renumbered face keeps its looks";
    EXPECT_EQ(Mesh().GetFace(3)->GetColor(), colours[3]);
    // The front choice was green (set before face 3), which stays at 1.
    EXPECT_EQ(model.frontMaterialIndex, 1) << "the front choice follows green";
    ExpectConsistent();

    // Undo must bring back every entry, every colour, the three-record table with red first, and
    // the front index together.
    ASSERT_TRUE(editor.Undo());
    for (std::uint32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(model.faceMaterials[f], entriesBefore[f]) << f;
        EXPECT_EQ(Mesh().GetFace(int(f))->GetColor(), colours[f]) << f;
    }
    EXPECT_EQ(model.materials.size(), 3u);
    EXPECT_EQ(model.materials[0].red, 255);
    EXPECT_EQ(model.frontMaterialIndex, 1);
    // Redo replays the same renumbering.
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(model.faceMaterials[0], 0u);
    EXPECT_EQ(Mesh().GetFace(0)->GetColor(), 0xFF0000FFu);

    // Every record deleted: no face names one; they keep their colour and lose their material.
    editor.ReplaceMaterials({}, { -1, -1, -1 });
    for (std::uint32_t f = 0; f < 4; ++f) {
        // An entry naming no record is stored as 0xFFFFFFFF, that is -1.
        EXPECT_EQ(model.faceMaterials[f], 0xFFFFFFFFu) << f;
        EXPECT_EQ(Mesh().GetFace(int(f))->GetMaterial(), nullptr) << f;
    }
    EXPECT_EQ(Mesh().GetFace(0)->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(model.frontMaterialIndex, -1);
    ExpectConsistent();

    // A table handed back without a renumbering keeps the numbers it can and sends the rest to
    // the first record.
    ASSERT_TRUE(editor.Undo());
    editor.ReplaceMaterials({ Coloured(1, 2, 3) });
    EXPECT_EQ(model.faceMaterials[3], 0u);
    EXPECT_EQ(Mesh().GetFace(3)->GetColor(), 0xFF010203u);
    ExpectConsistent();
}

} // namespace
