// The edit history, one row per user action: each is applied to a small model (two groups of four
// points, two materials), then undone (everything equals the state before: model, final mesh,
// markers, selection box and the pages' rows) and redone (everything equals the state after).
// The consistency check runs after every undo and redo.
#include "edit/EditScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using UndoTable = editscene::EditScene;
using editscene::Coloured;
using editscene::SameState;
using editscene::State;

// One table entry: prepare runs before the history counters and the "before" snapshot are taken,
// so its own steps never count against the action. When recorded is false, the action is expected
// to be refused, and the row is only checked for leaving state and history untouched.
struct Row {
    const char* name;
    // What comes before (steps of its own, not the row's).
    std::function<void(UndoTable&)> prepare;
    // The action: one step (or none when refused).
    std::function<void(UndoTable&)> action;
    bool recorded = true;
};

// A prepare that does nothing, so the action runs on the freshly built model.
const auto kNothing = [](UndoTable&) {};

// Runs a row on a fresh scene, so rows cannot leak into one another. The order is: build, prepare,
// snapshot, act, snapshot, then undo and redo twice, each compared against a snapshot.
void RunRow(const Row& row)
{
    // All rows run inside one test, so this names the row in every failure reported below.
    SCOPED_TRACE(row.name);
    auto t = std::make_unique<UndoTable>();
    t->Build();
    // An ASSERT inside a row's lambda only returns from that lambda, so after each callback the
    // run checks for a fatal failure and stops rather than compare against a half-done state.
    if (::testing::Test::HasFatalFailure())
        return;
    row.prepare(*t);
    if (::testing::Test::HasFatalFailure())
        return;
    // Read after prepare, so only the action's step is counted. For example, twoClicks leaves two
    // steps, and the mirror action must make the count three.
    const std::size_t steps = t->editor.History().Count();
    const std::size_t position = t->editor.History().Position();
    const State before = t->Capture();
    row.action(*t);
    if (::testing::Test::HasFatalFailure())
        return;
    const State after = t->Capture();
    // A refused action is not undone or redone: there is no step to take back.
    if (!row.recorded) {
        EXPECT_TRUE(SameState(after, before)) << "a refused action changes nothing";
        EXPECT_EQ(t->editor.History().Count(), steps) << "a refused action records nothing";
        EXPECT_EQ(t->editor.History().Position(), position);
        return;
    }
    // A recorded action must change something; otherwise the undo and redo comparisons below would
    // pass without testing anything.
    EXPECT_NE(after, before);
    // One step: a drag trail, a run of nudges of one point, presses of one key each merge.
    EXPECT_EQ(t->editor.History().Count(), steps + 1);
    ASSERT_TRUE(t->editor.CanUndo());
    // Kept so that the redo side must carry the same label once the step is undone.
    const std::string name = t->editor.UndoName();
    EXPECT_FALSE(name.empty());

    ASSERT_TRUE(t->editor.Undo());
    EXPECT_TRUE(SameState(t->Capture(), before)) << "undone";
    t->Consistent("after the undo");
    // The undone step has moved to the redo side with its label intact.
    EXPECT_EQ(t->editor.RedoName(), name);

    ASSERT_TRUE(t->editor.Redo());
    EXPECT_TRUE(SameState(t->Capture(), after)) << "redone";
    t->Consistent("after the redo");

    // Once more both ways: the step stays good.
    ASSERT_TRUE(t->editor.Undo());
    // The second round shows that the redo rebuilt a step that can be undone again, rather than
    // one used up by the first round.
    EXPECT_TRUE(SameState(t->Capture(), before)) << "undone again";
    ASSERT_TRUE(t->editor.Redo());
    EXPECT_TRUE(SameState(t->Capture(), after)) << "redone again";
}

