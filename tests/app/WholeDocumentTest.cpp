// What a user opened is part of the work everywhere: the frames of an opened DirectX file are in
// the recovery copy, in every export and in Frame the Model; undo of Open gives back the old work
// under its own name and saved state; Discard followed by a cancelled dialog keeps the recovery
// copy; a copy that cannot be written is told and tried again.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "app/RecoveryCopies.h"
#include "files/DirectXFile.h"
#include "panels/ControlIds.h"
#include "platform/rm/Frame.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <fstream>

using testing_app::RunWithScene;
using testing_app::ClearRecoveryFolder;
using testing_app::MakeAGroup;
using testing_app::ShownTitle;
using testing_app::WithWindow;

namespace {

constexpr int kOpenDirectX = 2;
constexpr float kBoxX = 10.0f; // where the file's frame puts its mesh

// A DirectX file of one frame, moved to x = 10, holding a closed four-faced mesh: what most
// exporters write (every sample of libassimp's has its meshes in frames).
QString WriteFramedFile(const QTemporaryDir& dir)
{
    auto scene = std::make_shared<SceneImage>();
    Matrix16 moved = kIdentity16;
    moved[12] = kBoxX;
    scene->frames.push_back({"Box", kNoFrame, moved});
    MeshImage mesh;
    mesh.name = "Pyramid";
    for (const Vector& p : {Vector{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}})
        mesh.vertices.push_back({p, {0, 0, 1}, 0, 0});
    mesh.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    // Textured by a picture beside the file, named as exporters name it: relative to the file.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    EXPECT_TRUE(picture.save(dir.filePath("skin.png")));
    MaterialRecord skin;
    skin.setName("skin");
    skin.setTextureName("skin.png");
    mesh.materials = {skin};
    mesh.faceMaterials.assign(4, 0);
    mesh.hasTextureCoords = true;
    ComputeNormals(mesh);
    scene->meshes.push_back({std::move(mesh), 0});
    std::string bytes;
    EXPECT_TRUE(EncodeKeptScenes({scene}, false, bytes).ok);
    const QString path = dir.filePath("framed.x");
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
}

// The vertices libassimp finds in `path`, frames applied.
std::vector<aiVector3D> VerticesRead(const QString& path)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.toStdString(), aiProcess_PreTransformVertices);
    EXPECT_TRUE(scene) << path.toStdString() << ": " << importer.GetErrorString();
    std::vector<aiVector3D> found;
    for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
        found.insert(found.end(), scene->mMeshes[m]->mVertices, scene->mMeshes[m]->mVertices + scene->mMeshes[m]->mNumVertices);
    return found;
}

TEST(WholeDocument, EveryExportOfAnOpenedFileHoldsItsFramedMeshes)
{
    ClearRecoveryFolder();
    QTemporaryDir dir;
    const QString framed = WriteFramedFile(dir);
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        ASSERT_TRUE(window.OpenFile(framed, kOpenDirectX));
        EXPECT_EQ(window.m_model.pointCount(), 0u) << "a file with frames keeps its meshes beside the model";
        ASSERT_EQ(window.m_model.kept.size(), 1u);
        // Filters 3 to 9: text and binary DirectX, then OBJ, STL, PLY, glTF and GLB.
        const char* suffixes[] = {"x", "x", "obj", "stl", "ply", "gltf", "glb"};
        for (int filter = 3; filter <= 9; ++filter) {
            SCOPED_TRACE(filter);
            const QString out = dir.filePath(QStringLiteral("export%1.%2").arg(filter).arg(suffixes[filter - 3]));
            ASSERT_TRUE(window.SaveFile(out, filter));
            // The kinds without frames say that they hold none (their meshes are placed).
            EXPECT_EQ(window.StatusNote().contains(QStringLiteral("the frames")), filter >= 5)
                << window.StatusNote().toStdString();
            const std::vector<aiVector3D> read = VerticesRead(out);
            ASSERT_FALSE(read.empty()) << "the opened meshes are in the export";
            float minX = read[0].x;
            for (const aiVector3D& v : read)
                minX = std::min(minX, v.x);
            EXPECT_NEAR(minX, kBoxX, 1e-4f) << "where the file's frame puts them";
        }
        // No empty model mesh beside the frames (libassimp refuses one).
        XImportImage back;
        ASSERT_TRUE(ReadXImport(dir.filePath("export3.x").toStdString(), back).ok);
        for (const KeptMesh& part : back.meshes)
            EXPECT_FALSE(part.mesh.vertices.empty());
        EXPECT_TRUE(responder.messages.empty());
    });
}

