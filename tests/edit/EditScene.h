// A small editing scene for the history tests: an offscreen render host, the model, the edit
// controller, the points, groups, faces and material pages, and Capture(): everything an undo is
// to put back, as text, so that a difference names itself in a failure.
#pragma once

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

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace editscene {

// Builds a material record from a name and three colour bytes; any other fields keep
// MaterialRecord's defaults.
inline MaterialRecord Coloured(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    MaterialRecord m;
    m.name = name;
    m.red = r;
    m.green = g;
    m.blue = b;
    return m;
}

// Each row becomes the texts of its cells, each followed by "|", one line per row; an empty list
// gives an empty string.
inline std::string Rows(const ui::ReportList* list)
{
    std::ostringstream out;
    for (int r = 0; r < ui::ItemCount(list); ++r) {
        // The columns the main window gives the lists (none without it): the pages' texts.
        for (int c = 0; c < std::max(ui::ColumnCount(list), 4); ++c)
            out << ui::ItemText(list, r, c).toStdString() << "|";
        out << "\n";
    }
    return out.str();
}

// Everything an undo is to put back, as text: a difference names itself in the failure.
struct State {
    // The three sections hold the model store, the mesh and scene graph, and the page lists; the
    // defaulted == compares all three as strings.
    std::string model;
    std::string scene;
    std::string rows;
    bool operator==(const State&) const = default;
};

// Lets gtest print a whole State when a comparison of two states fails.
inline std::ostream& operator<<(std::ostream& out, const State& s)
{
    return out << "model:\n" << s.model << "scene:\n" << s.scene << "rows:\n" << s.rows;
}

// Equal states, or the lines in which they differ (first as `actual`, then as `expected`).
inline ::testing::AssertionResult SameState(const State& actual, const State& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Joins the sections into one list of lines with "--scene" and "--rows" lines between them, so
    // a reported line number also places a difference in its section.
    const auto lines = [](const State& s) {
        std::vector<std::string> out;
        std::istringstream in(s.model + "--scene\n" + s.scene + "--rows\n" + s.rows);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::vector<std::string> a = lines(actual), e = lines(expected);
    auto failure = ::testing::AssertionFailure();
    for (std::size_t k = 0; k < std::max(a.size(), e.size()); ++k) {
        const std::string& x = k < a.size() ? a[k] : std::string("(none)");
        const std::string& y = k < e.size() ? e[k] : std::string("(none)");
        if (x != y)
            failure << "\nline " << k << ":\n  is:        " << x << "\n  should be: " << y;
    }
    return failure;
}

// The editor refers to the model declared before it and gets no status output; the labels and the
// dialog are children of window, so window deletes them.
struct EditScene {
    ui::ScriptedResponder responder;
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CClipTexture colour;
    CEditController editor{ model, nullptr };
    QWidget window;
    QLabel* frontSwatch = new QLabel(&window);
    QLabel* backSwatch = new QLabel(&window);
    // Stays null until Attach; Capture and Consistent dereference it, so they need Attach (or
    // Build) first.
    CFacePtGrpDlg* host = nullptr;
    QTemporaryDir dir;

    // The scene, the controller and the pages, with an empty model.
    void Attach()
    {
        // The responder answers modal prompts from here on; the destructor removes it again.
        ui::SetModalResponder(&responder);
        // The 350 by 350 view size is the one the walk's pixel checks assume.
        ASSERT_TRUE(view.BuildOffscreen(factory, 350, 350));
        model.setDialogStartValues();
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
        // The swatches get their ids before the dialog is created on the same window.
        ui::SetControlId(frontSwatch, idc::kFrontSwatch);
        ui::SetControlId(backSwatch, idc::kBackSwatch);
        host = new CFacePtGrpDlg(&window, &editor);
        window.resize(800, 600);
    }

    // The small model the undo table starts from.
    void Build()
    {
        Attach();
        // Attach's ASSERT returns only from Attach itself, so a fatal failure there is checked
        // again before building on it.
        if (::testing::Test::HasFatalFailure())
            return;

        // Two groups of four points and a material table.
        for (const int y : { 100, 220 }) {
            for (int k = 0; k < 4; ++k)
                (void)editor.PressInView(60 + 60 * k, y, true);
            ASSERT_TRUE(editor.SetGroup(false));
        }
        // Two materials, and red (index 0) as the front choice.
        editor.ReplaceMaterials({ Coloured("red", 255, 0, 0), Coloured("green", 0, 255, 0) });
        ASSERT_TRUE(editor.ChooseFrontMaterial(0));
    }
    // Clears the responder so that no later test answers its prompts through this scene.
    ~EditScene() { ui::SetModalResponder(nullptr); }

    // Builds the three sections of a State from the model store, the final mesh with markers and
    // scene graph, and the page lists.
    State Capture() const
    {
        State s;
        std::ostringstream m;
        m << "placed";
        for (std::uint32_t i = 0; i < model.pointCount(); ++i)
            m << " (" << model.point(i).x << "," << model.point(i).y << "," << model.point(i).z << ")";
        m << "\npending";
        for (std::uint32_t k = 0; k < model.pendingCount(); ++k)
            m << " " << model.pendingPoints[k] << "@" << model.pendingMouse[k].x << "," << model.pendingMouse[k].y;
        // pointStore.count is a signed int, hence the int loop.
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
        // Only the red and green parts of each colour are written here, as for the material
        // records.
        m << "\nchoice " << model.frontMaterialIndex << " " << model.backMaterialIndex << " " << model.sidedness << " "
          << model.frontColour.r << "," << model.frontColour.g << " " << model.backColour.r << "," << model.backColour.g
          << "\n";
        s.model = m.str();

        std::ostringstream c;
        // Dereferences the final mesh, which exists once BuildOffscreen has succeeded.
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
        // Per point: the centre of its marker mesh, else its marker row's place when the row is
        // shown, else "none".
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
        c << "\nuv";
        for (const rm::TexCoord& uv : mesh.TexCoords())
            c << " " << uv.u << "," << uv.v;
        c << "\nmesh looks " << std::hex << mesh.GetColor() << std::dec << " " << (mesh.GetMaterial() != nullptr) << " "
          << (mesh.GetTexture() != nullptr);
        // The scene group is written only when the view has one.
        if (const auto& group = view.SceneGroup()) {
            c << "\nscene group: " << group->GetVisuals().size() << " visuals, frames";
            for (const auto& child : group->GetChildren())
                c << " " << child->GetVisuals().size() << "/" << child->GetChildren().size();
        }
        // -1 stands for no selection mesh, so an empty box and no box differ.
        c << "\nbox " << (view.SelectionMesh() ? view.SelectionMesh()->GetVertexCount() : -1) << "\n";
        s.scene = c.str();

        // A group's members read "0, 1, " as made and "0,1," once a Delete of a point rewrote the
        // rows; an undo or redo that refills the rows shows the first form: the same members.
        std::string groups = Rows(host->m_groups->m_list);
        // Erases the space after each ", " (at + 1), turning "0, 1, " into "0,1,"; the search goes
        // on from the next member.
        for (std::size_t at = 0; (at = groups.find(", ", at)) != std::string::npos;)
            groups.erase(at + 1, 1);
        // Points, groups, faces and materials in that order with "--" lines between; the walk's
        // Shown finds the groups block by the first two separators.
        s.rows = Rows(host->m_points->m_list) + "--\n" + groups + "--\n"
            + Rows(host->m_faces->m_list) + "--\n" + Rows(host->m_materials->m_list);
        return s;
    }

    // The same consistency check as the tests use, with the points page's list included and the
    // step named in the trace.
    void Consistent(const char* what)
    {
        SCOPED_TRACE(what);
        ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame(), host->m_points->m_list);
    }

    // A file inside the scene's temporary directory, which goes away with the scene.
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
};

} // namespace editscene
