// Unsaved work in the running window: the title names the file and marks changes; every way of
// setting the model aside asks Save, Discard or Cancel first; the save dialog starts on the open
// file and offers the export kinds; recovery copies are written, kept from other instances and
// offered after an instance ended without saving.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "app/RecoveryCopies.h"
#include "files/ObjectFile.h"
#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using testing_app::RunWithScene;
using testing_app::ClearRecoveryFolder;
using testing_app::MakeAGroup;
using testing_app::ShownTitle;
using testing_app::WithWindow;

namespace {

// Each title check goes through ShownTitle, which puts "*" where the title holds "[*]" while the
// window is marked modified, so the star follows the window's modified state.
TEST(UnsavedWork, TheTitleNamesTheFileAndMarksChangesUntilTheyAreSaved)
{
    ClearRecoveryFolder();
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        EXPECT_EQ(ShownTitle(window), QStringLiteral("Untitled - Velmora"));
        MakeAGroup(window);
        EXPECT_EQ(ShownTitle(window), QStringLiteral("Untitled* - Velmora"));

        // The queued file answer is used by the save dialog that ID_FILE_SAVE opens for the
        // untitled model; after that, the title names the saved file and loses its star.
        responder.fileAnswers.push_back(dir.filePath("shapes.qzm"));
        window.OnCommand(cmd::ID_FILE_SAVE);
        EXPECT_EQ(ShownTitle(window), QStringLiteral("shapes.qzm - Velmora"));
        // The save dialog's filter string splits on ";;" into 9 entries: four kinds and five
        // exports.
        EXPECT_EQ(responder.files.back().filter.split(";;").size(), 9) << "the four kinds and five exports";

        // The next save dialog starts on the open file; an export writes the mesh and leaves the
        // work unsaved in its own file.
        MakeAGroup(window);
        // The answer names "shapes" with no suffix, yet "shapes.obj" is expected below, so the
        // written file takes its suffix from filter 5, the OBJ export.
        responder.fileAnswers.push_back(dir.filePath("shapes"));
        responder.filterAnswers.push_back(5);
        window.OnCommand(cmd::ID_FILE_SAVE);
        // The dialog is checked for its starting folder and file name, which come from the file
        // saved before rather than from the answer queued here.
        EXPECT_EQ(responder.files.back().directory, dir.path());
        EXPECT_EQ(responder.files.back().fileName, QStringLiteral("shapes.qzm"));
        EXPECT_TRUE(responder.messages.empty());
        EXPECT_TRUE(QFileInfo(dir.filePath("shapes.obj")).size() > 0);
        // After the export the star stays, and the title keeps "shapes.qzm", because an export
        // writes the mesh elsewhere without saving the work.
        EXPECT_EQ(ShownTitle(window), QStringLiteral("shapes.qzm* - Velmora"));

        // Answers are taken in order. IDNO discards the second group at the Save question, then
        // the file answer goes to the open dialog.
        responder.messageAnswers.push_back(ui::IDNO); // Discard
        responder.fileAnswers.push_back(dir.filePath("shapes.qzm"));
        window.OnCommand(cmd::ID_FILE_OPEN);
        EXPECT_EQ(responder.messages.back().text, QStringLiteral("Save changes to shapes.qzm?"));
        EXPECT_EQ(ShownTitle(window), QStringLiteral("shapes.qzm - Velmora"));
        // Only one group remains after reopening "shapes.qzm", because the file was saved before
        // the second group was made.
        EXPECT_EQ(window.m_model.groupCount, 1u) << "the saved model, without the discarded group";
    });
}

// The order of these values matters, since `ends` is indexed by int(action) and `savedTo` names
// use the same numbers.
enum class Action { New, Open, ExitCommand, OkButton, CancelButton, CloseBox, AltF4 };

