/*
 * Tests the frame loop that CSceneView::RunFrameLoop runs over a window: what ends it and with
 * which code, how many frames each pass draws, how key events reach the keyboard commands, and
 * what happens when the device cannot be made. The fixture shows a RecordingWindow and gives the
 * host a pass observer that records each pass's idle flag and frame count in passes. Through
 * onPass, a test acts at a chosen pass by posting quit messages, events or timers from inside the
 * loop. The state shared through TestLoops() (quit flag, ready marker, modifier flags, device
 * factory) is reset in SetUp and TearDown so that one test's settings do not carry into the next.
 */
#include "view/FrameLoop.h"
#include "view/Keyboard.h"
#include "view/SceneView.h"

#include "platform/ui/ScriptedResponder.h"
#include "platform/rm/GlContext.h"
#include "platform/rm/Renderer.h"
#include "support/TestGraphics.h"
#include "support/TestLoops.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A top-level window that records the key events delivered to it, with the Ctrl flag the
// keyboard commands had at that moment.
class RecordingWindow : public QWidget {
public:
    RecordingWindow()
    {
        // Strong focus lets the window take keyboard focus, so key presses sent to its window
        // handle arrive in keyPressEvent.
        resize(480, 400);
        setFocusPolicy(Qt::StrongFocus);
    }
    // One entry per key event. ctrlFlag is read from TestLoops() while the window handles the
    // event, so it shows whether the keyboard commands had already seen that key.
    struct Seen {
        QEvent::Type type;
        int key;
        short ctrlFlag;
    };
    std::vector<Seen> seen;

protected:
    void keyPressEvent(QKeyEvent* e) override { seen.push_back({e->type(), e->key(), TestLoops().ModifierFlags().ctrl}); }
    void keyReleaseEvent(QKeyEvent* e) override { seen.push_back({e->type(), e->key(), TestLoops().ModifierFlags().ctrl}); }
};

// Counts the events of one type that reach it.
class EventSpy : public QObject {
public:
    explicit EventSpy(int type) : m_type(type) {}
    int count = 0;

protected:
    // Counts and passes on. Returning false lets every event go on to its target, so installing
    // the spy changes nothing the loop sees.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            ++count;
        return false;
    }

private:
    int m_type;
};

// One pass of the loop as the host reports it: idle is the host's flag for the pass, and frames is
// the number of frames the pass drew.
struct Pass {
    bool idle;
    int frames;
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loop is started with the quit flag clear and the ready marker on. That marker is
        // what lets an idle pass draw its second frame.
        TestLoops().SetQuitFlag(0);
        TestLoops().SetReadyMarker(true);
        window.show();
        // The window must be exposed before the loop starts, or the first passes would have no
        // surface to draw to.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // onPass gets the 1-based number of the pass just recorded, so "pass 3" in a test is
        // passes[2].
        host.SetPassObserver([this](bool idle, int frames) {
            passes.push_back({idle, frames});
            if (onPass)
                onPass(int(passes.size()));
            // A test that forgets to end the loop fails instead of hanging.
            if (passes.size() > 2000)
                TestLoops().PostQuitMessage(-99);
        });
    }
    void TearDown() override
    {
        // Puts back every shared flag the tests change, including the modifier flags that key
        // tests leave set, so each test starts from the same state.
        TestLoops().SetQuitFlag(0);
        TestLoops().SetReadyMarker(false);
        TestLoops().ModifierFlags() = {};
    }

    // Records the message boxes the code under test shows, so tests can check that none or exactly
    // some appeared.
    ui::ScriptedResponder responder;
    RecordingWindow window;
    // Declared after window, so it is built after the window exists. Both get their own state in
    // each test.
    CSceneView host{ TestLoops() };
    std::vector<Pass> passes;
    std::function<void(int pass)> onPass;
};