// Every row runs in sequence within this one test, each on its own scene built by RunRow.
TEST(UndoTable, EveryActionIsOneStepThatUndoesAndRedoesExactly)
{
    // Two presses at different view positions. Their results are ignored; they only leave pending
    // work for the mirror and Set Group rows.
    const auto twoClicks = [](UndoTable& t) {
        (void)t.editor.PressInView(80, 310, true);
        (void)t.editor.PressInView(120, 300, true);
    };
    // Faces between groups 0 and 1 for rows that act on faces. The ASSERT returns from this
    // lambda, and RunRow then sees the fatal failure.
    const auto faces = [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok()); };
    const Row rows[] = {
        { "click places a point", kNothing, [](UndoTable& t) { (void)t.editor.PressInView(300, 300, true); } },
        { "drag trail", kNothing,
            [](UndoTable& t) {
                (void)t.editor.PressInView(40, 300, true);
                // Carried across the moves and updated by each one, starting zeroed.
                Vector last{};
                // Five moves at x = 80, 120, …, 240 on the row y = 300, after the press at x = 40.
                for (int k = 1; k <= 5; ++k)
                    (void)t.editor.MoveInView(40 + 40 * k, 300, { 40 + 40 * k, 300 }, true, last);
                // The model starts with eight points (two groups of four), so the trail must add
                // at least four.
                EXPECT_GE(t.model.pointCount(), 12u);
            } },
        { "mirrored pair", twoClicks, [](UndoTable& t) { t.editor.Mirror(false); } },
        { "Set Group", twoClicks, [](UndoTable& t) { ASSERT_TRUE(t.editor.SetGroup(true)); } },
        { "Set Sel Group",
            [](UndoTable& t) {
                // In select mode, presses pick instead of placing. Points are expected at x = 60
                // and 180 on y = 100, and each press must pick one.
                t.editor.SetEditMode(kEditSelect);
                for (const int x : { 60, 180 })
                    ASSERT_TRUE(t.editor.PressInView(x, 100, true).picked.has_value());
            },
            [](UndoTable& t) { ASSERT_TRUE(t.editor.SetSelGroup()); } },
        { "Delete of a point", faces,
            [](UndoTable& t) { ASSERT_EQ(t.editor.DeletePoint(1), CEditController::EditResult::Done); } },
        { "Set of a point", kNothing,
            [](UndoTable& t) {
                // Moves point 2 to (1, 2, 3) through the same path as the Set dialog.
                ASSERT_EQ(t.editor.SetPointCoordinates(2, { 1, 2, 3 }), CEditController::EditResult::Done);
            } },
        { "nudge run of one point", [](UndoTable& t) { t.editor.SelectPoint(5); },
            [](UndoTable& t) {
                // Three nudges of (0.5, 0, −0.25) to the one selected point. RunRow expects them
                // to merge into a single step.
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE(t.editor.NudgeSelectedPoint(0.5f, 0, -0.25f).has_value());
            } },
        { "group Delete", kNothing,
            [](UndoTable& t) { ASSERT_EQ(t.editor.DeleteGroup(0), CEditController::EditResult::Done); } },
        { "stamp",
            [](UndoTable& t) {
                // Selects group 1 and builds a selection mesh from its grid points, scaled by 1.5
                // on each axis. StampCopy then reports four copied points.
                t.editor.SelectGroup(1);
                ASSERT_EQ(t.editor.BuildSelectionMesh(t.editor.GroupPointsInGrid(1)), CEditController::EditResult::Done);
                ASSERT_TRUE(t.editor.ScaleSelectionMesh(1.5f, 1.5f, 1.5f));
            },
            [](UndoTable& t) { ASSERT_EQ(t.editor.StampCopy(), 4u); } },
        { "brush", kNothing,
            [](UndoTable& t) {
                // Three samples, each with its mouse position; AddBrush returns the number it
                // added.
                const Vector samples[] = { { 1, 1, 0 }, { 2, 1, 0 }, { 3, 2, 0 } };
                const Point2 mouse[] = { { 1, 1 }, { 2, 2 }, { 3, 3 } };
                ASSERT_EQ(t.editor.AddBrush(samples, mouse), 3u);
            } },
        { "Auto Face", kNothing, [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(0, 1, true).ok()); } },
        { "one-sided Auto Face over faces of their own looks",
            [](UndoTable& t) {
                // Faces get their own back look from material 1. The back choice is then cleared,
                // so the action's reverse AutoFace runs over faces whose looks it must keep and
                // restore.
                ASSERT_TRUE(t.editor.ChooseBackMaterial(1));
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_EQ(t.editor.SetFaceMaterial(0, true), FaceBuildStatus::Built);
                t.editor.ClearBackMaterial();
            },
            [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(1, 0, false).ok()); } },
        { "Auto Face over faces whose normals it regenerates",
            [](UndoTable& t) {
                // Moving points 1 and 5 far apart leaves the existing faces' normals stale, so the
                // action's AutoFace has to regenerate them.
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_EQ(t.editor.SetPointCoordinates(1, { 3, -40, 25 }), CEditController::EditResult::Done);
                ASSERT_EQ(t.editor.SetPointCoordinates(5, { -7, 9, -30 }), CEditController::EditResult::Done);
            },
            [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(1, 0, true).ok()); } },
        { "Set As Face", [](UndoTable& t) { t.editor.SelectGroup(0); },
            [](UndoTable& t) { ASSERT_TRUE(t.editor.SetAsFace().ok()); } },
        { "Set Material on a face",
            [](UndoTable& t) {
                // With front choice 1 in place, the action gives face 2 that material.
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(t.editor.ChooseFrontMaterial(1));
            },
            [](UndoTable& t) { ASSERT_EQ(t.editor.SetFaceMaterial(2, false), FaceBuildStatus::Built); } },
        { "Flip of a face", faces, [](UndoTable& t) { ASSERT_EQ(t.editor.FlipFace(1), FaceBuildStatus::Built); } },
        { "snapped click onto a point", [](UndoTable& t) { t.editor.SetSnapping(true); },
            [](UndoTable& t) {
                // A press at (62, 101) lands beside point 0 at (60, 100). With snapping on, it
                // must still add exactly one point and report a point as its snap target.
                const std::uint32_t before = t.model.pointCount();
                (void)t.editor.PressInView(62, 101, true); // beside point 0, placed at (60, 100)
                ASSERT_EQ(t.model.pointCount(), before + 1);
                ASSERT_EQ(t.editor.LastSnapTarget().kind, SnapKind::Point);
            } },
        { "refused Flip (no such face)", faces,
            [](UndoTable& t) { ASSERT_EQ(t.editor.FlipFace(1000), FaceBuildStatus::NoFaceMade); }, false },
        { "back choice", kNothing, [](UndoTable& t) { ASSERT_TRUE(t.editor.ChooseBackMaterial(1)); } },
        { "Clear back", [](UndoTable& t) { ASSERT_TRUE(t.editor.ChooseBackMaterial(1)); },
            [](UndoTable& t) { t.editor.ClearBackMaterial(); } },
        { "material editor OK", kNothing,
            [](UndoTable& t) { t.editor.ReplaceMaterials({ Coloured("blue", 0, 0, 255) }); } },
        { "material editor OK after deleting a record that faces use",
            [](UndoTable& t) {
                // Face 2 is put on material 1 first, so the replacement that removes records
                // changes a material that faces use.
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(t.editor.ChooseFrontMaterial(1));
                ASSERT_EQ(t.editor.SetFaceMaterial(2, false), FaceBuildStatus::Built);
            },
            [](UndoTable& t) { t.editor.ReplaceMaterials({ Coloured("green", 0, 255, 0) }, { -1, 0 }); } },
        { "material editor OK after deleting every record",
            [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok()); },
            [](UndoTable& t) { t.editor.ReplaceMaterials({}, { -1, -1 }); } },
        { "rotate key pressed three times", kNothing,
            [](UndoTable& t) {
                // Three presses of the rotate key, 0.3 each in the XY plane; RunRow expects one
                // merged step.
                for (int k = 0; k < 3; ++k)
                    t.editor.RotatePoints(MeshPlane::XY, 0.3f, 'X');
            } },
        { "scale key", kNothing, [](UndoTable& t) { t.editor.ScalePoints(1.1f, 1.0f, 0.9f, ui::VK_END); } },
        { "Open",
            [](UndoTable& t) {
                // The model is saved with its faces, materials and groups, then reset. Opening the
                // file is therefore a visible change, as the recorded check needs.
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(SaveObjectFile(t.Path("model.qzm"), *t.view.FinalMesh(), t.model.materials,
                    t.model.faceMaterials, t.model.groupStore));
                t.editor.ResetModel();
            },
            [](UndoTable& t) {
                // The saved file is read back and replaces the reset model as one step.
                ObjectFileImage image;
                ASSERT_TRUE(LoadObjectFile(t.Path("model.qzm"), image));
                ASSERT_TRUE(t.editor.ReplaceModel(image));
            } },
        { "import of a .x",
            [](UndoTable& t) {
                // The final mesh is exported as text .x (binary false) so that the action can
                // import it.
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(ExportFinalMesh(t.Path("model.x"), *t.view.FinalMesh(), false));
            },
            [](UndoTable& t) {
                XImportImage image;
                ASSERT_TRUE(ReadXImport(t.Path("model.x"), image));
                ASSERT_TRUE(t.editor.ImportX(image));
            } },
        { "click on an imported model (normals not one per point)",
            [](UndoTable& t) {
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(ExportFinalMesh(t.Path("model.x"), *t.view.FinalMesh(), false));
                XImportImage image;
                ASSERT_TRUE(ReadXImport(t.Path("model.x"), image));
                ASSERT_TRUE(t.editor.ImportX(image));
                // The press below must work on a mesh whose normal count differs from its vertex
                // count.
                ASSERT_NE(t.view.FinalMesh()->Normals().size(), t.view.FinalMesh()->Vertices().size());
            },
            [](UndoTable& t) { (void)t.editor.PressInView(300, 300, true); } },
        { "New", faces, [](UndoTable& t) { t.editor.ResetModel(); } },
        { "Set To Frame", faces, [](UndoTable& t) { ASSERT_TRUE(t.editor.SetToFrame()); } },
        { "refused Set Group (nothing pending)", kNothing,
            [](UndoTable& t) { EXPECT_FALSE(t.editor.SetGroup(false)); }, false },
        { "refused Auto Face (same group twice)", kNothing,
            [](UndoTable& t) { EXPECT_FALSE(t.editor.AutoFace(1, 1, false).ok()); }, false },
        { "refused brush (the model is full): the box stays as it was",
            [](UndoTable& t) { t.editor.SetPointLimits(t.model.pointCount(), ModelStore::kMaxPending); },
            [](UndoTable& t) {
                // The prepare capped points at the current count, so nothing can be added and
                // AddBrush returns 0.
                const Vector samples[] = { { 1, 1, 0 }, { 2, 1, 0 } };
                const Point2 mouse[] = { { 1, 1 }, { 2, 2 } };
                EXPECT_EQ(t.editor.AddBrush(samples, mouse), 0u);
            },
            false },
        { "refused Delete (no such point)", kNothing,
            [](UndoTable& t) { EXPECT_NE(t.editor.DeletePoint(99), CEditController::EditResult::Done); }, false },
    };
    // Rows run one after another; a failed row stops only itself.
    for (const Row& row : rows)
        RunRow(row);
}

} // namespace
