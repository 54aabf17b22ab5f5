// The file commands in the running window: Save, New, Open, import of .x files, Set To Frame and
// the file named on the command line, with real mouse clicks and the scripted modal seam.
#include "panels/ControlIds.h"
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "app/OpenProgressWindow.h"
#include "files/DirectXFile.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/rm/Face.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ScriptedResponder.h"
#include "platform/xfile/AtomicFile.h"
#include "support/ModelConsistency.h"
#include "support/TestLoops.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

using testing_app::WithWindow;

namespace {

using idc::kSetGroupButton;


void CheckConsistent(CVelmoraDlg& window)
{
    // Gives the shared consistency check the model store together with the final mesh, the scene
    // root, the marker frame and the points list, so any disagreement between them fails the
    // current test.
    CSceneView& view = *window.m_view;
    ExpectModelConsistent(window.m_model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame(),
        window.m_panels->m_points->m_list);
}

// Draws with real clicks in the view, then Set Group.
void DrawGroup(CVelmoraDlg& window, const std::vector<QPoint>& clicks)
{
    // Each click in the view is expected to add one point. Three clicks followed by Set Group give
    // three points in one new group, and the tests' counts (6 points, 2 groups) come from that.
    for (const QPoint& at : clicks)
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    // Set Group closes the points clicked since the last group into a group. The check runs after
    // every group, so a fault shows up at the step that caused it.
    QTest::mouseClick(ui::FindControl(&window, kSetGroupButton), Qt::LeftButton);
    CheckConsistent(window);
}

// Faces arrive with face building; here they are made through the mesh builder directly, with
// their per-face entries.
void AddFace(CVelmoraDlg& window, std::vector<std::uint32_t> corners, std::uint32_t material)
{
    // The same number serves as both the vertex index and the normal index of each corner. Corner
    // 3 uses vertex 3 and normal 3.
    auto face = rm::Face::Create();
    // ASSERT inside a void helper only returns from the helper. The calling test continues, but
    // the failure is still recorded.
    for (const std::uint32_t v : corners)
        ASSERT_EQ(face->AddVertexAndNormalIndexed(v, v), rm::OK);
    ASSERT_EQ(window.m_view->FinalMesh()->AddFace(face), rm::OK);
    // One entry is added to faceMaterials for each face added to the mesh. This keeps the per-face
    // table as long as the mesh's face list, which the consistency check relies on.
    ASSERT_TRUE(window.m_model.faceMaterials.grow(material));
}

// What the user sees of a model: stores, lists and the final mesh.
struct Snapshot {
    // Counts as the model store reports them, which can differ from the number of list rows or
    // mesh vertices.
    std::uint32_t points = 0, groups = 0;
    // Final-mesh vertices flattened to x, y, z per vertex. Two vertices give six floats.
    std::vector<float> coordinates;
    // Group members are joined across all groups, so where one group ends is not kept. Corners are
    // flattened across faces in the same way.
    std::vector<std::uint32_t> members, faceMaterials, corners;
    // Each list row becomes its first three columns joined with "|". Columns "a", "b" and "c" give
    // "a|b|c".
    std::vector<QString> pointRows, groupRows;
    // The defaulted comparison compares every field, so a snapshot taken after Open must match the
    // saved one in every vector.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(CVelmoraDlg& window)
{
    Snapshot s;
    const ModelStore& model = window.m_model;
    s.points = model.pointCount();
    s.groups = model.groupCount;
    const rm::MeshBuilder& mesh = *window.m_view->FinalMesh();
    for (int i = 0; i < mesh.GetVertexCount(); ++i) {
        rm::Vector v{};
        (void)mesh.GetVertex(i, v);
        s.coordinates.insert(s.coordinates.end(), { v.x, v.y, v.z });
    }
    for (std::uint32_t g = 0; g < model.groupStore.nPointLists(); ++g)
        for (std::uint32_t k = 0; k < model.groupStore.pointList(g).count(); ++k)
            s.members.push_back(model.groupStore.pointList(g)[k]);
    for (std::uint32_t f = 0; f < model.faceMaterials.count(); ++f)
        s.faceMaterials.push_back(model.faceMaterials[f]);
    for (int f = 0; f < mesh.GetFaceCount(); ++f)
        for (int c = 0; c < mesh.GetFace(f)->GetVertexCount(); ++c)
            s.corners.push_back(std::uint32_t(mesh.GetFace(f)->GetVertexIndex(c)));
    // One loop fills both lists. The ternary picks the destination vector by comparing with the
    // points list, so every other list goes into groupRows.
    for (ui::ReportList* list : { window.m_panels->m_points->m_list, window.m_panels->m_groups->m_list })
        for (int r = 0; r < ui::ItemCount(list); ++r)
            (list == window.m_panels->m_points->m_list ? s.pointRows : s.groupRows)
                .push_back(ui::ItemText(list, r, 0) + "|" + ui::ItemText(list, r, 1) + "|" + ui::ItemText(list, r, 2));
    return s;
}

std::string Bytes(const QString& path)
{
    // The file is read in binary mode, so line endings are compared byte for byte when a failed
    // save is checked against the old file.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Choose(ui::ScriptedResponder& responder, const QString& path, int filter)
{
    // Queues the answer for the next file dialog: a path plus the index of the filter to report as
    // chosen. Answers are used in the order they were pushed.
    responder.fileAnswers.push_back(path);
    responder.filterAnswers.push_back(filter);
}

void DrawModelWithFaces(CVelmoraDlg& window)
{
    // Two groups of three clicks give points 0 to 5. The faces below refer to these point numbers.
    DrawGroup(window, { { 100, 100 }, { 200, 110 }, { 190, 210 } });
    DrawGroup(window, { { 60, 250 }, { 120, 300 }, { 250, 280 } });
    // The material the faces name (a face never names a record that is not there).
    window.m_model.materials.push_back(MaterialRecord{});
    AddFace(window, { 0, 1, 2 }, 0);
    // A four-corner face that shares point 1 with the first face. The snapshot's corners therefore
    // hold 3 + 4 = 7 entries.
    AddFace(window, { 3, 4, 5, 1 }, 0);
    CheckConsistent(window);
}

TEST(FileCommands, SaveNewOpenGivesBackTheModelTheListsAndTheScene)
{
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawModelWithFaces(window);
        const Snapshot saved = Take(window);
        ASSERT_EQ(saved.points, 6u);
        ASSERT_EQ(saved.groups, 2u);

        // Filter 1 is passed with the .qzm path, and a later Open with the same choice is expected
        // to read the file back exactly.
        Choose(responder, dir.filePath("model.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
        EXPECT_TRUE(responder.messages.empty()) << "a save that worked says nothing";
        // The save dialog is expected to offer nine filters separated by ";;". The export test
        // checks the same nine through the suffix list.
        EXPECT_EQ(responder.files.back().filter.split(";;").size(), 9);

        // The old mesh pointer is kept so the test can check that Open takes it out of the scene
        // rather than adding a second mesh.
        const auto oldMesh = window.m_view->FinalMesh();
        window.OnCommand(cmd::ID_FILE_NEW);
        EXPECT_TRUE(window.isVisible()) << "New keeps the window";
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        EXPECT_EQ(window.m_model.groupCount, 0u);
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), 0);
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_points->m_list), 0);
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_groups->m_list), 0);
        CheckConsistent(window);

        Choose(responder, dir.filePath("model.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        EXPECT_TRUE(responder.messages.empty());
        // The Open dialog is expected to start in the folder of the last save.
        EXPECT_EQ(responder.files.back().directory, dir.path()) << "the dialog starts in the last folder";
        EXPECT_EQ(Take(window), saved);
        CheckConsistent(window);
        const auto& visuals = window.m_view->SceneRoot()->GetVisuals();
        // The loaded final mesh must appear exactly once among the root's visuals, and the mesh
        // that New replaced must be gone.
        EXPECT_EQ(std::count(visuals.begin(), visuals.end(), window.m_view->FinalMesh()), 1);
        EXPECT_EQ(std::count(visuals.begin(), visuals.end(), oldMesh), 0);
        // After a .qzm open the mesh is named "finalMesh". The export test expects "FinalMesh"
        // after a .x save.
        EXPECT_EQ(window.m_view->FinalMesh()->GetName(), "finalMesh");

        // Drawing goes on after the loaded points.
        DrawGroup(window, { { 300, 60 } });
        // Six loaded points plus one click gives 7, so new points are numbered after the loaded
        // ones.
        EXPECT_EQ(window.m_model.pointCount(), 7u);
    });
}