void Perform(CVelmoraDlg& window, Action action)
{
    switch (action) {
    case Action::New: window.OnCommand(cmd::ID_FILE_NEW); break;
    case Action::Open: window.OnCommand(cmd::ID_FILE_OPEN); break;
    case Action::ExitCommand: window.OnCommand(cmd::ID_EXIT); break;
    // Control ids 1 and 2 are the OK and Cancel buttons found by ui::FindControl.
    case Action::OkButton: QTest::mouseClick(ui::FindControl(&window, 1), Qt::LeftButton); break;
    case Action::CancelButton: QTest::mouseClick(ui::FindControl(&window, 2), Qt::LeftButton); break;
    case Action::CloseBox: window.close(); break;
    case Action::AltF4:
        // Alt is held through the F4 click and released afterwards, so the window system sees the
        // full Alt+F4 chord.
        QTest::keyPress(window.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(window.windowHandle(), Qt::Key_F4, Qt::AltModifier);
        QTest::keyRelease(window.windowHandle(), Qt::Key_Alt);
        break;
    }
}

TEST(UnsavedWork, EveryWayOfSettingTheModelAsideAsksSaveDiscardOrCancel)
{
    ClearRecoveryFolder();
    QTemporaryDir dir;
    {
        ui::ScriptedResponder responder;
        WithWindow([&](CVelmoraDlg& window) {
            MakeAGroup(window);
            responder.fileAnswers.push_back(dir.filePath("other.qzm"));
            window.OnCommand(cmd::ID_FILE_SAVE);
        });
    }
    // Cancel answers IDCANCEL and Discard answers IDNO. SaveCancelled and Saved both answer IDYES;
    // the first then cancels the save dialog, and the second saves to `savedTo`.
    enum class Answer { Cancel, Discard, SaveCancelled, Saved };
    struct Case {
        Action action;
        Answer answer;
        // goesOn tells whether the action should proceed once the question is answered.
        bool goesOn;
    };
    const Case cases[] = {
        { Action::New, Answer::Cancel, false }, { Action::New, Answer::Discard, true },
        { Action::Open, Answer::Cancel, false }, { Action::Open, Answer::SaveCancelled, false },
        { Action::Open, Answer::Saved, true }, { Action::ExitCommand, Answer::Cancel, false },
        { Action::ExitCommand, Answer::Discard, true }, { Action::OkButton, Answer::SaveCancelled, false },
        { Action::OkButton, Answer::Saved, true }, { Action::CancelButton, Answer::Cancel, false },
        { Action::CancelButton, Answer::Discard, true }, { Action::CloseBox, Answer::Cancel, false },
        { Action::CloseBox, Answer::Discard, true }, { Action::AltF4, Answer::Cancel, false },
        { Action::AltF4, Answer::Saved, true },
    };
    // Indexed by Action: only New and Open keep the window running. The other five end the run
    // when they go on.
    const bool ends[] = { false, false, true, true, true, true, true };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << int(c.action) << ", answer " << int(c.answer));
        // Each case gets its own file. For example, Open (1) with Saved (3) gives "saved-1-3.qzm",
        // so an existing file shows which case wrote it.
        const QString savedTo = dir.filePath(QStringLiteral("saved-%1-%2.qzm").arg(int(c.action)).arg(int(c.answer)));
        ui::ScriptedResponder responder;
        CVelmoraDlg window{ TestLoops() };
        bool timedOut = false;
        bool stillRunning = false;
        std::uint32_t groupsAfter = 0;
        RunWithScene(window, [&] {
            MakeAGroup(window);
            // The message and file answers are queued before Perform because the question and any
            // dialogs open inside that call.
            responder.messageAnswers.push_back(c.answer == Answer::Cancel ? ui::IDCANCEL
                    : c.answer == Answer::Discard                      ? ui::IDNO
                                                                       : ui::IDYES);
            if (c.answer == Answer::SaveCancelled)
                responder.fileAnswers.push_back(std::nullopt);
            if (c.answer == Answer::Saved)
                responder.fileAnswers.push_back(savedTo);
            // For Open, the open dialog's answer is queued after any save-dialog answer, so the
            // save dialog takes the first entry.
            if (c.action == Action::Open)
                responder.fileAnswers.push_back(dir.filePath("other.qzm"));
            Perform(window, c.action);
            // The group count is read right after Perform returns, before the timer below can
            // accept the window.
            groupsAfter = window.m_model.groupCount;
            // Alt+F4 ends the run through the frame loop's quit message, after this returns.
            QTimer::singleShot(300, &window, [&] {
                stillRunning = window.isVisible();
                if (stillRunning)
                    window.accept();
            });
        }, &timedOut);
        EXPECT_FALSE(timedOut);
        ASSERT_FALSE(responder.messages.empty());
        EXPECT_EQ(responder.messages.front().text, QStringLiteral("Save changes to Untitled?"));
        // Masking with 0xF keeps only the button-set bits of the message type, which must be
        // Save/Discard/Cancel.
        EXPECT_EQ(responder.messages.front().type & 0xF, unsigned(ui::MB_SAVEDISCARDCANCEL));
        const bool ending = ends[int(c.action)];
        if (ending)
            EXPECT_EQ(stillRunning, !c.goesOn);
        else
            EXPECT_EQ(groupsAfter, c.goesOn ? (c.action == Action::New ? 0u : 1u) : 1u);
        if (!c.goesOn && !ending)
            EXPECT_EQ(responder.files.size(), c.answer == Answer::SaveCancelled ? 1u : 0u) << "nothing was opened";
        EXPECT_EQ(QFileInfo::exists(savedTo), c.answer == Answer::Saved);
    }
}

