// The edit history, one row per user action: each is applied to a small model (two groups of four
// points, two materials), then undone (everything equals the state before: model, final mesh,
// markers, selection box and the pages' rows) and redone (everything equals the state after).
// The consistency check runs after every undo and redo.
#include "edit/EditController.h"
#include "edit/Picking.h"
#include "files/DirectXFile.h"
#include "files/ObjectFile.h"
#include "model/ClipTexture.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/PointCtrl.h"
#include "panels/ControlIds.h"
#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/ModelConsistency.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

MaterialRecord Coloured(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    MaterialRecord m;
    m.name = name;
    m.red = r;
    m.green = g;
    m.blue = b;
    return m;
}

std::string Rows(const ui::ReportList* list)
{
    std::ostringstream out;
    for (int r = 0; r < ui::ItemCount(list); ++r) {
        for (int c = 0; c < ui::ColumnCount(list); ++c)
            out << ui::ItemText(list, r, c).toStdString() << "|";
        out << "\n";
    }
    return out.str();
}

// Everything an undo is to put back, as text: a difference names itself in the failure.
struct State {
    std::string model;
    std::string scene;
    std::string rows;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& out, const State& s)
{
    return out << "model:\n" << s.model << "scene:\n" << s.scene << "rows:\n" << s.rows;
}

struct UndoTable {
    ui::ScriptedResponder responder;
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CClipTexture colour;
    CEditController editor{ model, nullptr };
    QWidget window;
    QLabel* frontSwatch = new QLabel(&window);
    QLabel* backSwatch = new QLabel(&window);
    CFacePtGrpDlg* host = nullptr;
    QTemporaryDir dir;

    // The small model every row starts from.
    void Build()
    {
        ui::SetModalResponder(&responder);
        ASSERT_TRUE(view.BuildOffscreen(factory, 350, 350));
        model.setDialogStartValues();
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
        ui::SetControlId(frontSwatch, idc::kFrontSwatch);
        ui::SetControlId(backSwatch, idc::kBackSwatch);
        host = new CFacePtGrpDlg(&window, &editor);
        window.resize(800, 600);

        // Two groups of four points and a material table.
        for (const int y : { 100, 220 }) {
            for (int k = 0; k < 4; ++k)
                (void)editor.PressInView(60 + 60 * k, y, true);
            ASSERT_TRUE(editor.SetGroup(false));
        }
        editor.ReplaceMaterials({ Coloured("red", 255, 0, 0), Coloured("green", 0, 255, 0) });
        ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    }
    ~UndoTable() { ui::SetModalResponder(nullptr); }

    State Capture() const
    {
        State s;
        std::ostringstream m;
        m << "placed";
        for (const Vector& p : model.placed)
            m << " (" << p.x << "," << p.y << "," << p.z << ")";
        m << "\npending";
        for (std::uint32_t k = 0; k < model.pendingCount(); ++k)
            m << " " << model.pendingPoints[k] << "@" << model.pendingMouse[k].x << "," << model.pendingMouse[k].y;
        m << "\nrows " << model.pointStore.count << ":";
        for (int r = 0; r < model.pointStore.count; ++r)
            m << " (" << model.pointStore.x[r] << "," << model.pointStore.y[r] << "," << model.pointStore.z[r] << ")";
        m << "\ngroups " << model.groupCount << ":";
        for (std::uint32_t g = 0; g < model.groupStore.nPointLists(); ++g) {
            m << " [";
            for (const std::uint32_t p : model.groupStore.pointList(g).elements())
                m << p << " ";
            for (const Point2& p : model.groupStore.mouseList(g).elements())
                m << p.x << "," << p.y << " ";
            m << "]";
        }
        m << "\nfaces";
        for (const std::uint32_t f : model.faceMaterials.elements())
            m << " " << f;
        m << "\nmaterials";
        for (const MaterialRecord& r : model.materials)
            m << " " << r.name << ":" << int(r.red) << "," << int(r.green);
        m << "\nchoice " << model.frontMaterialIndex << " " << model.backMaterialIndex << " " << model.sidedness << " "
          << model.frontColour.r << "," << model.frontColour.g << " " << model.backColour.r << "," << model.backColour.g
          << "\n";
        s.model = m.str();

        std::ostringstream c;
        const rm::MeshBuilder& mesh = *view.FinalMesh();
        c << "vertices";
        for (const rm::Vector& v : mesh.Vertices())
            c << " (" << v.x << "," << v.y << "," << v.z << ")";
        c << "\nnormals " << mesh.Normals().size() << "\nfaces";
        for (const auto& face : mesh.Faces()) {
            c << " [";
            for (const rm::FaceCorner& corner : face->Corners())
                c << corner.vertex << " ";
            c << std::hex << face->GetColor() << std::dec << "]";
        }
        c << "\nmarkers";
        for (std::uint32_t i = 0; i < model.pointCount(); ++i) {
            const auto marker = editor.MarkerOf(i);
            if (!marker) {
                const auto rows = MarkerRows(view);
                if (rows && rows->Shown(i))
                    c << " row(" << rows->Places()[i].x << "," << rows->Places()[i].y << "," << rows->Places()[i].z << ")";
                else
                    c << " none";
                continue;
            }
            const rm::Vector centre = consistency::MarkerCentre(*marker);
            c << " (" << centre.x << "," << centre.y << "," << centre.z << ")";
        }
        c << "\nbox " << (view.SelectionMesh() ? view.SelectionMesh()->GetVertexCount() : -1) << "\n";
        s.scene = c.str();

        s.rows = Rows(host->m_points->m_list) + "--\n" + Rows(host->m_groups->m_list) + "--\n"
            + Rows(host->m_faces->m_list) + "--\n" + Rows(host->m_materials->m_list);
        return s;
    }