TEST(FileCommands, OpenOfADamagedFileChangesNothingAndSaysWhy)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.qzm");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file content stops partway through, so reading it has to fail.
        file.write("xof 0302txt 0032\nQTZMesh { 3; 1.0; 2.0;");
    }
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawModelWithFaces(window);
        // Saving first leaves the model unmodified, so the only messages counted are reports about
        // the broken file.
        Choose(responder, dir.filePath("saved.qzm"), 1); // saved: Open asks nothing first
        window.OnCommand(cmd::ID_FILE_SAVE);
        const Snapshot before = Take(window);
        const auto mesh = window.m_view->FinalMesh();
        // Each pass opens the same broken file with a different filter.
        for (const int filter : { 1, 2 }) {
            Choose(responder, broken, filter);
            window.OnCommand(cmd::ID_FILE_OPEN);
            // Each failed open adds one message. After the pass with filter 1 there is one
            // message, after filter 2 there are two, so the filter value doubles as the expected
            // total.
            ASSERT_EQ(responder.messages.size(), std::size_t(filter));
            EXPECT_TRUE(responder.messages.back().text.contains("broken.qzm")) << responder.messages.back().text.toStdString();
            EXPECT_EQ(Take(window), before);
            // A failed open must keep the very same mesh object, not just an equal copy.
            EXPECT_EQ(window.m_view->FinalMesh(), mesh);
            CheckConsistent(window);
        }
    });
}