TEST(UnsavedWork, WithoutChangesNothingIsAskedButAltF4KeepsItsQuestion)
{
    ClearRecoveryFolder();
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };
    bool timedOut = false;
    RunWithScene(window, [&] {
        // New with an unchanged model asks nothing. Alt+F4, however, still asks, and the queued
        // IDOK lets it end the run.
        window.OnCommand(cmd::ID_FILE_NEW);
        EXPECT_TRUE(responder.messages.empty());
        responder.messageAnswers.push_back(ui::IDOK);
        Perform(window, Action::AltF4);
    }, &timedOut);
    EXPECT_FALSE(timedOut);
    // Exactly one message is shown: the exit question, not a Save question.
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, QStringLiteral("Exit Velmora?"));
}

TEST(RecoveryCopies, ALiveInstancesCopyIsNeverTakenAndAnEndedOnesIsOfferedOnce)
{
    QTemporaryDir dir;
    ObjectFileImage image;
    image.mesh.vertices.resize(3);
    image.mesh.faces = { { 0, 1, 2 } };
    image.mesh.faceMaterials = { kNoMaterial };
    QString copy;
    {
        CRecoveryCopies live(dir.path());
        // The empty second argument and the original path are passed to Write. Wait returns only
        // once the write has finished, so the copy exists before the checks.
        ASSERT_TRUE(live.Write(image, {}, QStringLiteral("/work/shapes.qzm")));
        ASSERT_TRUE(live.Wait());
        copy = live.CopyPath();
        ASSERT_TRUE(QFileInfo::exists(copy));
        CRecoveryCopies second(dir.path());
        // A second instance on the same folder takes nothing while `live` is still alive.
        EXPECT_TRUE(second.TakeAbandoned().empty()) << "the first instance still runs";
    }
    // The first instance ended without removing its copy, as a crash leaves it.
    CRecoveryCopies next(dir.path());
    const std::vector<RecoveryCandidate> found = next.TakeAbandoned();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].copyPath, copy);
    EXPECT_EQ(found[0].originalPath, QStringLiteral("/work/shapes.qzm"));
    // A 60-second tolerance either way allows for the time the test takes to run.
    EXPECT_LE(std::abs(found[0].written.secsTo(QDateTime::currentDateTime())), 60);
    ObjectFileImage read;
    // QFile::encodeName turns the path into local 8-bit bytes for the std::string loader.
    ASSERT_TRUE(LoadObjectFile(QFile::encodeName(copy).toStdString(), read));
    EXPECT_EQ(read.mesh.vertices.size(), 3u);

    CRecoveryCopies third(dir.path());
    // Once `next` has taken the copy, another instance finds nothing, even though the file still
    // exists.
    EXPECT_TRUE(third.TakeAbandoned().empty()) << "taken by the instance that offers it";
    next.SetAside(found[0]);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // SetAside moves the copy to one file matching "set-aside-*.qzm", and files with that name are
    // not offered again.
    EXPECT_EQ(QDir(dir.path()).entryList({ "set-aside-*.qzm" }).size(), 1);
    EXPECT_TRUE(CRecoveryCopies(dir.path()).TakeAbandoned().empty()) << "set aside, never offered again";
}

