// Files keep everything, through the real window: an open tells once what it could not keep and
// which textures it did not find; saving after Set To Frame keeps the finished meshes in a
// DirectX file and asks before an object file leaves them out; a palette is not read as a model.
#include "panels/ControlIds.h"
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "files/DirectXFile.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_app::WithWindow;

namespace {

void Choose(ui::ScriptedResponder& responder, const QString& path, int filter)
{
    responder.fileAnswers.push_back(path);
    responder.filterAnswers.push_back(filter);
}

void Write(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qsizetype(bytes.size()));
}

void DrawGroup(CVelmoraDlg& window, const std::vector<QPoint>& clicks)
{
    for (const QPoint& at : clicks)
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseClick(ui::FindControl(&window, idc::kSetGroupButton), Qt::LeftButton);
}

std::string Camera()
{
    std::string camera = "CamGridStats {";
    for (int k = 0; k < 20; ++k)
        camera += " 1.0;";
    return camera + " }\n";
}

// A triangle whose material names a texture nobody has, and a brush group with one mouse
// position more than its points.
const std::string kOlderFile = "xof 0303txt 0032\n"
                               "MeshVertices { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; }\n"
                               "MeshFaces { 1; 3; 0,1,2;; }\nMyMaterialList { 1; 1; 0;; }\n"
                               "MyMaterial { 255; 0; 0; 255; 1.0; 0.0;0.0;0.0; 0.0;0.0;0.0; 0.0;0.0;0.0; 14; \"nowhere_1.bmp\"; 2; \"m\"; }\n"
                               "PTGROUPS { 1; }\n" +
                               Camera() + "INTARRAY { 0; 3; 0,1,2; }\nPOINTARRAY { 0; 4; 1;1;, 2;2;, 3;3;, 4;4;; }\n";

} // namespace

TEST(FilesKeepEverything, AnOpenTellsOnceWhatItCouldNotKeepAndGoesOn)
{
    QTemporaryDir dir;
    const QString older = dir.filePath("older.qzm");
    Write(older, kOlderFile);
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        Choose(responder, older, 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        EXPECT_EQ(window.m_model.pointCount(), 3u);
        EXPECT_EQ(window.m_model.groupCount, 1u);
        ASSERT_EQ(responder.messages.size(), 1u);
        const QString text = responder.messages[0].text;
        EXPECT_TRUE(text.contains("older.qzm")) << text.toStdString();
        EXPECT_TRUE(text.contains("1 group with more or fewer mouse positions than points")) << text.toStdString();
        EXPECT_TRUE(text.contains("nowhere_1.bmp")) << text.toStdString();
        EXPECT_EQ(text.count("nowhere_1.bmp"), 1);
        // The faces keep their colour.
        EXPECT_EQ(window.m_view->FinalMesh()->GetFace(0)->GetColor(), 0xFFFF0000u);

        // Saved again, the file opens without a word about the group.
        Choose(responder, dir.filePath("again.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
        responder.messages.clear();
        Choose(responder, dir.filePath("again.qzm"), 1);
        window.OnCommand(cmd::ID_FILE_OPEN);
        ASSERT_EQ(responder.messages.size(), 1u); // the texture is still nowhere
        EXPECT_FALSE(responder.messages[0].text.contains("group")) << responder.messages[0].text.toStdString();
    });
}

TEST(FilesKeepEverything, SavingAfterSetToFrameKeepsTheFinishedMeshes)
{
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawGroup(window, {{100, 100}, {200, 110}, {190, 210}});
        window.OnCommand(cmd::ID_SET_TO_FRAME);
        DrawGroup(window, {{80, 80}, {160, 90}});
        ASSERT_EQ(window.m_model.pointCount(), 2u);

        // An object file holds one model: the user is asked first, and Cancel writes nothing.
        const QString object = dir.filePath("model.qzm");
        responder.messageAnswers.push_back(ui::IDCANCEL);
        Choose(responder, object, 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
        ASSERT_EQ(responder.messages.size(), 1u);
        EXPECT_EQ(responder.messages[0].type & 0xF, unsigned(ui::MB_OKCANCEL));
        EXPECT_TRUE(responder.messages[0].text.contains("Set To Frame"));
        EXPECT_FALSE(QFile::exists(object));
        responder.messageAnswers.push_back(ui::IDOK);
        Choose(responder, object, 1);
        window.OnCommand(cmd::ID_FILE_SAVE);
        EXPECT_EQ(responder.messages.size(), 2u);
        EXPECT_TRUE(QFile::exists(object));

        // A DirectX file keeps them, in their frames beside the final mesh, without a question.
        for (const int filter : {3, 4}) {
            SCOPED_TRACE(filter);
            const QString x = dir.filePath(filter == 3 ? "t.x" : "b.x");
            Choose(responder, x, filter);
            window.OnCommand(cmd::ID_FILE_SAVE);
            EXPECT_EQ(responder.messages.size(), 2u);
            XImportImage image;
            ASSERT_TRUE(ReadXImport(x.toStdString(), image).ok);
            ASSERT_EQ(image.meshes.size(), 2u);
            EXPECT_EQ(image.meshes[0].mesh.name, "FinalMesh");
            EXPECT_EQ(image.meshes[0].mesh.vertices.size(), 2u);
            ASSERT_EQ(image.frames.size(), 2u); // "Model" with the final mesh, the kept one's
            EXPECT_EQ(image.meshes[1].frame, 1u);
            EXPECT_EQ(image.meshes[1].mesh.vertices.size(), 3u);
        }
    });
}

TEST(FilesKeepEverything, APaletteNamedAtStartIsNotReadAsAModel)
{
    QTemporaryDir dir;
    const QString palette = dir.filePath("colours.xmf");
    Write(palette, "QUARTZ Material V358\n");
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };
    EXPECT_TRUE(testing_app::RunWithStartupFile(window, palette));
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_TRUE(responder.messages[0].text.contains("material palette")) << responder.messages[0].text.toStdString();
    EXPECT_EQ(window.m_model.pointCount(), 0u);
    EXPECT_FALSE(std::any_of(responder.debugLines.begin(), responder.debugLines.end(),
                             [](const QString& line) { return line.contains("Save File"); }))
        << "no object file reader ran";
}