TEST(FileCommands, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    enum class Fault { ReadOnlyFolder, FolderInTheWay, FullDisk };
    struct Case {
        const char* name;
        Fault fault;
    };
    for (const Case c : { Case{ "read-only folder", Fault::ReadOnlyFolder },
             Case{ "folder where the new file goes", Fault::FolderInTheWay }, Case{ "full disk", Fault::FullDisk } }) {
        SCOPED_TRACE(c.name);
        // Permission bits do not stop root from writing, so the read-only case cannot fail there
        // and is skipped.
        if (c.fault == Fault::ReadOnlyFolder && geteuid() == 0)
            continue; // root writes anyway
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.qzm");
        ui::ScriptedResponder responder;
        WithWindow([&](CVelmoraDlg& window) {
            // Two points are drawn before the first save. Three more are added afterwards, making
            // the 5 checked at the end.
            DrawGroup(window, { { 100, 100 }, { 200, 110 } });
            Choose(responder, path, 2);
            window.OnCommand(cmd::ID_FILE_SAVE);
            const std::string old = Bytes(path);
            // An empty result would make the later byte comparison prove nothing, so the first
            // save must have written something.
            ASSERT_FALSE(old.empty());
            DrawGroup(window, { { 150, 250 }, { 250, 260 }, { 60, 300 } });
            if (c.fault == Fault::ReadOnlyFolder)
                std::filesystem::permissions(dir.path().toStdString(), std::filesystem::perms::owner_write,
                    std::filesystem::perm_options::remove);
            else if (c.fault == Fault::FolderInTheWay)
                std::filesystem::create_directory(path.toStdString() + ".part");
            else
                xfile::SimulateFullDisk(64);
            // Saved again to the same path with filter 1, while the fault is in place.
            Choose(responder, path, 1);
            window.OnCommand(cmd::ID_FILE_SAVE);
            // The simulated full disk is turned off and write permission is given back before any
            // ASSERT. An early return from the lambda then cannot leave the fault on for later
            // tests or leave a folder the temporary directory cannot empty.
            xfile::SimulateFullDisk(std::nullopt);
            std::filesystem::permissions(dir.path().toStdString(), std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add);
            // The old bytes must survive each of the three faults unchanged.
            EXPECT_EQ(Bytes(path), old);
            ASSERT_EQ(responder.messages.size(), 1u);
            EXPECT_TRUE(responder.messages[0].text.contains("kept.qzm"));
            // 2 + 3 points. A failed save leaves the model as it was.
            EXPECT_EQ(window.m_model.pointCount(), 5u) << "the model is untouched";
        });
    }
}

