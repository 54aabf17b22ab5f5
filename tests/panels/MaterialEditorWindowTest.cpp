// The material editor opened from the main window's command: OK hands the list to the model and
// the material page, Cancel on a second opening leaves it, and the main window's own loop goes on
// rendering afterwards (closing the editor never ends the program).
#include "app/CommandMenu.h"
#include "app/VelmoraDlg.h"
#include "app/WindowDriver.h"
#include "materials/MaterialDlg.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/MaterialCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The editor of `window` whose preview is on screen, or nullptr.
CMaterialDlg* RunningEditor(CVelmoraDlg& window)
{
    for (CMaterialDlg* editor : window.findChildren<CMaterialDlg*>()) {
        if (!editor->Finished() && editor->isVisible() && editor->Preview().HasBox()
            && editor->Preview().Host().FramesRendered() >= 2)
            return editor;
    }
    return nullptr;
}

TEST(MaterialEditorWindow, OkThenCancelAndTheMainLoopStillRenders)
{
    ui::ScriptedResponder responder;
    ui::SetModalResponder(&responder);
    CVelmoraDlg window{ TestLoops() };
    int editorsClosed = 0;
    std::uint64_t framesAfterEditors = 0;
    bool timedOut = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        CMaterialDlg* editor = RunningEditor(window);
        if (!editor)
            return;
        if (editorsClosed == 0) {
            QTest::mouseClick(ui::FindControl(editor, 1090), Qt::LeftButton); // Add Material
            QTest::mouseClick(ui::FindControl(editor, 1), Qt::LeftButton);    // OK
        } else {
            QTest::mouseClick(ui::FindControl(editor, 1090), Qt::LeftButton);
            responder.messageAnswers.push_back(ui::IDYES);
            QTest::mouseClick(ui::FindControl(editor, 2), Qt::LeftButton); // Cancel, Yes
        }
        ++editorsClosed;
    });
    driver.start(50);
    testing_app::RunWithScene(window, [&] {
        window.OnCommand(cmd::ID_MATERIALS_EDIT);
        window.OnCommand(cmd::ID_MATERIALS_EDIT);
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
    EXPECT_EQ(editorsClosed, 2);
    EXPECT_GE(framesAfterEditors, 5u) << "the main window's loop renders after both editors";
    EXPECT_EQ(window.m_model.materials.size(), 1u) << "OK handed one material back, Cancel nothing";
    EXPECT_EQ(ui::ItemCount(window.m_panels->m_materials->m_list), 1);
}

} // namespace
