// Models of other programs in the running window: the open dialog's "All supported files", a
// file named at start and a file dropped on the window fill the model as one undoable step, the
// title names the file, Save offers an object file, and a broken file changes nothing.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/ModelConsistency.h"
#include "support/TestLoops.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/PointCtrl.h"
#include "view/SceneView.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>



namespace {

void CheckOpenedModel(CVelmoraDlg& window)
{
    // Checks that the model, the view's final mesh, scene root and marker frame, and the points
    // list all agree. Each test calls it after an open or an undo.
    CSceneView& view = *window.m_view;
    ExpectModelConsistent(window.m_model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame(),
        window.m_panels->m_points->m_list);
}

QString WriteModel(const QTemporaryDir& dir, const QString& name, const std::string& text)
{
    // Binary mode keeps each "\n" as written. The unnamed stream is closed at the end of its
    // statement, so the file is complete before the path is returned.
    const QString path = dir.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    return path;
}

// A cube of 8 points and 6 quads with per-face normals and two materials.
const char kCube[] = R"(mtllib cube.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 0 1 0
vn -1 0 0
vn 1 0 0
usemtl red
f 1//1 4//1 3//1 2//1
f 5//2 6//2 7//2 8//2
f 1//3 2//3 6//3 5//3
usemtl blue
f 4//4 8//4 7//4 3//4
f 1//5 5//5 8//5 4//5
f 2//6 3//6 7//6 6//6
)";
// The two materials named by the cube's usemtl lines: red has diffuse 1 0 0 and blue has 0 0 1.
const char kCubeMtl[] = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";

// A single STL facet, so opening it gives 3 points.
const char kTriangleStl[] = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 2 0 0\nvertex 0 2 0\n"
                            "endloop\nendfacet\nendsolid t\n";

void Drop(CVelmoraDlg& window, const QList<QUrl>& urls)
{
    // Sends a drag-enter and then a drop with the given URLs at one point of the window, in the
    // order a real drag delivers them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &drop);
    QTest::qWait(50); // the open follows the drop
}

} // namespace