TEST(WholeDocument, FrameTheModelFramesTheOpenedFramesAndTheNewPoints)
{
    ClearRecoveryFolder();
    QTemporaryDir dir;
    const QString framed = WriteFramedFile(dir);
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        ASSERT_TRUE(window.OpenFile(framed, kOpenDirectX));
        const rm::Vector before = window.m_view->Camera()->GetPosition(nullptr);
        window.OnCommand(cmd::ID_FRAME_MODEL);
        const rm::Vector after = window.m_view->Camera()->GetPosition(nullptr);
        EXPECT_NE(before.x, after.x) << "the camera moved to the kept mesh";
        // The box of the pyramid is (10..11, 0..1, 0..1): the camera stands in front of its centre.
        rm::Vector direction, up;
        window.m_view->Camera()->GetOrientation(nullptr, direction, up);
        const rm::Vector centre{kBoxX + 0.5f, 0.5f, 0.5f};
        const rm::Vector toCentre = rm::VectorSubtract(centre, after);
        const rm::Vector across = rm::VectorCrossProduct(toCentre, direction);
        EXPECT_LT(rm::VectorModulus(across), 1e-3f * rm::VectorModulus(toCentre)) << "looking at the centre";
    });
}

TEST(WholeDocument, UndoOfOpenGivesBackTheOldWorkUnderItsOwnNameAndSavedState)
{
    ClearRecoveryFolder();
    QTemporaryDir dir;
    const QString framed = WriteFramedFile(dir);
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        // Saved work: undo of the open gives it back saved, under its name.
        MakeAGroup(window);
        responder.fileAnswers.push_back(dir.filePath("mine.qzm"));
        window.OnCommand(cmd::ID_FILE_SAVE);
        ASSERT_EQ(ShownTitle(window), QStringLiteral("mine.qzm - Velmora"));
        responder.fileAnswers.push_back(framed);
        responder.filterAnswers.push_back(kOpenDirectX);
        window.OnCommand(cmd::ID_FILE_OPEN);
        ASSERT_EQ(ShownTitle(window), QStringLiteral("framed.x - Velmora"));
        window.OnCommand(cmd::ID_EDIT_UNDO);
        EXPECT_EQ(ShownTitle(window), QStringLiteral("mine.qzm - Velmora"));
        EXPECT_EQ(window.m_model.groupCount, 1u);
        EXPECT_TRUE(window.m_model.kept.empty());
        window.OnCommand(cmd::ID_EDIT_REDO);
        EXPECT_EQ(ShownTitle(window), QStringLiteral("framed.x - Velmora"));
        EXPECT_EQ(window.m_model.kept.size(), 1u);

        // Unsaved work set aside with Discard comes back unsaved.
        window.OnCommand(cmd::ID_EDIT_UNDO);
        MakeAGroup(window);
        responder.messageAnswers.push_back(ui::IDNO);
        responder.fileAnswers.push_back(framed);
        responder.filterAnswers.push_back(kOpenDirectX);
        window.OnCommand(cmd::ID_FILE_OPEN);
        ASSERT_EQ(ShownTitle(window), QStringLiteral("framed.x - Velmora"));
        window.OnCommand(cmd::ID_EDIT_UNDO);
        EXPECT_EQ(ShownTitle(window), QStringLiteral("mine.qzm* - Velmora"));
        EXPECT_EQ(window.m_model.groupCount, 2u);
        // A save now writes the old work to its own file, not over the file opened.
        responder.fileAnswers.push_back(std::nullopt);
        window.OnCommand(cmd::ID_FILE_SAVE);
        EXPECT_EQ(responder.files.back().fileName, QStringLiteral("mine.qzm"));
    });
}