TEST(RecoveryCopies, TheIntervalComesFromTheEnvironmentThenTheSetting)
{
    qputenv("VELMORA_AUTOSAVE_SECONDS", "5");
    EXPECT_EQ(CRecoveryCopies::IntervalSeconds(), 5);
    // Zero, negative and non-numeric values all fall back to 60 seconds, the same value used when
    // the variable is unset.
    for (const char* wrong : { "0", "-3", "soon" }) {
        qputenv("VELMORA_AUTOSAVE_SECONDS", wrong);
        EXPECT_EQ(CRecoveryCopies::IntervalSeconds(), 60) << wrong;
    }
    // The variable is removed so later checks and tests see the default.
    qunsetenv("VELMORA_AUTOSAVE_SECONDS");
    EXPECT_EQ(CRecoveryCopies::IntervalSeconds(), 60);
}

TEST(RecoveryCopies, TheWindowWritesACopyOfUnsavedWorkAndTheNextStartRecoversIt)
{
    ClearRecoveryFolder();
    ui::ScriptedResponder responder;
    QString path;
    {
        CVelmoraDlg window{ TestLoops() };
        bool timedOut = false;
        RunWithScene(window, [&] {
            window.WriteRecoveryCopy();
            // With nothing unsaved, WriteRecoveryCopy writes no file.
            EXPECT_FALSE(QFileInfo::exists(window.Recovery()->CopyPath())) << "nothing unsaved: no copy";
            MakeAGroup(window);
            window.WriteRecoveryCopy();
            EXPECT_TRUE(window.Recovery()->Wait());
            path = window.Recovery()->CopyPath();
            EXPECT_TRUE(QFileInfo::exists(path));
            // What a crash would leave: the copy, without the lock of a running process.
            QFile::copy(path, path + ".kept");
            window.reject();
        }, &timedOut);
        EXPECT_FALSE(timedOut);
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "a clean end leaves no copy";
    ASSERT_TRUE(QFile::rename(path + ".kept", path));
    // No: the copy is set aside and the start is empty.
    for (const int answer : { ui::IDNO, ui::IDYES }) {
        SCOPED_TRACE(answer);
        if (answer == ui::IDYES) {
            const QStringList aside = QDir(CRecoveryCopies::DefaultFolder()).entryList({ "set-aside-*.qzm" });
            ASSERT_EQ(aside.size(), 1);
            QDir folder(CRecoveryCopies::DefaultFolder());
            ASSERT_TRUE(folder.rename(aside[0], QStringLiteral("from-a-crash.qzm")));
        }
        CVelmoraDlg window{ TestLoops() };
        window.SetOfferRecovery(true);
        responder.messageAnswers.push_back(answer);
        // `asked` marks where this round's messages begin, because the responder is shared across
        // rounds.
        const std::size_t asked = responder.messages.size();
        bool timedOut = false;
        // The value 99 is never a real result, so a round that never read the model fails both
        // checks.
        std::uint32_t groups = 99;
        bool modified = false;
        RunWithScene(window, [&] {
            // This polls until the recovery question has been asked, then records the model and
            // ends the run. After 5 s it rejects the window instead.
            testing_app::When(&window, [&] { return responder.messages.size() > asked; }, [&] {
                groups = window.m_model.groupCount;
                modified = window.isWindowModified();
                window.reject();
            }, [&] { window.reject(); }, 5000);
        }, &timedOut);
        EXPECT_FALSE(timedOut);
        ASSERT_GT(responder.messages.size(), asked);
        EXPECT_EQ(responder.messages[asked].caption, QStringLiteral("Recover Unsaved Work"));
        // The recovered work had no file name, so the question names it "Untitled".
        EXPECT_TRUE(responder.messages[asked].text.contains("Untitled"));
        EXPECT_EQ(groups, answer == ui::IDYES ? 1u : 0u);
        // Work recovered with IDYES must show as modified, while the empty start after IDNO does
        // not.
        EXPECT_EQ(modified, answer == ui::IDYES) << "recovered work is unsaved work";
    }
}

} // namespace