TEST(OpenOtherModels, AllSupportedFilesOpensAnObjAsOneUndoableStep)
{
    // Opens the cube through the open command with scripted answers. It checks the filters
    // offered, the filled model and title, and what Save proposes, then that one Undo takes the
    // whole open back.
    QTemporaryDir dir;
    WriteModel(dir, "cube.mtl", kCubeMtl);
    const QString cube = WriteModel(dir, "cube.obj", kCube);
    ui::ScriptedResponder responder;
    testing_app::WithWindow([&](CVelmoraDlg& window) {
        const std::size_t materialsBefore = window.m_model.materials.size();
        // The answers are queued before the command runs, which takes them when it shows its
        // dialog.
        responder.fileAnswers.push_back(cube);
        responder.filterAnswers.push_back(1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        ASSERT_FALSE(responder.files.empty());
        // The filter string separates entries with ";;", the Qt file-dialog convention, so
        // splitting gives one entry per filter.
        const QStringList filters = responder.files.back().filter.split(";;");
        ASSERT_EQ(filters.size(), 3);
        EXPECT_TRUE(filters[0].startsWith("All supported files (*.qzm *.x *.obj")) << filters[0].toStdString();
        for (const char* pattern : {"*.gltf", "*.glb", "*.stl", "*.ply", "*.dae", "*.3ds", "*.fbx"})
            EXPECT_TRUE(filters[0].contains(pattern)) << pattern;
        EXPECT_EQ(filters[1], "DirectX Files (*.x)");
        EXPECT_EQ(filters[2], "Quartz Object Files (*.qzm)");
        // gtest evaluates the streamed text only when the check fails, so front() is read only
        // when a message exists.
        EXPECT_TRUE(responder.messages.empty()) << responder.messages.front().text.toStdString();

        EXPECT_EQ(window.m_model.pointCount(), 8u);
        EXPECT_EQ(window.m_view->FinalMesh()->GetFaceCount(), 6);
        // The cube's materials come after any existing ones. Face 0, in the red block, maps to
        // index materialsBefore, and face 5, in the blue block, to materialsBefore + 1; red's Kd 1
        // 0 0 shows as red 255.
        ASSERT_EQ(window.m_model.materials.size(), materialsBefore + 2);
        EXPECT_EQ(window.m_model.materials[materialsBefore].red, 255);
        EXPECT_EQ(window.m_model.materials[materialsBefore + 1].blue, 255);
        EXPECT_EQ(window.m_model.faceMaterials[0], materialsBefore);
        EXPECT_EQ(window.m_model.faceMaterials[5], materialsBefore + 1);
        EXPECT_TRUE(window.windowTitle().startsWith("cube.obj")) << window.windowTitle().toStdString();
        CheckOpenedModel(window);

        // Save offers an object file of the same name.
        window.OnCommand(cmd::ID_FILE_SAVE); // no answer: the dialog is cancelled
        // Even though the dialog was cancelled, it was offered "cube.qzm": the opened file's name
        // with the object-file suffix.
        EXPECT_EQ(responder.files.back().fileName, QStringLiteral("cube.qzm"));
        EXPECT_EQ(responder.files.back().filterIndex, 1);

        // One Undo restores zero points and the old material count, which shows the open was
        // recorded as a single step.
        ASSERT_TRUE(window.Editor().Undo());
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        EXPECT_EQ(window.m_model.materials.size(), materialsBefore);
        CheckOpenedModel(window);
    });
}

TEST(OpenOtherModels, ABrokenFileIsToldWithItsLineAndChangesNothing)
{
    // A good STL opens first. Then an OBJ that names a missing point fails with a message giving
    // the file, line and point, and the STL model and title stay as they were.
    QTemporaryDir dir;
    const QString good = WriteModel(dir, "tri.stl", kTriangleStl);
    const QString bad = WriteModel(dir, "bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
    ui::ScriptedResponder responder;
    testing_app::WithWindow([&](CVelmoraDlg& window) {
        responder.fileAnswers.push_back(good);
        responder.filterAnswers.push_back(1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        ASSERT_EQ(window.m_model.pointCount(), 3u);
        const QString title = window.windowTitle();
        responder.fileAnswers.push_back(bad);
        responder.filterAnswers.push_back(1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        // Exactly one message, since the good open produced none.
        ASSERT_EQ(responder.messages.size(), 1u);
        const QString text = responder.messages.back().text;
        EXPECT_TRUE(text.contains("bad.obj line 3")) << text.toStdString();
        EXPECT_TRUE(text.contains("point 3")) << text.toStdString();
        EXPECT_EQ(window.m_model.pointCount(), 3u);
        EXPECT_EQ(window.windowTitle(), title);
        CheckOpenedModel(window);
    });
}

TEST(OpenOtherModels, AFileNamedAtStartOpensByItsSuffix)
{
    // Opens a file given at start-up, with no open dialog; the .stl suffix alone decides how it is
    // read.
    QTemporaryDir dir;
    const QString stl = WriteModel(dir, "start.stl", kTriangleStl);
    // The responder collects any message shown during the run; none is expected.
    ui::ScriptedResponder responder;
    CVelmoraDlg window{TestLoops()};
    EXPECT_TRUE(testing_app::RunWithStartupFile(window, stl));
    EXPECT_EQ(window.m_model.pointCount(), 3u);
    EXPECT_TRUE(window.windowTitle().startsWith("start.stl")) << window.windowTitle().toStdString();
    EXPECT_TRUE(responder.messages.empty());
}

TEST(OpenOtherModels, ADroppedFileOpensAfterTheUnsavedWorkQuestion)
{
    // Drops files on the running window. Drops that are not exactly one local file are ignored, a
    // good drop opens, and with unsaved work the answer to the question decides.
    QTemporaryDir dir;
    WriteModel(dir, "cube.mtl", kCubeMtl);
    const QString cube = WriteModel(dir, "cube.obj", kCube);
    const QString stl = WriteModel(dir, "tri.stl", kTriangleStl);
    ui::ScriptedResponder responder;
    testing_app::WithWindow([&](CVelmoraDlg& window) {
        EXPECT_TRUE(window.acceptDrops());
        // Two files, or a file that is not local, are no drop for us.
        Drop(window, {QUrl::fromLocalFile(cube), QUrl::fromLocalFile(stl)});
        Drop(window, {QUrl("http://example.com/cube.obj")});
        // Both refused drops leave the empty model at 0 points.
        EXPECT_EQ(window.m_model.pointCount(), 0u);

        Drop(window, {QUrl::fromLocalFile(cube)});
        ASSERT_EQ(window.m_model.pointCount(), 8u);
        EXPECT_TRUE(window.windowTitle().startsWith("cube.obj"));
        // Unsaved work (the open taken back, then a group drawn): Cancel keeps it, Discard lets
        // the dropped file in.
        ASSERT_TRUE(window.Editor().Undo());
        EXPECT_FALSE(window.isWindowModified()) << "the work before the open, as it was";
        testing_app::MakeAGroup(window);
        responder.messageAnswers.push_back(ui::IDCANCEL);
        Drop(window, {QUrl::fromLocalFile(stl)});
        ASSERT_EQ(responder.messages.size(), 1u);
        // Cancel keeps the model's 2 points, and the file is not opened.
        EXPECT_EQ(window.m_model.pointCount(), 2u);
        responder.messageAnswers.push_back(ui::IDNO);
        Drop(window, {QUrl::fromLocalFile(stl)});
        // IDNO, the Discard answer, lets the triangle replace the work: 3 points, and the title
        // names tri.stl.
        EXPECT_EQ(window.m_model.pointCount(), 3u);
        EXPECT_TRUE(window.windowTitle().startsWith("tri.stl"));
        CheckOpenedModel(window);
    });
}
