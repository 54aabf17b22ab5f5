// The material editor opened from the main window's command: OK hands the list to the model and
// the material page, Cancel on a second opening leaves it, and the main window's own loop goes on
// rendering afterwards (closing the editor never ends the program).
#include "app/CommandMenu.h"
#include "app/VelmoraDlg.h"
#include "app/WindowDriver.h"
#include "edit/EditController.h"
#include "files/ObjectFile.h"
#include "materials/MaterialDlg.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/MaterialCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The editor of `window` whose preview is on screen, or nullptr.
CMaterialDlg* RunningEditor(CVelmoraDlg& window)
{
    // Editors that are finished, hidden, without a preview box, or whose preview has drawn fewer
    // than two frames are passed over, so the timer clicks only into an editor whose own preview
    // is already rendering.
    for (CMaterialDlg* editor : window.findChildren<CMaterialDlg*>()) {
        if (!editor->Finished() && editor->isVisible() && editor->Preview().HasBox()
            && editor->Preview().Host().FramesRendered() >= 2)
            return editor;
    }
    // With no such editor the timer tick does nothing and the check runs again on the next tick.
    return nullptr;
}

TEST(MaterialEditorWindow, OkThenCancelAndTheMainLoopStillRenders)
{
    ui::ScriptedResponder responder;
    // Set before the main window exists so every message box is answered from the script; it is
    // cleared again after the run.
    ui::SetModalResponder(&responder);
    CVelmoraDlg window{ TestLoops() };
    int editorsClosed = 0;
    std::uint64_t framesAfterEditors = 0;
    bool timedOut = false;
    QTimer driver;
    // Each tick drives at most one editor; editorsClosed picks the script: the first editor gets
    // Add Material then OK, the second Add Material then Cancel.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        CMaterialDlg* editor = RunningEditor(window);
        if (!editor)
            return;
        if (editorsClosed == 0) {
            QTest::mouseClick(ui::FindControl(editor, 1090), Qt::LeftButton); // Add Material
            QTest::mouseClick(ui::FindControl(editor, 1), Qt::LeftButton);    // OK
        } else {
            QTest::mouseClick(ui::FindControl(editor, 1090), Qt::LeftButton);
            // Queued before the Cancel click so the question Cancel raises is answered Yes,
            // dropping the material just added.
            responder.messageAnswers.push_back(ui::IDYES);
            QTest::mouseClick(ui::FindControl(editor, 2), Qt::LeftButton); // Cancel, Yes
        }
        ++editorsClosed;
    });
    driver.start(50);
    testing_app::RunWithScene(window, [&] {
        window.OnCommand(cmd::ID_MATERIALS_EDIT);
        window.OnCommand(cmd::ID_MATERIALS_EDIT);
        // When checks the condition; once the view has drawn five frames past `start` the second
        // lambda records the count and closes the window, and if the limit of 10000 passes first
        // the third closes it anyway, leaving framesAfterEditors at 0.
        const std::uint64_t start = window.m_view->FramesRendered();
        // `start` is copied: these run from a timer after this function has returned.
        testing_app::When(&window, [&window, start] { return window.m_view->FramesRendered() >= start + 5; },
            [&window, &framesAfterEditors, start] {
                framesAfterEditors = window.m_view->FramesRendered() - start;
                window.reject();
            },
            [&window] { window.reject(); }, 10000);
    }, &timedOut);
    driver.stop();
    ui::SetModalResponder(nullptr);

    EXPECT_FALSE(timedOut);
    // Both openings were reached and driven, so neither command was lost.
    EXPECT_EQ(editorsClosed, 2);
    EXPECT_GE(framesAfterEditors, 5u) << "the main window's loop renders after both editors";
    EXPECT_EQ(window.m_model.materials.size(), 1u) << "OK handed one material back, Cancel nothing";
    EXPECT_EQ(ui::ItemCount(window.m_panels->m_materials->m_list), 1);
}

TEST(MaterialEditorWindow, DeletingTheOnlyMaterialThatFacesUseAsksAndLeavesNoFaceNamingIt)
{
    ui::ScriptedResponder responder;
    ui::SetModalResponder(&responder);
    QTemporaryDir dir;
    // The file lives in the temporary directory, which is deleted with `dir` when the test ends.
    const std::string path = dir.filePath(QStringLiteral("faces.qzm")).toStdString();
    CVelmoraDlg window{ TestLoops() };
    bool editorDone = false;
    bool timedOut = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        CMaterialDlg* editor = RunningEditor(window);
        if (!editor || editorDone)
            return;
        // Set before the clicks so later ticks leave this editor alone even while it is still
        // open.
        editorDone = true;
        // The page chose no row: the only material is made current by its number.
        auto* number = ui::FindControlAs<QLineEdit>(editor, 1089);
        number->setFocus();
        QTest::keyClicks(number, "1");
        QTest::keyClick(number, Qt::Key_Return);
        // Queued before Delete so the question about faces using the material is answered Yes.
        responder.messageAnswers.push_back(ui::IDYES);
        QTest::mouseClick(ui::FindControl(editor, 1087), Qt::LeftButton); // Delete Material, Yes
        QTest::mouseClick(ui::FindControl(editor, 1), Qt::LeftButton);    // OK
    });
    driver.start(50);
    testing_app::RunWithScene(window, [&] {
        CEditController& edit = window.Editor();
        // Two rows of three presses, at x 60, 120 and 180 on y 100 and then y 220; each row
        // becomes a group, giving groups 0 and 1 for AutoFace below.
        for (const int y : { 100, 220 }) {
            for (int k = 0; k < 3; ++k)
                (void)edit.PressInView(60 + 60 * k, y, true);
            ASSERT_TRUE(edit.SetGroup(false));
        }
        // One default material at index 0, made the front material so the built faces name it.
        edit.ReplaceMaterials({ MaterialRecord{} });
        ASSERT_TRUE(edit.ChooseFrontMaterial(0));
        ASSERT_TRUE(edit.AutoFace(0, 1, false).ok());
        // The precondition: some face entries exist that name material 0.
        ASSERT_GT(window.m_model.faceMaterials.count(), 0u);
        window.OnCommand(cmd::ID_MATERIALS_EDIT);
        // Saved after the command returns, so the file shows the state the editor left behind.
        ASSERT_TRUE(SaveObjectFile(path, *window.m_view->FinalMesh(), window.m_model.materials,
            window.m_model.faceMaterials, window.m_model.groupStore));
        window.reject();
    }, &timedOut);
    driver.stop();
    ui::SetModalResponder(nullptr);

    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(editorDone);
    ASSERT_EQ(responder.messages.size(), 1u) << "the deletion was asked about";
    EXPECT_TRUE(responder.messages[0].text.contains(QStringLiteral("faces use the material")));
    EXPECT_TRUE(window.m_model.materials.empty());
    // No face entry still names the deleted index 0.
    for (const std::uint32_t m : window.m_model.faceMaterials.elements())
        EXPECT_EQ(m, 0xFFFFFFFFu);
    // The editor's OK is a single undo step under this name.
    EXPECT_EQ(window.Editor().UndoName(), "Edit Materials");
    // The file names no material either.
    ObjectFileImage image;
    // Reloaded from disk to check the saved material table and face entries too.
    ASSERT_TRUE(LoadObjectFile(path, image));
    EXPECT_TRUE(image.mesh.materials.empty());
    for (const std::uint32_t m : image.mesh.faceMaterials)
        EXPECT_EQ(m, 0xFFFFFFFFu);
}

} // namespace