TEST(FileCommands, SaveWithTheDirectXFiltersExportsTheFinalMesh)
{
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawModelWithFaces(window);
        // A name typed without a suffix gets the filter's kind and suffix; a suffix of one of the
        // kinds picks the kind (text or binary as the filter says), whatever filter is shown.
        Choose(responder, dir.filePath("text"), 3);
        window.OnCommand(cmd::ID_FILE_SAVE);
        // The ".x" suffix chooses the .x kind, and filter 2 gives the binary form.
        Choose(responder, dir.filePath("binary.x"), 2);
        window.OnCommand(cmd::ID_FILE_SAVE);
        // The ".obj" suffix chooses OBJ even though filter 1 is the one shown.
        Choose(responder, dir.filePath("model.obj"), 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
        // A line beginning "v " is searched for to confirm OBJ vertex lines were written.
        EXPECT_NE(Bytes(dir.filePath("model.obj")).find("\nv "), std::string::npos) << "an OBJ file";
        // The window was never saved as .qzm here, and none of the three exports becomes its
        // document.
        EXPECT_EQ(window.DocumentPath(), QString()) << "an export is not the work's file";
        EXPECT_TRUE(responder.messages.empty());
        EXPECT_EQ(responder.files.back().filterSuffixes,
            (QStringList{ "qzm", "qzm", "x", "x", "obj", "stl", "ply", "gltf", "glb" }));
        const std::string text = Bytes(dir.filePath("text.x"));
        // The header's first four bytes followed by the three bytes at offset 8 must read "xof
        // txt" for the text file and "xof bin" for the binary one.
        EXPECT_EQ(text.substr(0, 4) + text.substr(8, 3), "xof txt");
        EXPECT_NE(text.find("FinalMesh"), std::string::npos);
        const std::string binary = Bytes(dir.filePath("binary.x"));
        EXPECT_EQ(binary.substr(0, 4) + binary.substr(8, 3), "xof bin");
        EXPECT_EQ(window.m_view->FinalMesh()->GetName(), "FinalMesh");
        for (const char* name : { "text.x", "binary.x" }) {
            XImportImage image;
            // Both exports are read back with the importer, and each must hold one mesh with the
            // six drawn vertices.
            ASSERT_TRUE(ReadXImport(dir.filePath(name).toStdString(), image));
            ASSERT_EQ(image.meshes.size(), 1u);
            EXPECT_EQ(image.meshes[0].mesh.vertices.size(), 6u);
        }
    });
}

TEST(FileCommands, OpenImportsEveryAssimpSampleXFile)
{
    const QDir samples(QStringLiteral("/usr/share/assimp/models/X"));
    // Both suffix cases are listed so upper-case sample names are included.
    const QStringList files = samples.entryList({ "*.x", "*.X" }, QDir::Files);
    if (files.isEmpty())
        GTEST_SKIP() << "no sample files";
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            XImportImage image;
            // The importer is run on its own to decide in advance whether Open should succeed. An
            // unreadable file must add exactly one message.
            const bool readable = bool(ReadXImport(samples.filePath(name).toStdString(), image));
            const std::size_t messages = responder.messages.size();
            const auto meshBefore = window.m_view->FinalMesh();
            Choose(responder, samples.filePath(name), 2);
            window.OnCommand(cmd::ID_FILE_OPEN);
            EXPECT_EQ(responder.messages.size(), messages + (readable ? 0 : 1));
            // Only images for which FillsModel holds are expected to replace the model. Their
            // point and face counts come from the first mesh in the image.
            if (readable && image.FillsModel()) {
                const std::size_t vertices = image.meshes[0].mesh.vertices.size();
                EXPECT_EQ(window.m_model.pointCount(), vertices);
                EXPECT_EQ(window.m_model.faceMaterials.count(), image.meshes[0].mesh.faces.size());
                EXPECT_NE(window.m_view->FinalMesh(), meshBefore);
            } else {
                // Readable files that do not fill the model, and unreadable ones, must leave the
                // current mesh object in place.
                EXPECT_EQ(window.m_view->FinalMesh(), meshBefore) << "frames do not fill the model";
            }
            CheckConsistent(window);
        }
    });
}

TEST(FileCommands, SetToFrameStartsTheNumberingOverWithTheNewMesh)
{
    // No dialogs are used, so no responder is set up.
    WithWindow([](CVelmoraDlg& window) {
        DrawModelWithFaces(window);
        const auto finished = window.m_view->FinalMesh();
        // Set To Frame keeps the finished mesh in the scene group and starts a new, empty model.
        window.OnCommand(cmd::ID_SET_TO_FRAME);
        // The finished mesh is drawn once, from its frame in the scene group.
        const auto& holders = window.m_view->SceneGroup()->GetChildren();
        ASSERT_FALSE(holders.empty());
        // The last child frame of the scene group must hold exactly the finished mesh and nothing
        // else.
        EXPECT_EQ(holders.back()->GetVisuals(), (std::vector<std::shared_ptr<rm::Visual>>{ finished }));
        const auto& rootVisuals = window.m_view->SceneRoot()->GetVisuals();
        EXPECT_EQ(std::count(rootVisuals.begin(), rootVisuals.end(), finished), 0);
        // The kept mesh keeps all six vertices even though the model is now empty.
        EXPECT_EQ(finished->GetVertexCount(), 6);
        EXPECT_EQ(window.m_model.pointCount(), 0u);
        EXPECT_EQ(window.m_model.groupCount, 0u);
        EXPECT_EQ(ui::ItemCount(window.m_panels->m_points->m_list), 0);
        CheckConsistent(window);

        DrawGroup(window, { { 80, 80 }, { 160, 90 } });
        EXPECT_EQ(window.m_model.pointCount(), 2u);
        EXPECT_EQ(window.m_view->FinalMesh()->GetVertexCount(), 2);
        // Numbering starts again from 0, so the second point of the first new group is point 1,
        // not 7.
        EXPECT_EQ(window.m_model.groupStore.pointList(0)[1], 1u);
    });
}