    void Consistent(const char* what)
    {
        SCOPED_TRACE(what);
        ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame(), host->m_points->m_list);
    }

    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
};

struct Row {
    const char* name;
    // What comes before (steps of its own, not the row's).
    std::function<void(UndoTable&)> prepare;
    // The action: one step (or none when refused).
    std::function<void(UndoTable&)> action;
    bool recorded = true;
};

const auto kNothing = [](UndoTable&) {};

void RunRow(const Row& row)
{
    SCOPED_TRACE(row.name);
    auto t = std::make_unique<UndoTable>();
    t->Build();
    if (::testing::Test::HasFatalFailure())
        return;
    row.prepare(*t);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::size_t steps = t->editor.History().Count();
    const std::size_t position = t->editor.History().Position();
    const State before = t->Capture();
    row.action(*t);
    if (::testing::Test::HasFatalFailure())
        return;
    const State after = t->Capture();
    if (!row.recorded) {
        EXPECT_EQ(after, before) << "a refused action changes nothing";
        EXPECT_EQ(t->editor.History().Count(), steps) << "a refused action records nothing";
        EXPECT_EQ(t->editor.History().Position(), position);
        return;
    }
    EXPECT_NE(after, before);
    // One step: a drag trail, a run of nudges of one point, presses of one key each merge.
    EXPECT_EQ(t->editor.History().Count(), steps + 1);
    ASSERT_TRUE(t->editor.CanUndo());
    const std::string name = t->editor.UndoName();
    EXPECT_FALSE(name.empty());

    ASSERT_TRUE(t->editor.Undo());
    EXPECT_EQ(t->Capture(), before) << "undone";
    t->Consistent("after the undo");
    EXPECT_EQ(t->editor.RedoName(), name);

    ASSERT_TRUE(t->editor.Redo());
    EXPECT_EQ(t->Capture(), after) << "redone";
    t->Consistent("after the redo");

    // Once more both ways: the step stays good.
    ASSERT_TRUE(t->editor.Undo());
    EXPECT_EQ(t->Capture(), before) << "undone again";
    ASSERT_TRUE(t->editor.Redo());
    EXPECT_EQ(t->Capture(), after) << "redone again";
}