TEST_F(FrameLoopTest, QuitMessageEndsTheLoopWithItsCodeAndIsNeverDispatched)
{
    EventSpy spy(view::QuitEventType());
    qApp->installEventFilter(&spy); // before the loop's own filter, so it would see a dispatched quit
    onPass = [](int pass) {
        if (pass == 3)
            TestLoops().PostQuitMessage(7);
    };
    // RunFrameLoop returns the code of the quit message that ended it.
    EXPECT_EQ(host.RunFrameLoop(&window), 7);
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(spy.count, 0);
    // Quit is posted during pass 3, so the loop takes it at the start of pass 4. That pass is
    // never reported.
    EXPECT_EQ(passes.size(), 3u) << "the pass that takes the quit renders nothing";
    EXPECT_TRUE(responder.messages.empty());
    EXPECT_FALSE(window.isVisible()) << "the loop closes its window";
    // Everything the loop made is released.
    EXPECT_FALSE(host.Device());
    EXPECT_FALSE(host.SceneRoot());
    EXPECT_FALSE(host.Camera());
    EXPECT_FALSE(TestLoops().RetainedMode());
    EXPECT_FALSE(TestLoops().SharedClipper());
}

// Two applications' loop contexts in one process: a quit message ends only a loop of the context
// it was posted to.
TEST_F(FrameLoopTest, AQuitMessageEndsOnlyALoopOfItsOwnContext)
{
    // A second loop context over the test graphics. A quit posted to it stays there.
    view::LoopContext other(TestGraphics());
    onPass = [&](int pass) {
        if (pass == 2)
            other.PostQuitMessage(5);
        if (pass == 6)
            TestLoops().PostQuitMessage(7);
    };
    EXPECT_EQ(host.RunFrameLoop(&window), 7);
    // Six passes and not two: the quit posted to the other context at pass 2 did not end this
    // loop.
    EXPECT_EQ(passes.size(), 6u);
}

TEST_F(FrameLoopTest, ASecondQuitMessageWaitsForTheNextLoop)
{
    onPass = [](int pass) {
        if (pass == 2) {
            // Both quits are queued. The first ends this loop with 3, and the second is left for
            // whatever loop runs next.
            TestLoops().PostQuitMessage(3);
            TestLoops().PostQuitMessage(4);
        }
    };
    EXPECT_EQ(host.RunFrameLoop(&window), 3);
    // The loop hides its window when it ends, so the window is shown again before the second run.
    window.show();
    passes.clear();
    onPass = nullptr;
    CSceneView second{ TestLoops() };
    // The second host shares the recording observer, so any pass it ran would appear in passes.
    second.SetPassObserver(host.PassObserver());
    EXPECT_EQ(second.RunFrameLoop(&window), 4);
    // The queued quit with code 4 ends the second loop before its first pass is reported.
    EXPECT_TRUE(passes.empty());
}

TEST_F(FrameLoopTest, QuitFlagEndsTheLoopAtTheNextMessageWithoutRenderingAgain)
{
    std::uint64_t framesAtFlag = 0;
    bool messageArrived = false;
    onPass = [&](int pass) {
        if (pass == 4) {
            // Only the flag is set, with no message. The loop notices it when the next message
            // arrives and returns 0.
            TestLoops().SetQuitFlag(1);
            framesAtFlag = host.FramesRendered();
            // The timer is that next message. messageArrived being true shows the loop waited for
            // it rather than stopping at once.
            QTimer::singleShot(30, [&] { messageArrived = true; });
        }
    };
    EXPECT_EQ(host.RunFrameLoop(&window), 0);
    EXPECT_EQ(passes.size(), 4u);
    EXPECT_TRUE(messageArrived);
    // The host's counter is not reset by the release, so it still tells the frames drawn.
    EXPECT_EQ(host.FramesRendered(), framesAtFlag);
}

