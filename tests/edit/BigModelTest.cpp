// Models beyond the old ceiling of 10 000 points: Open, Delete, Set Sel Group, Auto Face and save
// at 10 001 and 100 001 points, each step undone at the end. The models are built directly (a
// final mesh and two groups saved to an object file), not by simulated clicks.
#include "PickingFixture.h"

#include "edit/EditController.h"
#include "edit/Picking.h"
#include "files/ObjectFile.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/MeshBuilder.h"
#include "support/ModelConsistency.h"

#include <QTemporaryDir>

#include <numeric>
#include <vector>

namespace {

struct BigModel : PickingScene {
    CEditController editor{ model, &status };
    QTemporaryDir dir;

    void SetUp() override
    {
        PickingScene::SetUp();
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
    }

    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // An object file of n points on a plane in two groups (the first half and the rest).
    void WriteModel(const std::string& path, std::uint32_t n)
    {
        auto mesh = rm::MeshBuilder::Create();
        for (std::uint32_t i = 0; i < n; ++i) {
            mesh->AddVertex(float(i % 1000) * 0.1f, float(i / 1000) * 0.1f, -20.0f);
            mesh->AddNormal(1.0f, 1.0f, 0.0f);
        }
        CQTZGROUPSTORE groups;
        std::vector<std::uint32_t> first(n / 2), second(n - n / 2);
        std::iota(first.begin(), first.end(), 0u);
        std::iota(second.begin(), second.end(), n / 2);
        for (const auto* members : { &first, &second }) {
            const std::vector<Point2> mouse(members->size());
            ASSERT_TRUE(groups.appendGroup(*members, mouse, CamGridStats{}));
        }
        MaterialRecord red;
        red.red = 255;
        CQTZULONGARRAY noFaces;
        ASSERT_TRUE(SaveObjectFile(path, *mesh, { red }, noFaces, groups));
    }

    void Check(const char* what)
    {
        SCOPED_TRACE(what);
        ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame());
    }
};

TEST_F(BigModel, OpenDeleteGroupFacesAndSaveBeyondTenThousandPoints)
{
    for (const std::uint32_t n : { 10001u, 100001u }) {
        SCOPED_TRACE(n);
        const std::string path = Path("big.qzm");
        WriteModel(path, n);
        ASSERT_FALSE(HasFatalFailure());

        ObjectFileImage image;
        ASSERT_TRUE(LoadObjectFile(path, image));
        ASSERT_TRUE(editor.ReplaceModel(image));
        ASSERT_EQ(model.pointCount(), n);
        ASSERT_EQ(view.FinalMesh()->GetVertexCount(), int(n));
        Check("open");

        // Delete of the first point: every later point moves down one. Its step keeps what went
        // (the point, its places in the groups), not the model: its size does not grow with n.
        const std::size_t historyBefore = editor.History().Bytes();
        ASSERT_EQ(editor.DeletePoint(0), CEditController::EditResult::Done);
        EXPECT_LT(editor.History().Bytes() - historyBefore, 4096u);
        ASSERT_EQ(model.pointCount(), n - 1);
        EXPECT_FLOAT_EQ(model.point(n - 2).x, float((n - 1) % 1000) * 0.1f);
        Check("delete");

        // A group of points picked from the far end of the model.
        editor.SetEditMode(kEditSelect);
        for (const std::uint32_t p : { n - 2, n - 3, n - 4 })
            ASSERT_TRUE(model.appendPending(p, { 1, 1 }));
        ASSERT_TRUE(editor.SetSelGroup());
        EXPECT_EQ(model.groupCount, 3u);
        Check("group");

        const FaceBuildResult faces = editor.AutoFace(0, 1, false);
        ASSERT_TRUE(faces.ok());
        EXPECT_GT(faces.count, n - 10);
        Check("faces");

        const std::string saved = Path("saved.qzm");
        ASSERT_TRUE(SaveObjectFile(saved, *view.FinalMesh(), model.materials, model.faceMaterials, model.groupStore));
        ObjectFileImage again;
        ASSERT_TRUE(LoadObjectFile(saved, again));
        EXPECT_EQ(again.mesh.vertices.size(), std::size_t(n - 1));

        // Back step by step to the model as opened.
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(editor.Undo());
            Check("undo");
        }
        EXPECT_EQ(model.pointCount(), n);
        EXPECT_EQ(view.FinalMesh()->GetFaceCount(), 0);
        EXPECT_EQ(model.groupCount, 2u);
    }
}

// An opened model's markers are rows; the edits of single points reach them whether a point is
// still a row or its marker became a mesh (selected), and undo brings every marker back as it was.
TEST_F(BigModel, MarkerRowsFollowMovesDeletesTheSelectionAndUndo)
{
    const std::string path = Path("rows.qzm");
    WriteModel(path, 50);
    ASSERT_FALSE(HasFatalFailure());
    ObjectFileImage image;
    ASSERT_TRUE(LoadObjectFile(path, image));
    ASSERT_TRUE(editor.ReplaceModel(image));
    const auto rows = MarkerRows(view);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->RowCount(), 50u);
    const rm::MarkerSet::Rows opened = rows->GetRows();
    Check("open");

    // Point 7 selected from the list: its marker becomes a mesh; a nudge moves the mesh.
    editor.SelectPoint(7);
    ASSERT_TRUE(model.selectedMarker);
    EXPECT_FALSE(rows->Shown(7));
    ASSERT_EQ(editor.NudgeSelectedPoint(0, 0, 1), std::optional<std::uint32_t>(7));
    Check("nudge");
    // Point 20 is still a row: Set moves the row.
    ASSERT_EQ(editor.SetPointCoordinates(20, { 5, 6, 7 }), CEditController::EditResult::Done);
    EXPECT_FLOAT_EQ(rows->Places()[20].x, 5.0f);
    Check("set");
    // Deletes of a row point and of the point whose marker is a mesh.
    ASSERT_EQ(editor.DeletePoint(3), CEditController::EditResult::Done);
    EXPECT_EQ(rows->RowCount(), 49u);
    EXPECT_FLOAT_EQ(rows->Places()[19].x, 5.0f); // point 20 is point 19 now
    Check("delete a row");
    ASSERT_EQ(editor.DeletePoint(6), CEditController::EditResult::Done); // was point 7
    EXPECT_EQ(editor.MarkerOf(6), nullptr);
    Check("delete a mesh");

    while (editor.Undo())
        Check("undo");
    EXPECT_EQ(model.pointCount(), 0u);
    EXPECT_EQ(MarkerRows(view), nullptr); // before the open: no rows
    while (editor.Redo())
        Check("redo");
    ASSERT_EQ(MarkerRows(view), rows);
    EXPECT_EQ(rows->RowCount(), 48u);
    // Undone down to the open: every row where and as the file put it.
    for (int step = 0; step < 4; ++step)
        ASSERT_TRUE(editor.Undo());
    Check("back to the open");
    EXPECT_EQ(rows->Places().size(), opened.places.size());
    for (std::uint32_t i = 0; i < 50; ++i) {
        if (rows->Shown(i))
            EXPECT_FLOAT_EQ(rows->Places()[i].z, opened.places[i].z) << i;
    }
}

} // namespace
