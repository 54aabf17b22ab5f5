// The whole-model edits against a scene without a window: a replacement that runs out of memory
// at any step changes nothing, and an import with frames leaves the model alone.
#include "PickingFixture.h"

#include "edit/EditController.h"
#include "edit/Picking.h"
#include "files/ObjectFileImage.h"
#include "files/OpenProgress.h"
#include "files/XImport.h"
#include "model/GrowableArray.h"
#include "support/ModelConsistency.h"

#include <algorithm>

namespace {

// Extends the picking scene with an editor over the fixture's model and status sink. Each test
// starts from three placed points closed into one group, so a failed or cancelled edit must leave
// exactly that state.
struct FileEdits : PickingScene {
    CEditController editor{model, &status};
    // Counts ModelReplaced notifications only. A failed or cancelled open must leave it at 0, and
    // each successful replacement raises it by one.
    int replaced = 0;

    void SetUp() override
    {
        PickingScene::SetUp();
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
        // The comparison yields a bool that adds as 0 or 1, so changes of any other kind leave the
        // count alone.
        editor.AddObserver([this](const ModelChange& c) { replaced += c.kind == ModelChange::Kind::ModelReplaced; });
        for (const auto& at : { QPoint(100, 100), QPoint(200, 120), QPoint(150, 220) })
            Place(at.x(), at.y());
        // After SetGroup(false) the model holds one group over the three points, which is the
        // group count the failure checks below expect to survive.
        ASSERT_TRUE(editor.SetGroup(false));
    }

    // Checks the model against the view's final mesh, scene root and marker frame. It runs after
    // every edit attempt, whether that attempt failed, was cancelled or succeeded.
    void ExpectConsistent() { ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame()); }
};

// Four vertices at (i, i*i, -1) and two faces. There are two groups, {0, 1} and {2, 3, 0}, so
// point 0 belongs to both, and every member's mouse position is (5, 6).
ObjectFileImage FourPointsTwoGroups()
{
    ObjectFileImage image;
    for (int i = 0; i < 4; ++i)
        image.mesh.vertices.push_back({ { float(i), float(i * i), -1.0f }, {}, 0, 0 });
    image.mesh.faces = { { 0, 1, 2 }, { 0, 2, 3 } };
    image.mesh.faceMaterials = { kNoMaterial, kNoMaterial };
    for (const std::vector<std::uint32_t>& members : { std::vector<std::uint32_t>{ 0, 1 }, { 2, 3, 0 } }) {
        ObjectFileGroup group;
        group.points = members;
        group.mouse.assign(members.size(), Point2{ 5, 6 });
        image.groups.push_back(group);
    }
    return image;
}

TEST_F(FileEdits, ReplacingTheModelIsAllOrNothingWhateverAllocationFails)
{
    const ObjectFileImage image = FourPointsTwoGroups();
    const auto oldMesh = view.FinalMesh();
    bool succeeded = false;
    // Each pass arms qtz::FailAllocations with the next skip value and stops at the first pass
    // whose replacement succeeds, with at most 64 tries.
    for (unsigned skip = 0; skip < 64 && !succeeded; ++skip) {
        SCOPED_TRACE(skip);
        qtz::FailAllocations(skip);
        const FileResult result = editor.ReplaceModel(image);
        // Allocation failure is reset straight after the call, so the checks below allocate
        // normally.
        qtz::FailAllocations(0, 0);
        succeeded = result.ok;
        if (!succeeded) {
            // The old final mesh must still be the very same object, not a rebuilt copy, and the
            // point count, group count and notification count must be unchanged.
            EXPECT_EQ(view.FinalMesh(), oldMesh);
            EXPECT_EQ(model.pointCount(), 3u);
            EXPECT_EQ(model.groupCount, 1u);
            EXPECT_EQ(replaced, 0);
        }
        ExpectConsistent();
    }
    ASSERT_TRUE(succeeded);
    EXPECT_EQ(model.pointCount(), 4u);
    EXPECT_EQ(model.groupCount, 2u);
    EXPECT_EQ(model.pendingCount(), 0u);
    EXPECT_EQ(replaced, 1);
    // The points' markers are the rows of one visual of the marker frame, row i for point i.
    ASSERT_EQ(view.MarkerFrame()->GetVisuals().size(), 1u);
    // The marker rows number one per model point, so four here.
    const auto rows = MarkerRows(view);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RowCount(), 4u);
}