TEST(UndoTable, EveryActionIsOneStepThatUndoesAndRedoesExactly)
{
    const auto twoClicks = [](UndoTable& t) {
        (void)t.editor.PressInView(80, 310, true);
        (void)t.editor.PressInView(120, 300, true);
    };
    const auto faces = [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok()); };
    const Row rows[] = {
        { "click places a point", kNothing, [](UndoTable& t) { (void)t.editor.PressInView(300, 300, true); } },
        { "drag trail", kNothing,
            [](UndoTable& t) {
                (void)t.editor.PressInView(40, 300, true);
                Vector last{};
                for (int k = 1; k <= 5; ++k)
                    (void)t.editor.MoveInView(40 + 40 * k, 300, { 40 + 40 * k, 300 }, true, last);
                EXPECT_GE(t.model.pointCount(), 12u);
            } },
        { "mirrored pair", twoClicks, [](UndoTable& t) { t.editor.Mirror(false); } },
        { "Set Group", twoClicks, [](UndoTable& t) { ASSERT_TRUE(t.editor.SetGroup(true)); } },
        { "Set Sel Group",
            [](UndoTable& t) {
                t.editor.SetEditMode(kEditSelect);
                for (const int x : { 60, 180 })
                    ASSERT_TRUE(t.editor.PressInView(x, 100, true).picked.has_value());
            },
            [](UndoTable& t) { ASSERT_TRUE(t.editor.SetSelGroup()); } },
        { "Delete of a point", faces,
            [](UndoTable& t) { ASSERT_EQ(t.editor.DeletePoint(1), CEditController::EditResult::Done); } },
        { "Set of a point", kNothing,
            [](UndoTable& t) {
                ASSERT_EQ(t.editor.SetPointCoordinates(2, { 1, 2, 3 }), CEditController::EditResult::Done);
            } },
        { "nudge run of one point", [](UndoTable& t) { t.editor.SelectPoint(5); },
            [](UndoTable& t) {
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE(t.editor.NudgeSelectedPoint(0.5f, 0, -0.25f).has_value());
            } },
        { "group Delete", kNothing,
            [](UndoTable& t) { ASSERT_EQ(t.editor.DeleteGroup(0), CEditController::EditResult::Done); } },
        { "stamp",
            [](UndoTable& t) {
                t.editor.SelectGroup(1);
                ASSERT_EQ(t.editor.BuildSelectionMesh(t.editor.GroupPointsInGrid(1)), CEditController::EditResult::Done);
                ASSERT_TRUE(t.editor.ScaleSelectionMesh(1.5f, 1.5f, 1.5f));
            },
            [](UndoTable& t) { ASSERT_EQ(t.editor.StampCopy(), 4u); } },
        { "brush", kNothing,
            [](UndoTable& t) {
                const Vector samples[] = { { 1, 1, 0 }, { 2, 1, 0 }, { 3, 2, 0 } };
                const Point2 mouse[] = { { 1, 1 }, { 2, 2 }, { 3, 3 } };
                ASSERT_EQ(t.editor.AddBrush(samples, mouse), 3u);
            } },
        { "Auto Face", kNothing, [](UndoTable& t) { ASSERT_TRUE(t.editor.AutoFace(0, 1, true).ok()); } },
        { "Set As Face", [](UndoTable& t) { t.editor.SelectGroup(0); },
            [](UndoTable& t) { ASSERT_TRUE(t.editor.SetAsFace().ok()); } },
        { "Set Material on a face",
            [](UndoTable& t) {
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(t.editor.ChooseFrontMaterial(1));
            },
            [](UndoTable& t) { ASSERT_EQ(t.editor.SetFaceMaterial(2, false), FaceBuildStatus::Built); } },
        { "back choice", kNothing, [](UndoTable& t) { ASSERT_TRUE(t.editor.ChooseBackMaterial(1)); } },
        { "Clear back", [](UndoTable& t) { ASSERT_TRUE(t.editor.ChooseBackMaterial(1)); },
            [](UndoTable& t) { t.editor.ClearBackMaterial(); } },
        { "material editor OK", kNothing,
            [](UndoTable& t) { t.editor.ReplaceMaterials({ Coloured("blue", 0, 0, 255) }); } },
        { "rotate key pressed three times", kNothing,
            [](UndoTable& t) {
                for (int k = 0; k < 3; ++k)
                    t.editor.RotatePoints(MeshPlane::XY, 0.3f, 'X');
            } },
        { "scale key", kNothing, [](UndoTable& t) { t.editor.ScalePoints(1.1f, 1.0f, 0.9f, ui::VK_END); } },
        { "Open",
            [](UndoTable& t) {
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(SaveObjectFile(t.Path("model.qzm"), *t.view.FinalMesh(), t.model.materials,
                    t.model.faceMaterials, t.model.groupStore));
                t.editor.ResetModel();
            },
            [](UndoTable& t) {
                ObjectFileImage image;
                ASSERT_TRUE(LoadObjectFile(t.Path("model.qzm"), image));
                ASSERT_TRUE(t.editor.ReplaceModel(image));
            } },
        { "import of a .x",
            [](UndoTable& t) {
                ASSERT_TRUE(t.editor.AutoFace(0, 1, false).ok());
                ASSERT_TRUE(ExportFinalMesh(t.Path("model.x"), *t.view.FinalMesh(), false));
            },
            [](UndoTable& t) {
                XImportImage image;
                ASSERT_TRUE(ReadXImport(t.Path("model.x"), image));
                ASSERT_TRUE(t.editor.ImportX(image));
            } },
        { "New", faces, [](UndoTable& t) { t.editor.ResetModel(); } },
        { "Set To Frame", faces, [](UndoTable& t) { ASSERT_TRUE(t.editor.SetToFrame()); } },
        { "refused Set Group (nothing pending)", kNothing,
            [](UndoTable& t) { EXPECT_FALSE(t.editor.SetGroup(false)); }, false },
        { "refused Auto Face (same group twice)", kNothing,
            [](UndoTable& t) { EXPECT_FALSE(t.editor.AutoFace(1, 1, false).ok()); }, false },
        { "refused Delete (no such point)", kNothing,
            [](UndoTable& t) { EXPECT_NE(t.editor.DeletePoint(99), CEditController::EditResult::Done); }, false },
    };
    for (const Row& row : rows)
        RunRow(row);
}

} // namespace