// Everything a fresh window shows and works from, apart from the model's rows (Take above) and
// what follows the mouse (the mouse position readouts).
struct WindowState {
    // Camera and grid poses of nine rounded numbers each, as built by PushPose.
    std::vector<float> camera, grid;
    std::vector<std::string> gridVisuals;
    bool gridTextured = false, moving = false, selectionBox = false;
    float speed = 0, rotationStep = 0, viewSpacing = 0, gridDistance = 0;
    bool horizontalLock = false, verticalLock = false;
    // Texts and whether a picture is shown, keyed by each control's controlId property.
    std::map<int, QString> texts;
    std::map<int, bool> pictures;
    std::int32_t frontIndex = 0, backIndex = 0, sidedness = 0, editMode = 0;
    std::string frontTexture, backTexture;
    float frontRed = 0, backRed = 0, pointSpacing = 0;
    int group1 = 0, group2 = 0;
    // Sizes of the material table and of the scene group's child frames and visuals. The kept
    // meshes show up in the last two.
    std::size_t materials = 0, keptFrames = 0, keptVisuals = 0;
    int materialRows = 0;
    bool operator==(const WindowState&) const = default;
};

void PushPose(std::vector<float>& out, const rm::Frame& frame)
{
    // Position, then direction and up vectors, are read with nullptr as the reference frame.
    const rm::Vector p = frame.GetPosition(nullptr);
    rm::Vector d, u;
    frame.GetOrientation(nullptr, d, u);
    for (const float v : { p.x, p.y, p.z, d.x, d.y, d.z, u.x, u.y, u.z })
        out.push_back(std::round(v * 1e4f) / 1e4f);
}

WindowState StateOf(CVelmoraDlg& window)
{
    WindowState s;
    CSceneView& view = *window.m_view;
    PushPose(s.camera, *view.Camera());
    PushPose(s.grid, *view.GridFrame());
    for (const auto& visual : view.GridFrame()->GetVisuals())
        s.gridVisuals.push_back(visual->GetName());
    s.gridTextured = view.GridMesh()->GetTexture() != nullptr;
    for (const auto& frame : { view.Camera(), view.GridFrame() }) {
        const rm::Vector v = frame->GetVelocity(nullptr);
        rm::Vector axis;
        float theta = 0;
        frame->GetRotation(nullptr, axis, theta);
        // Any non-zero velocity or rotation angle on either frame counts as moving. A held key
        // that keeps flying the camera would show up here.
        s.moving = s.moving || v.x != 0 || v.y != 0 || v.z != 0 || theta != 0;
    }
    s.selectionBox = view.SelectionMesh() != nullptr;
    s.speed = view.CameraSpeed();
    s.rotationStep = view.RotationStep();
    s.viewSpacing = view.ViewSpacing();
    s.gridDistance = view.GridDistance();
    s.horizontalLock = view.HorizontalLock();
    s.verticalLock = view.VerticalLock();
    const std::set<int> mouseReadouts = { idc::kMouseX, idc::kMouseY, idc::kMouseZ };
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const int id = control->property("controlId").toInt();
        // A missing controlId reads as 0 and is skipped, as are the mouse readouts, which change
        // with the pointer.
        if (id <= 0 || mouseReadouts.count(id))
            continue;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            s.texts[id] = label->text();
            // Only whether a label has a picture is recorded, not the picture itself.
            s.pictures[id] = !label->pixmap().isNull();
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            s.texts[id] = edit->text();
        }
    }
    const ModelStore& model = window.m_model;
    s.frontIndex = model.frontMaterialIndex;
    s.backIndex = model.backMaterialIndex;
    s.sidedness = model.sidedness;
    s.editMode = model.editMode;
    s.frontTexture = model.frontTextureName;
    s.backTexture = model.backTextureName;
    s.frontRed = model.frontColour.r;
    s.backRed = model.backColour.r;
    s.pointSpacing = model.pointSpacing;
    s.group1 = window.m_panels->m_groups->m_group1;
    s.group2 = window.m_panels->m_groups->m_group2;
    s.materials = model.materials.size();
    s.materialRows = ui::ItemCount(window.m_panels->m_materials->m_list);
    s.keptFrames = view.SceneGroup()->GetChildren().size();
    s.keptVisuals = view.SceneGroup()->GetVisuals().size();
    return s;
}

