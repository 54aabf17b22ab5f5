// The keyboard commands driven by real key events through a running frame loop: the loop's filter
// turns them into virtual keys, the motions they start advance once per rendered frame, and the
// exit question ends the loop.
#include "KeyboardSupport.h"

#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QTest>
#include <QTimer>

namespace {

// Runs the real frame loop with a ReadoutWindow, whose readouts show the host's values as text.
// Each test is a list of steps fed to the loop one per pass.
class KeyboardLoop : public ::testing::Test {
protected:
    using Step = std::function<void()>;

    void SetUp() override
    {
        TestLoops().ModifierFlags() = {};
        TestLoops().SetQuitFlag(0);
        TestLoops().SetReadyMarker(true);
        // The host's starting settings are applied before the window is shown and before any loop
        // runs.
        ApplyStartSettings(host);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The modifier flags are cleared again, since a test can end with a modifier still held.
        TestLoops().SetReadyMarker(false);
        TestLoops().ModifierFlags() = {};
    }

    // Runs the loop, handing it one step per pass as a message, then the quit message.
    int Run(std::vector<Step> steps)
    {
        // For example, with three steps, passes 1 to 3 schedule steps 0 to 2, pass 4 posts the
        // quit, and later passes do nothing because next has moved past the list.
        std::size_t next = 0;
        // A step is handed over through a zero timer, so it runs as a message in the following
        // pass, just as real input would.
        host.SetPassObserver([&](bool, int) {
            if (next < steps.size())
                QTimer::singleShot(0, steps[next++]);
            else if (next++ == steps.size())
                TestLoops().PostQuitMessage(0);
        });
        // The window's sink receives the keyboard commands' output, which is how the readouts get
        // their text.
        host.SetKeyboardSink(window.Sink());
        const int result = host.RunFrameLoop(&window);
        // The observer captures next and steps by reference, and both end with this call, so the
        // observer is removed first.
        host.SetPassObserver(nullptr);
        // next can run one past the list once the quit is posted. The minimum counts the steps
        // actually handed to the loop.
        ranSteps = std::min(next, steps.size());
        return result;
    }

    Step Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key and modifiers are captured by value, so a step can run after Press has returned.
        return [this, key, modifiers] { QTest::keyPress(window.windowHandle(), key, modifiers); };
    }
    Step Release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return [this, key, modifiers] { QTest::keyRelease(window.windowHandle(), key, modifiers); };
    }
    // An empty step still arrives as a message, so it gives the loop one more pass without input.
    static Step Nothing() { return [] {}; }

    ui::ScriptedResponder responder;
    ReadoutWindow window;
    CSceneView host{ TestLoops() };
    std::size_t ranSteps = 0;
};

TEST_F(KeyboardLoop, FlightAdvancesOncePerRenderedFrameUntilTheKeyIsReleased)
{
    struct Sample {
        std::uint64_t frames = 0;
        float z = 0;
    };
    Sample start, flying, stopped, later;
    auto sample = [this](Sample& s) {
        // Records the host's frame count and the camera's z together, so movement can be compared
        // with frames drawn.
        return [this, &s] { s = {host.FramesRendered(), host.Camera()->GetPosition(nullptr).z}; };
    };
    std::string readoutZ;
    std::vector<Step> steps = {Press(Qt::Key_Control), Press(Qt::Key_Up, Qt::ControlModifier), sample(start)};
    steps.insert(steps.end(), 6, Nothing());
    steps.push_back(sample(flying));
    steps.push_back(Release(Qt::Key_Up, Qt::ControlModifier));
    steps.push_back(sample(stopped));
    steps.insert(steps.end(), 4, Nothing());
    steps.push_back(sample(later));
    steps.push_back(Release(Qt::Key_Control));
    steps.push_back(Press(Qt::Key_G));
    steps.push_back([&] { readoutZ = window.Text(1005); });
    Run(steps);

    ASSERT_EQ(ranSteps, steps.size());
    ASSERT_GT(flying.frames, start.frames);
    // The camera moves 0.1 in z per rendered frame while Ctrl+Up is held. For example, 6 frames
    // give 0.6.
    EXPECT_NEAR(flying.z - start.z, 0.1f * float(flying.frames - start.frames), 1e-3f);
    EXPECT_GT(later.frames, stopped.frames);
    EXPECT_EQ(later.z, stopped.z) << "the release stopped the camera";
    // The readout is formatted with six decimals, so it is compared with the camera z of the last
    // frame formatted the same way.
    EXPECT_EQ(readoutZ, QString::asprintf("%.6f", double(later.z)).toStdString())
        << "a key press shows the camera of the last frame";
    EXPECT_EQ(TestLoops().ModifierFlags().ctrl, 0);
}

TEST_F(KeyboardLoop, PunctuationKeysStepSpeedRotationAndSpacing)
{
    std::string speed, rotation, spacing;
    // Ctrl with ';' lowers the speed, for example from the start value to 0.08. ']' and '}' each
    // step the rotation, and '.' and '>' each step the spacing.
    Run({Press(Qt::Key_Control), Press(Qt::Key_Semicolon, Qt::ControlModifier),
         Press(Qt::Key_BracketRight, Qt::ControlModifier), Press(Qt::Key_Period, Qt::ControlModifier),
         // Shift held: the shifted characters still name their keys.
         Press(Qt::Key_Shift, Qt::ControlModifier), Press(Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier),
         Press(Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier), [&] {
             speed = window.Text(1068);
             rotation = window.Text(1069);
             spacing = window.Text(1067);
         }});
    EXPECT_EQ(speed, "Camera:       Speed:   0.080000");
    EXPECT_EQ(rotation, "Camera:       Rotation: 3.000000");
    EXPECT_EQ(spacing, "Spacing: 0.340000");
}

TEST_F(KeyboardLoop, AltF4EndsTheLoopOnceTheUserConfirms)
{
    // The first exit question is answered Cancel and the second OK, in the order they are asked.
    responder.messageAnswers = {ui::IDCANCEL, ui::IDOK};
    bool stillRunning = false;
    std::vector<Step> steps = {Press(Qt::Key_Alt), Press(Qt::Key_F4, Qt::AltModifier),
                               Release(Qt::Key_F4, Qt::AltModifier), [&] { stillRunning = true; },
                               Press(Qt::Key_F4, Qt::AltModifier)};
    // The extra empty steps give the loop passes it would run if OK had not ended it.
    steps.insert(steps.end(), 20, Nothing());
    EXPECT_EQ(Run(steps), 0);
    EXPECT_TRUE(stillRunning) << "Cancel keeps the program running";
    ASSERT_EQ(responder.messages.size(), 2u);
    // The second message is the exit question answered OK. Its text is the one the keyboard
    // commands show.
    EXPECT_EQ(responder.messages[1].text, "Exit Velmora?");
    EXPECT_LT(ranSteps, steps.size()) << "OK ended the loop at once";
    EXPECT_FALSE(window.isVisible());
}

} // namespace