// A picture is drawn again only when it can have changed: a pass with a message draws one frame,
// an idle pass draws two while something moves (the ready marker's extra frame) and none otherwise.
TEST_F(FrameLoopTest, PassesDrawOnlyAfterMessagesOrWhileSomethingMoves)
{
    QObject target;
    constexpr int kMotionFrom = 12, kMotionTo = 16; // passes (counted from 1) that start and stop it
    onPass = [&](int pass) {
        // Each posted event makes the following pass non-idle. The event posted during pass 5 is
        // handled in pass 6, which is passes[5].
        if (pass == 5 || pass == 9)
            QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        if (pass == kMotionFrom) {
            // Set outside any message: the host is told.
            (void)host.Camera()->SetVelocity(nullptr, 0, 0, 0.01f, false);
            host.Invalidate();
        }
        if (pass == kMotionTo) {
            (void)host.Camera()->SetVelocity(nullptr, 0, 0, 0, false);
            host.Invalidate();
        }
        if (pass == 24)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    ASSERT_GE(passes.size(), 24u);
    // The first pass draws the first picture whatever else happens, so it is checked apart from
    // the others.
    EXPECT_GE(passes[0].frames, 1) << "the first picture";
    for (std::size_t i = 1; i < passes.size(); ++i) {
        // Motion is set after pass 12 and stopped, with an Invalidate, after pass 16. Indices 12
        // to 16 (passes 13 to 17) therefore each draw two frames. Index 16 draws two because of
        // the Invalidate made as the motion stops.
        const bool moving = i >= std::size_t(kMotionFrom) && i <= std::size_t(kMotionTo);
        // A pass that handled a message draws one frame even while moving. An idle pass draws two
        // inside the motion window and none outside it.
        const int expected = !passes[i].idle ? 1 : moving ? 2 : 0;
        EXPECT_EQ(passes[i].frames, expected) << "pass index " << i;
    }
    EXPECT_FALSE(passes[5].idle) << "the pass after the posted event handled it";
    EXPECT_FALSE(passes[9].idle);
    // Index 20 is pass 21: after the motion stopped and with no event pending.
    EXPECT_TRUE(passes[20].idle);
    EXPECT_EQ(passes[20].frames, 0) << "nothing moves and nothing happened";
}

// The second frame of an idle pass is the first one again unless something moves: counted as a
// frame, not rendered a second time.
TEST_F(FrameLoopTest, AnIdlePassRendersItsSecondFrameOnlyWhileSomethingMoves)
{
    // Counts renders at the renderer of the shared graphics context. This is separate from the
    // host's frame count, which includes a second frame drawn by reusing the first.
    const auto rendered = [] { return TestGraphics()->ExistingContext()->GetRenderer().FramesRendered(); };
    std::uint64_t before = 0;
    std::vector<std::uint64_t> renders;
    onPass = [&](int pass) {
        // before is taken at the end of the previous pass, so renders[k] holds the renders made
        // during pass k+2. For example, renders[2] belongs to pass 4, which is passes[3].
        if (pass > 1)
            renders.push_back(rendered() - before);
        before = rendered();
        if (pass == 3)
            host.Invalidate(); // a change made outside any message: the next pass is idle
        if (pass == 5)
            (void)host.Camera()->SetVelocity(nullptr, 0, 0, 0.01f, false);
        if (pass == 5 || pass == 7)
            host.Invalidate();
        // The camera is stopped after the Invalidate at pass 7, so pass 8 redraws once more but
        // nothing moves after it.
        if (pass == 7)
            (void)host.Camera()->SetVelocity(nullptr, 0, 0, 0, false);
        if (pass == 9)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    ASSERT_GE(passes.size(), 9u);
    ASSERT_TRUE(passes[3].idle);
    EXPECT_EQ(passes[3].frames, 2);
    EXPECT_EQ(renders[2], 1u) << "the still picture is rendered once";
    ASSERT_TRUE(passes[5].idle);
    EXPECT_EQ(passes[5].frames, 2);
    // Pass 6 (passes[5]) follows the velocity set at pass 5. Both of its frames are rendered
    // because the camera moves between them.
    EXPECT_EQ(renders[4], 2u) << "a moving camera is rendered at each frame";
}

TEST_F(FrameLoopTest, WithoutTheReadyMarkerAPassDrawsOneFrame)
{
    // With the marker off, the extra idle frame is never drawn. Every pass draws exactly one
    // frame, whether it is idle, has a message, or the camera is moving.
    TestLoops().SetReadyMarker(false);
    onPass = [&](int pass) {
        if (pass == 1) {
            (void)host.Camera()->SetVelocity(nullptr, 0, 0, 0.01f, false);
            host.Invalidate();
        }
        if (pass == 6)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    ASSERT_EQ(passes.size(), 6u);
    for (const Pass& p : passes)
        EXPECT_EQ(p.frames, 1);
}

TEST_F(FrameLoopTest, AMinimisedWindowIsNotDrawn)
{
    QObject target;
    onPass = [&](int pass) {
        if (pass == 3)
            window.showMinimized();
        // An event is posted during each of passes 4 to 9, so passes 5 to 10 each handle a
        // message. A shown window would draw one frame for each.
        if (pass >= 4 && pass < 10)
            QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        if (pass == 10)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    ASSERT_EQ(passes.size(), 10u);
    // Checks start at index 4, which is pass 5, the first pass handling an event posted while the
    // window is minimised.
    for (std::size_t i = 4; i < passes.size(); ++i)
        EXPECT_EQ(passes[i].frames, 0) << "pass index " << i;
}

TEST_F(FrameLoopTest, KeysReachTheKeyboardCommandsBeforeTheirWindow)
{
    onPass = [&](int pass) {
        // Delivered by the loop, as key events from the display are.
        if (pass == 2)
            QTimer::singleShot(0, [&] { QTest::keyPress(window.windowHandle(), Qt::Key_Control); });
        if (pass == 4)
            QTimer::singleShot(0, [&] { QTest::keyRelease(window.windowHandle(), Qt::Key_Control); });
        if (pass == 6)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    ASSERT_EQ(window.seen.size(), 2u);
    EXPECT_EQ(window.seen[0].type, QEvent::KeyPress);
    // A flag of 1 means the loop's key filter ran and set Ctrl before the window's handler read
    // it.
    EXPECT_EQ(window.seen[0].ctrlFlag, 1) << "the flag was set before the window saw the press";
    EXPECT_EQ(window.seen[1].type, QEvent::KeyRelease);
    EXPECT_EQ(window.seen[1].ctrlFlag, 0) << "and cleared before it saw the release";
    // After the release, no Ctrl state is left behind for later tests or commands.
    EXPECT_EQ(TestLoops().ModifierFlags().ctrl, 0);
}

TEST_F(FrameLoopTest, KeysOfAModalDialogsOwnLoopAreNotCommands)
{
    bool modalDone = false;
    onPass = [&](int pass) {
        if (pass == 2) {
            QDialog modal;
            modal.resize(100, 100);
            // The timer is tied to the dialog and fires inside exec's own event loop. It presses
            // Ctrl there, then done(0) ends exec so the observer can return.
            QTimer::singleShot(0, &modal, [&] {
                QTest::keyPress(modal.windowHandle(), Qt::Key_Control);
                modal.done(0);
            });
            modal.exec();
            modalDone = true;
        }
        if (pass == 3)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    EXPECT_TRUE(modalDone);
    // The Ctrl press inside the dialog's loop never set the flag, so the frame loop's key filter
    // did not treat it as a command.
    EXPECT_EQ(TestLoops().ModifierFlags().ctrl, 0);
}

TEST_F(FrameLoopTest, DialogInItsModalRunEndsWithMinusOne)
{
    QDialog dialog;
    dialog.resize(480, 400);
    CSceneView view{ TestLoops() };
    int loopResult = -5;
    int passCount = 0;
    // The dialog test uses its own host and observer, so the fixture's passes list stays empty.
    view.SetPassObserver([&](bool, int) {
        if (++passCount == 3)
            TestLoops().PostQuitMessage(0);
    });
    // The frame loop is started from inside the dialog's exec, so it runs nested in the dialog's
    // modal run.
    QTimer::singleShot(0, &dialog, [&] { loopResult = view.RunFrameLoop(&dialog); });
    EXPECT_EQ(dialog.exec(), -1);
    // The loop returns its quit code 0, while exec separately returns -1 once the loop has closed
    // the dialog.
    EXPECT_EQ(loopResult, 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FrameLoopTest, DialogAcceptedWhileTheLoopRunsEndsWithOne)
{
    // The main window's OK: quit flag, quit message, then the dialog's own end of its modal run.
    QDialog dialog;
    dialog.resize(480, 400);
    CSceneView view{ TestLoops() };
    int passCount = 0;
    view.SetPassObserver([&](bool, int) {
        if (++passCount == 3) {
            TestLoops().SetQuitFlag(1);
            TestLoops().PostQuitMessage(0);
            // accept() is called in the same pass as the flag and the quit. exec then reports the
            // dialog's accept result 1 rather than -1.
            dialog.accept();
        }
    });
    QTimer::singleShot(0, &dialog, [&] { view.RunFrameLoop(&dialog); });
    EXPECT_EQ(dialog.exec(), 1);
    // Three passes: nothing was drawn or reported after the pass that ended both runs.
    EXPECT_EQ(passCount, 3);
}

TEST_F(FrameLoopTest, AFailedFrameEndsTheLoopWithoutAMessage)
{
    onPass = [&](int pass) {
        if (pass == 2) {
            // With the viewport gone, the next frame fails. The Invalidate makes sure the next
            // pass tries to draw one.
            host.DropViewport();
            host.Invalidate(); // changed outside any message: the next pass draws
        }
    };
    EXPECT_EQ(host.RunFrameLoop(&window), 0);
    // Pass 3 fails to draw and ends the loop with 0. No quit was posted, and no message box was
    // shown.
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[2].frames, 0);
    EXPECT_TRUE(responder.messages.empty());
}

struct Message {
    const char* text;
    const char* caption;
};

void ExpectMessages(const ui::ScriptedResponder& responder, std::initializer_list<Message> expected)
{
    // Asserted first so the indexed reads below stay within the recorded list.
    ASSERT_EQ(responder.messages.size(), expected.size());
    std::size_t i = 0;
    for (const Message& m : expected) {
        EXPECT_EQ(responder.messages[i].text, QString::fromLatin1(m.text)) << i;
        EXPECT_EQ(responder.messages[i].caption, QString::fromLatin1(m.caption)) << i;
        EXPECT_EQ(responder.messages[i].owner, nullptr);
        // Every expected message is a plain OK box with no owner window.
        EXPECT_EQ(responder.messages[i].type, unsigned(ui::MB_OK));
        ++i;
    }
}

class DeviceFailure : public FrameLoopTest {
protected:
    // The factory is cleared before the base TearDown, so a later test gets real device creation
    // again.
    void TearDown() override
    {
        TestLoops().SetDeviceFactoryForTesting(nullptr);
        FrameLoopTest::TearDown();
    }
    // The id argument of each device creation attempt, in order. An empty optional is recorded as
    // it was passed.
    std::vector<std::optional<std::uint32_t>> tries;
};

TEST_F(DeviceFailure, BothTriesFailingShowTheMessagesAndTheFirstFrameEndsTheLoop)
{
    TestLoops().SetDeviceFactoryForTesting([this](auto&, std::optional<std::uint32_t> id, int w, int h) {
        EXPECT_EQ(w, 350);
        EXPECT_EQ(h, 350);
        tries.push_back(id);
        // An empty pointer is how the factory reports a failed creation.
        return std::shared_ptr<rm::Device>();
    });
    EXPECT_EQ(host.RunFrameLoop(&window), 0);
    // Three boxes in this order: the failure of the first try, the failure of the retry, then the
    // host's own report.
    ExpectMessages(responder, {{" CreateDeviceFromClipper failed ", " error "},
                               {" create device end totally failed ", " error "},
                               {"  createdevice failed 1", "error"}});
    EXPECT_EQ(tries.size(), 2u) << "a software device is tried once more";
    ASSERT_EQ(passes.size(), 1u);
    // The only pass draws nothing, and the failure ends the loop there with 0.
    EXPECT_EQ(passes[0].frames, 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DeviceFailure, ASoftwareDeviceIsTriedWhenTheFirstFails)
{
    TestLoops().SetDeviceFactoryForTesting([this](auto& clipper, std::optional<std::uint32_t> id, int w, int h) {
        tries.push_back(id);
        if (tries.size() == 1)
            return std::shared_ptr<rm::Device>();
        // The retry is passed on to the real retained-mode creation with the same clipper, id and
        // size.
        return TestLoops().RetainedMode()->CreateDeviceFromClipper(clipper, id, w, h);
    });
    onPass = [](int pass) {
        if (pass == 2)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    EXPECT_TRUE(responder.messages.empty());
    EXPECT_EQ(tries.size(), 2u);
    EXPECT_EQ(passes.size(), 2u);
    ASSERT_TRUE(TestLoops().DeviceSearchResult());
    // The device search result records that the device finally used is not a hardware one.
    EXPECT_FALSE(TestLoops().DeviceSearchResult()->hardware);
}

TEST_F(DeviceFailure, NoWindowShowsItsMessageAfterTheDeviceMessages)
{
    // With no window the loop returns 1 without running a pass. Its message comes last, after the
    // device messages.
    EXPECT_EQ(host.RunFrameLoop(nullptr), 1);
    ASSERT_FALSE(responder.messages.empty());
    EXPECT_EQ(responder.messages.back().text, " no HWND ");
    EXPECT_EQ(responder.messages.back().caption, "error");
    EXPECT_TRUE(passes.empty());
}

} // namespace

namespace {

TEST_F(FrameLoopTest, ASecondLoopRunsNestedUntilItsOwnerEndsIt)
{
    // The material preview: a second host on a second window, run from a handler of the first
    // loop, ended by its owner setting its quit; the first loop goes on afterwards.
    QWidget previewWindow;
    previewWindow.resize(400, 400);
    previewWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&previewWindow));
    CSceneView preview{ TestLoops() };
    // The preview's speed is set apart from the main host's, so the test can see which host the
    // keys reached.
    preview.SetCameraSpeed(0.5f);
    int previewPasses = 0;
    int previewResult = -5;
    std::uint64_t outerFramesDuringPreview = 0;
    preview.SetPassObserver([&](bool, int) {
        ++previewPasses;
        if (previewPasses == 2)
            QTimer::singleShot(0, [&] {
                QTest::keyPress(previewWindow.windowHandle(), Qt::Key_Control);
                QTest::keyPress(previewWindow.windowHandle(), Qt::Key_Semicolon, Qt::ControlModifier);
                QTest::keyRelease(previewWindow.windowHandle(), Qt::Key_Control);
            });
        if (previewPasses == 5)
            QTimer::singleShot(0, [&] { preview.EndLoop(); }); // the editor's OK
    });
    std::uint64_t outerFramesBefore = 0;
    onPass = [&](int pass) {
        if (pass == 2)
            QTimer::singleShot(0, [&] {
                outerFramesBefore = host.FramesRendered();
                // The preview runs nested inside a timer handler of the outer loop, and this call
                // returns only when the preview ends.
                previewResult = preview.RunFrameLoop(&previewWindow);
                // The main host's frame count is compared across the nested run. A difference of 0
                // means the outer loop drew nothing meanwhile.
                outerFramesDuringPreview = host.FramesRendered() - outerFramesBefore;
                EXPECT_TRUE(host.Device()) << "the main host's objects stay";
            });
        if (pass == 6)
            TestLoops().PostQuitMessage(0);
    };
    host.RunFrameLoop(&window);
    EXPECT_EQ(previewResult, 0);
    EXPECT_EQ(previewPasses, 5);
    EXPECT_EQ(outerFramesDuringPreview, 0u) << "only the preview renders while it runs";
    EXPECT_EQ(passes.size(), 6u) << "the main loop went on after the preview";
    EXPECT_FLOAT_EQ(preview.CameraSpeed(), 0.48f) << "keys went to the innermost loop's host";
    // The main host's speed is unchanged, so no key was handled by the outer loop's host.
    EXPECT_FLOAT_EQ(host.CameraSpeed(), 0.1f);
    EXPECT_TRUE(responder.messages.empty());
}

} // namespace