TEST(WholeDocument, DiscardThenCancelKeepsTheRecoveryCopyAndAFailedCopyIsToldAndRetried)
{
    ClearRecoveryFolder();
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        MakeAGroup(window);
        window.WriteRecoveryCopy();
        ASSERT_TRUE(window.Recovery()->Wait());
        const QString copy = window.Recovery()->CopyPath();
        ASSERT_TRUE(QFileInfo::exists(copy));
        responder.messageAnswers.push_back(ui::IDNO);     // Discard
        responder.fileAnswers.push_back(std::nullopt);    // then Cancel in the open dialog
        window.OnCommand(cmd::ID_FILE_OPEN);
        EXPECT_TRUE(QFileInfo::exists(copy)) << "the work is still unsaved";
        EXPECT_TRUE(window.isWindowModified());
        responder.messageAnswers.push_back(ui::IDNO);
        window.OnCommand(cmd::ID_FILE_NEW);
        EXPECT_FALSE(QFileInfo::exists(copy)) << "discarded for good";
    });

    // A recovery folder that cannot be made: told in the status area, then written once it can.
    ClearRecoveryFolder();
    const QString folder = CRecoveryCopies::DefaultFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    }
    WithWindow([&](CVelmoraDlg& window) {
        MakeAGroup(window);
        EXPECT_TRUE(window.StatusNote().isEmpty());
        window.WriteRecoveryCopy();
        EXPECT_TRUE(window.StatusNote().contains(QStringLiteral("No recovery copy"))) << window.StatusNote().toStdString();
        ASSERT_TRUE(QFile::remove(folder));
        window.WriteRecoveryCopy(); // the next tick
        ASSERT_TRUE(window.Recovery()->Wait());
        EXPECT_TRUE(QFileInfo::exists(window.Recovery()->CopyPath()));
        window.WriteRecoveryCopy();
        EXPECT_TRUE(window.StatusNote().isEmpty()) << "a copy written clears the note";
    });
    ClearRecoveryFolder();
}

TEST(WholeDocument, ARecoveredOpenedFileHoldsItsFramesBesideTheNewPoints)
{
    ClearRecoveryFolder();
    QTemporaryDir dir;
    const QString framed = WriteFramedFile(dir);
    ui::ScriptedResponder responder;
    QString copy, kept;
    const auto info = [](const QString& copyPath) {
        return QFileInfo(copyPath).dir().filePath(QFileInfo(copyPath).completeBaseName() + QStringLiteral(".info"));
    };
    WithWindow([&](CVelmoraDlg& window) {
        ASSERT_TRUE(window.OpenFile(framed, kOpenDirectX));
        MakeAGroup(window);
        window.WriteRecoveryCopy();
        ASSERT_TRUE(window.Recovery()->Wait());
        copy = window.Recovery()->CopyPath();
        kept = QFileInfo(copy).dir().filePath(QFileInfo(copy).completeBaseName() + QStringLiteral(".kept.x"));
        ASSERT_TRUE(QFileInfo::exists(kept));
        // What a crash leaves: the copy without a running owner.
        for (const QString& part : {copy, kept, info(copy)})
            ASSERT_TRUE(QFile::copy(part, dir.filePath(QFileInfo(part).fileName())));
    });
    for (const QString& part : {copy, kept, info(copy)})
        ASSERT_TRUE(QFile::copy(dir.filePath(QFileInfo(part).fileName()), part));

    CVelmoraDlg window{TestLoops()};
    window.SetOfferRecovery(true);
    responder.messageAnswers.push_back(ui::IDYES);
    bool timedOut = false;
    std::size_t keptMeshes = 0;
    std::uint32_t groups = 0;
    float maxX = 0;
    RunWithScene(window, [&] {
        testing_app::When(&window, [&] { return window.StartupOver(); }, [&] {
            groups = window.m_model.groupCount;
            for (const auto& scene : window.m_model.kept)
                keptMeshes += scene->meshes.size();
            Vector lo, hi;
            if (window.m_model.bounds(lo, hi))
                maxX = hi.x;
            window.reject();
        }, [&] { window.reject(); }, 5000);
    }, &timedOut);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(groups, 1u);
    EXPECT_EQ(keptMeshes, 1u) << "the opened frame came back with the new points";
    EXPECT_GE(maxX, kBoxX) << "and in its place";
    for (const auto& message : responder.messages)
        EXPECT_FALSE(message.text.contains(QStringLiteral("not found"))) << "its texture was found where it was: " << message.text.toStdString();
    ClearRecoveryFolder();
}

} // namespace