// Press and release are both sent, with Ctrl by default, so nothing stays held down.
void Key(CVelmoraDlg& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QTest::keyPress(window.windowHandle(), key, modifiers);
    QTest::keyRelease(window.windowHandle(), key, modifiers);
}

// A model with faces, two groups chosen for face building, a front and a back material, a kept
// mesh, a picture on the grid and every view setting changed.
void ChangeEverything(CVelmoraDlg& window, ui::ScriptedResponder& responder, const QString& picture)
{
    DrawModelWithFaces(window);
    Key(window, Qt::Key_Apostrophe);    // faster camera
    Key(window, Qt::Key_BracketRight);  // larger rotation step
    Key(window, Qt::Key_Period);        // wider view spacing
    Key(window, Qt::Key_L);             // horizontal lock
    Key(window, Qt::Key_2);             // the camera to the other side
    Key(window, Qt::Key_E);             // the grid tilted
    // Only the press is sent. The key stays down until the test releases it after New, which lets
    // the test check that New stops the motion.
    QTest::keyPress(window.windowHandle(), Qt::Key_Up, Qt::ControlModifier); // flying, key held
    MaterialRecord red;
    red.red = 200;
    // Two identical red materials. Row 1 is then chosen for both front and back, which the test
    // checks as front index 1.
    window.Editor().ReplaceMaterials({ red, red });
    for (const int button : { idc::materials::kFrontFace, idc::materials::kBackFace }) {
        ui::SelectRow(window.m_panels->m_materials->m_list, 1);
        QTest::mouseClick(ui::FindControl(window.m_panels->m_materials, button), Qt::LeftButton);
    }
    // Only a file answer is queued for the picture dialog.
    responder.fileAnswers.push_back(picture);
    window.OnCommand(cmd::ID_SET_PICTURE);
    // The drawn model becomes the kept mesh, so the scene group gains one child frame.
    window.OnCommand(cmd::ID_SET_TO_FRAME);
    DrawGroup(window, { { 80, 80 }, { 160, 90 } });
    DrawGroup(window, { { 90, 200 }, { 160, 210 } });
    // Group row 1 becomes group 2, which the test expects to read back as 1.
    ui::SelectRow(window.m_panels->m_groups->m_list, 1);
    QTest::mouseClick(ui::FindControl(window.m_panels->m_groups, idc::groups::kGroup2), Qt::LeftButton);
}

TEST(FileCommands, NewIsExactlyAFreshStart)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("picture.bmp");
    // An 8 by 8 green picture is saved as a .bmp file for the grid.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        const WindowState fresh = StateOf(window);
        const Snapshot empty = Take(window);
        ChangeEverything(window, responder, picture);
        const WindowState changed = StateOf(window);
        // These ASSERTs confirm that ChangeEverything really changed things. Without them,
        // equality after New would prove nothing.
        ASSERT_NE(changed.camera, fresh.camera);
        ASSERT_TRUE(changed.gridTextured);
        ASSERT_EQ(changed.frontIndex, 1);
        ASSERT_EQ(changed.group2, 1);
        ASSERT_EQ(changed.keptFrames, fresh.keptFrames + 1);
        ASSERT_NE(changed.texts, fresh.texts);

        // The unsaved changes trigger a question. IDNO discards them, and exactly one message is
        // expected.
        responder.messageAnswers.push_back(ui::IDNO); // Discard the changes
        window.OnCommand(cmd::ID_FILE_NEW);
        ASSERT_EQ(responder.messages.size(), 1u);
        const WindowState after = StateOf(window);
        EXPECT_EQ(after.camera, fresh.camera);
        EXPECT_EQ(after.grid, fresh.grid);
        EXPECT_EQ(after.gridVisuals, fresh.gridVisuals);
        EXPECT_FALSE(after.gridTextured);
        EXPECT_FALSE(after.moving);
        EXPECT_EQ(after.speed, fresh.speed);
        EXPECT_EQ(after.rotationStep, fresh.rotationStep);
        EXPECT_EQ(after.viewSpacing, fresh.viewSpacing);
        // Field-by-field checks run before the whole-struct comparison so a failure names what
        // differs, down to the control id.
        for (const auto& [id, text] : fresh.texts)
            EXPECT_EQ(after.texts.at(id), text) << "control " << id;
        EXPECT_EQ(after.pictures, fresh.pictures);
        EXPECT_EQ(after, fresh);
        EXPECT_EQ(Take(window), empty);
        CheckConsistent(window);
        // Releases the key held since ChangeEverything so the window is not left flying.
        QTest::keyRelease(window.windowHandle(), Qt::Key_Up, Qt::ControlModifier);
    });
}