TEST_F(FileEdits, AnImportWithFramesJoinsTheSceneAndLeavesTheModel)
{
    XImportImage image;
    image.frames.push_back({ "Frame", kNoFrame, kIdentity16 });
    KeptMesh part;
    part.mesh.vertices = { { { 0, 0, 0 }, {}, 0, 0 }, { { 1, 0, 0 }, {}, 0, 0 }, { { 0, 1, 0 }, {}, 0, 0 } };
    part.mesh.faces = { { 0, 1, 2 } };
    part.frame = 0;
    image.meshes.push_back(part);
    // The child count is recorded so the import can be shown to add exactly one child to the scene
    // group.
    const std::size_t children = view.SceneGroup()->GetChildren().size();
    const auto mesh = view.FinalMesh();
    ASSERT_TRUE(editor.ImportX(image));
    EXPECT_EQ(view.SceneGroup()->GetChildren().size(), children + 1);
    EXPECT_EQ(view.FinalMesh(), mesh);
    EXPECT_EQ(model.pointCount(), 3u);
    EXPECT_EQ(replaced, 0);
    ExpectConsistent();

    // Without the frame, the mesh becomes the model.
    image.frames.clear();
    // With the frame list cleared, the mesh must name no frame. The import then replaces the
    // model: its 3 vertices become 3 points, no groups, and one per-face material entry for its
    // one face.
    image.meshes[0].frame = kNoFrame;
    ASSERT_TRUE(editor.ImportX(image));
    EXPECT_NE(view.FinalMesh(), mesh);
    EXPECT_EQ(model.pointCount(), 3u);
    EXPECT_EQ(model.groupCount, 0u);
    EXPECT_EQ(model.faceMaterials.count(), 1u);
    EXPECT_EQ(replaced, 1);
    ExpectConsistent();
}

// What an open may change: the model's counts, the final mesh, the markers, the scene group, the
// history.
struct Seen {
    std::uint32_t points = 0, groups = 0;
    std::shared_ptr<rm::MeshBuilder> mesh;
    std::vector<std::shared_ptr<rm::Visual>> markers, groupVisuals;
    std::vector<std::shared_ptr<rm::Frame>> groupChildren;
    std::string undoName;
    // The defaulted comparison compares shared_ptrs by identity, so a rebuilt mesh or marker
    // counts as a change even if its contents are equal.
    bool operator==(const Seen&) const = default;
};

// Copies the handle lists, so a later open that changes the scene cannot alter a snapshot taken
// before it.
Seen See(const FileEdits& t)
{
    return { t.model.pointCount(), t.model.groupCount, t.view.FinalMesh(), t.view.MarkerFrame()->GetVisuals(),
             t.view.SceneGroup()->GetVisuals(), t.view.SceneGroup()->GetChildren(), t.editor.UndoName() };
}

// A quad of four vertices and two faces with no frame, so ImportX makes it the model, giving the 4
// points checked after the uncancelled import.
XImportImage FramelessImport()
{
    XImportImage image;
    KeptMesh part;
    part.mesh.vertices = { { { 0, 0, 0 }, {}, 0, 0 }, { { 1, 0, 0 }, {}, 0, 0 }, { { 0, 1, 0 }, {}, 0, 0 }, { { 1, 1, 0 }, {}, 0, 0 } };
    part.mesh.faces = { { 0, 1, 2 }, { 1, 3, 2 } };
    part.mesh.faceMaterials = { kNoMaterial, kNoMaterial };
    image.meshes.push_back(part);
    return image;
}

TEST_F(FileEdits, AnOpenToldToStopAtAnyStageChangesNothing)
{
    const ObjectFileImage file = FourPointsTwoGroups();
    const XImportImage import = FramelessImport();
    const Seen before = See(*this);
    // The share at which the report says stop: building the mesh, its end, the markers' end.
    for (const double stopAt : { kOpenParsed, kOpenBuilt, kOpenMarked }) {
        for (const bool object : { true, false }) {
            SCOPED_TRACE(testing::Message() << "stop at " << stopAt << (object ? " (object file)" : " (.x)"));
            std::vector<double> told;
            // Returns false once the reported share reaches stopAt. For example, with stopAt =
            // kOpenBuilt, every earlier share returns true and kOpenBuilt returns false.
            const OpenProgressReport report = [&](double done) {
                told.push_back(done);
                return done < stopAt;
            };
            const FileResult result = object ? editor.ReplaceModel(file, report) : editor.ImportX(import, report);
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.cancelled);
            // The last share heard being stopAt shows the open stopped at that very stage. The
            // sortedness check shows the shares never went backwards.
            EXPECT_EQ(told.back(), stopAt);
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
            // Seen also compares the undo name, so a cancelled open must not leave a history step
            // either.
            EXPECT_TRUE(See(*this) == before);
            EXPECT_EQ(replaced, 0);
            ExpectConsistent();
        }
    }
    // Not stopped, the report hears the stages through to the markers.
    std::vector<double> told;
    // A report that always returns true lets the open run to the end, and its last share is
    // kOpenMarked.
    ASSERT_TRUE(editor.ImportX(import, [&](double done) { told.push_back(done); return true; }));
    EXPECT_EQ(told.back(), kOpenMarked);
    EXPECT_EQ(model.pointCount(), 4u);
    ExpectConsistent();
}

TEST_F(FileEdits, UndoAndRedoOfAnOpenSwapTheSameModelsAndMarkersBackAndForth)
{
    const Seen before = See(*this);
    ASSERT_TRUE(editor.ReplaceModel(FourPointsTwoGroups()));
    const Seen after = See(*this);
    ASSERT_EQ(after.points, 4u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(editor.Undo());
        const Seen now = See(*this);
        // The snapshots compare by object identity, so undo and redo must swap back the same
        // meshes and marker visuals rather than build new ones, and must do so over two rounds.
        EXPECT_TRUE(now == before);
        ExpectConsistent();
        ASSERT_TRUE(editor.Redo());
        EXPECT_TRUE(See(*this) == after);
        ExpectConsistent();
    }
}

} // namespace