TEST(FileCommands, OpenAndSetToFrameForgetTheOldGroupsChoicesAndKeptMeshes)
{
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawModelWithFaces(window);
        Choose(responder, dir.filePath("plain.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_SAVE);

        // Choosing row 0 as group 2 must set the choice to 0. Set To Frame and Open are then
        // expected to reset it to -1.
        const auto chooseBoth = [&] {
            ui::SelectRow(window.m_panels->m_groups->m_list, 0);
            QTest::mouseClick(ui::FindControl(window.m_panels->m_groups, idc::groups::kGroup2), Qt::LeftButton);
            EXPECT_EQ(window.m_panels->m_groups->m_group2, 0);
        };
        chooseBoth();
        window.OnCommand(cmd::ID_SET_TO_FRAME);
        EXPECT_EQ(window.m_panels->m_groups->m_group2, -1);
        // The group 2 edit box must be cleared along with the choice.
        EXPECT_TRUE(ui::FindControlAs<QLineEdit>(window.m_panels->m_groups, idc::groups::kGroup2Edit)->text().isEmpty());
        ASSERT_EQ(window.m_view->SceneGroup()->GetChildren().size(), 1u) << "the kept mesh";

        // A chosen front material from a table the file does not have.
        MaterialRecord blue;
        blue.blue = 250;
        // A one-entry material table that differs from the saved file's. Choosing it as front
        // colours faces blue.
        window.Editor().ReplaceMaterials({ blue });
        ui::SelectRow(window.m_panels->m_materials->m_list, 0);
        QTest::mouseClick(ui::FindControl(window.m_panels->m_materials, idc::materials::kFrontFace), Qt::LeftButton);
        ASSERT_EQ(window.m_model.frontMaterialIndex, 0);
        ASSERT_GT(window.m_model.frontColour.b, 0.9f);

        // The changes trigger one Save changes question, answered IDNO.
        responder.messageAnswers.push_back(ui::IDNO); // Discard the changes
        Choose(responder, dir.filePath("plain.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        ASSERT_EQ(responder.messages.size(), 1u) << "only the Save changes question";
        chooseBoth();
        // The group choice is made again right after an open, so this second open checks that Open
        // itself clears it.
        Choose(responder, dir.filePath("plain.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        EXPECT_EQ(window.m_panels->m_groups->m_group2, -1);
        // Open must drop the mesh that Set To Frame kept.
        EXPECT_TRUE(window.m_view->SceneGroup()->GetChildren().empty()) << "Open removes the kept meshes";
        EXPECT_TRUE(window.m_view->SceneGroup()->GetVisuals().empty());
        EXPECT_EQ(window.m_model.frontMaterialIndex, -1);
        // A blue component above 0.9 before the open must be back to 0 afterwards.
        EXPECT_EQ(window.m_model.frontColour.b, 0.0f) << "the old colour would paint the next faces";
        EXPECT_TRUE(ui::FindControlAs<QLineEdit>(window.m_panels->m_materials, idc::materials::kFrontIndexEdit)
                        ->text().isEmpty());
        CheckConsistent(window);
    });
}

TEST(FileCommands, AFileNamedAtStartIsOpenedAndABrokenOneLeavesAnEmptyModel)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("start.qzm");
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawModelWithFaces(window);
        Choose(responder, good, 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
    });
    // One file that exists and one that does not.
    for (const QString& startup : { good, dir.filePath("missing.x") }) {
        SCOPED_TRACE(startup.toStdString());
        // The responder outlives each window, so messages are counted from this baseline.
        const std::size_t messages = responder.messages.size();
        // The window is built directly so the start-up file can be passed to it.
        CVelmoraDlg window{ TestLoops() };
        // The run is expected to succeed in both cases. A bad start-up file only adds a message
        // and leaves an empty model.
        EXPECT_TRUE(testing_app::RunWithStartupFile(window, startup));
        const bool isGood = startup == good;
        EXPECT_EQ(window.m_model.pointCount(), isGood ? 6u : 0u);
        EXPECT_EQ(responder.messages.size(), messages + (isGood ? 0 : 1));
        if (!isGood)
            EXPECT_TRUE(responder.messages.back().text.contains("missing.x"));
    }
}

TEST(FileCommands, AnOpenCancelledFromItsProgressWindowChangesNothingAndAShortOneShowsNone)
{
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        // Files of a model other than the one on show, which is saved (Open asks nothing first).
        DrawModelWithFaces(window);
        Choose(responder, dir.filePath("other.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
        // Filter 3 writes a text .x file of the same six-point model.
        Choose(responder, dir.filePath("other.x"), 3);
        window.OnCommand(cmd::ID_FILE_SAVE);
        // A seventh point makes the shown model differ from the six-point files.
        DrawGroup(window, { { 300, 60 } });
        Choose(responder, dir.filePath("shown.qzm"), 1);
        // Saving clears the modified state, so Open asks no question before reading.
        window.OnCommand(cmd::ID_FILE_SAVE);
        ASSERT_TRUE(responder.messages.empty());

        const Snapshot before = Take(window);
        const auto mesh = window.m_view->FinalMesh();
        const QString title = window.windowTitle();
        const QString path = window.DocumentPath();
        const std::string undoName = window.Editor().UndoName();
        // The marker visuals are counted so a cancelled open can be shown to leave them untouched.
        const std::size_t markers = window.m_view->MarkerFrame()->GetVisuals().size();

        // Cancel pressed halfway, for an object file and a .x file: the window came at once.
        window.SetOpenProgressDelay(0);
        responder.cancelProgressAt = 0.5;
        for (const auto& [name, filter] : { std::pair{ "other.qzm", 1 }, std::pair{ "other.x", 2 } }) {
            SCOPED_TRACE(name);
            const std::size_t shown = responder.progressWindows.size();
            Choose(responder, dir.filePath(name), filter);
            window.OnCommand(cmd::ID_FILE_OPEN);
            ASSERT_EQ(responder.progressWindows.size(), shown + 1);
            EXPECT_EQ(responder.progressWindows.back().caption, "Open");
            // The last reported step lies in [0.5, 1.0): it reached the cancel point but the open
            // did not finish.
            EXPECT_GE(responder.progressSteps.back(), 0.5);
            EXPECT_LT(responder.progressSteps.back(), 1.0);
            // A cancel produces no message, and the title, path, undo name and modified flag all
            // stay as they were.
            EXPECT_TRUE(responder.messages.empty()) << "a cancel is not a failure to tell";
            EXPECT_EQ(Take(window), before);
            EXPECT_EQ(window.m_view->FinalMesh(), mesh);
            EXPECT_EQ(window.m_view->MarkerFrame()->GetVisuals().size(), markers);
            EXPECT_TRUE(window.m_view->SceneGroup()->GetChildren().empty());
            EXPECT_EQ(window.windowTitle(), title);
            EXPECT_EQ(window.DocumentPath(), path);
            EXPECT_EQ(window.Editor().UndoName(), undoName);
            EXPECT_FALSE(window.Editor().IsModified());
            CheckConsistent(window);
        }

        // Not cancelled, the window goes with the open.
        responder.cancelProgressAt.reset();
        Choose(responder, dir.filePath("other.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        EXPECT_EQ(window.m_model.pointCount(), 6u);
        EXPECT_EQ(window.DocumentPath(), dir.filePath("other.qzm"));

        // An open of a few points is over long before half a second: no window.
        window.SetOpenProgressDelay(COpenProgress::kDefaultDelayMs);
        const std::size_t shown = responder.progressWindows.size();
        Choose(responder, dir.filePath("shown.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        // The seven-point file loads with no new progress window.
        EXPECT_EQ(window.m_model.pointCount(), 7u);
        EXPECT_EQ(responder.progressWindows.size(), shown);
        CheckConsistent(window);
    });
}

} // namespace
