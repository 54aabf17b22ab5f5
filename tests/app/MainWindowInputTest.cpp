// The main window under real keyboard and mouse events: no key ends the program or presses a
// button, held keys are let go when the keyboard is taken away, a menu ends a press, the view
// cursor stays over the view, the wheel and the middle button steer the camera, a full model says
// which limit it reached every time, and an idle window renders nothing.
#include "WindowDriver.h"

#include "panels/FacePtGrpDlg.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"
#include "view/Keyboard.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using testing_app::RunWithScene;
using testing_app::When;

namespace {

constexpr QPoint kInView(175, 175);
// A view point away from the origin, where the first point lands (the spacing rule refuses a
// point next to the last one, which starts at the origin).
constexpr QPoint kFreshPoint(80, 80);

void Press(CVelmoraDlg& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyPress(window.windowHandle(), key, modifiers);
}

void Release(CVelmoraDlg& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyRelease(window.windowHandle(), key, modifiers);
}

void Activate(QWidget& widget)
{
    widget.activateWindow();
    QApplication::setActiveWindow(&widget);
}

bool CameraMoves(const CSceneView& view)
{
    const rm::Vector v = view.Camera()->GetVelocity(nullptr);
    rm::Vector axis;
    float theta = 0;
    view.Camera()->GetRotation(nullptr, axis, theta);
    return v.x != 0 || v.y != 0 || v.z != 0 || theta != 0;
}

// QTest has no wheel: the event a mouse wheel sends, delivered as the window system delivers it.
void SendWheel(QWidget& widget, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

bool NoModifierHeld()
{
    const view::KeyModifierFlags& flags = TestLoops().ModifierFlags();
    return flags.ctrl == 0 && flags.shift == 0 && flags.alt == 0;
}

// Runs `body` inside a running, active main window, then closes it.
void WithWindow(const std::function<void(CVelmoraDlg&)>& body)
{
    CVelmoraDlg window{ TestLoops() };
    bool timedOut = false;
    RunWithScene(window, [&] {
        Activate(window);
        body(window);
        window.accept();
    }, &timedOut);
    EXPECT_FALSE(timedOut);
}

TEST(MainWindowKeys, DialogKeysNeitherEndTheProgramNorPressButtons)
{
    WithWindow([](CVelmoraDlg& window) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, kFreshPoint);
        ASSERT_EQ(window.m_model.pointCount(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), &window) << "the view has the keys";
        const Qt::Key keys[] = { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Up, Qt::Key_Up,
            Qt::Key_Up, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Backtab,
            Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape };
        for (Qt::Key key : keys) {
            QTest::keyClick(window.windowHandle(), key);
            EXPECT_TRUE(window.isVisible()) << key;
            EXPECT_EQ(window.DestroyStepRuns(), 0) << key;
            EXPECT_EQ(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr) << key;
        }
        EXPECT_EQ(window.m_model.pointCount(), 1u);
        EXPECT_EQ(window.m_model.editMode, kEditDraw) << "no key pressed Select";

        // A click in a page's edit field takes the keys there; a click in the view takes them back.
        QWidget* edit = ui::FindControl(window.m_panels->m_points, 1088);
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(window.m_panels->isVisible()) << "Escape does not close the panel host";
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(60, 60));
        EXPECT_EQ(QApplication::focusWidget(), &window);
        EXPECT_EQ(window.DestroyStepRuns(), 0);
    });
}

TEST(MainWindowKeys, TextFieldEditingKeysStayInTheFieldAndOtherCtrlKeysStillWork)
{
    WithWindow([](CVelmoraDlg& window) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, kFreshPoint);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(250, 120));
        ASSERT_EQ(window.m_model.pointCount(), 2u);
        const auto vertices = [&] { return window.m_view->FinalMesh()->Vertices(); };
        const auto before = vertices();

        auto* edit = qobject_cast<QLineEdit*>(ui::FindControl(window.m_panels->m_points, 1088));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, QStringLiteral("12.5"));
        // Select all, cut, paste, undo and redo, as the field knows them; none of them turns the
        // final mesh (Ctrl+A/S/X/Z are its rotate keys) or starts another command.
        const struct {
            Qt::Key key;
            const char* text; // the field's text after it
        } steps[] = { { Qt::Key_A, "12.5" }, { Qt::Key_C, "12.5" }, { Qt::Key_X, "" }, { Qt::Key_V, "12.5" },
            { Qt::Key_Z, "" }, { Qt::Key_Y, nullptr } }; // Ctrl+Y: the field's redo where it has one
        for (const auto& step : steps) {
            SCOPED_TRACE(int(step.key));
            Press(window, step.key, Qt::ControlModifier);
            Release(window, step.key, Qt::ControlModifier);
            EXPECT_EQ(vertices(), before);
            if (step.text)
                EXPECT_EQ(edit->text(), QString::fromLatin1(step.text));
        }
        EXPECT_FALSE(CameraMoves(*window.m_view));

        // Another Ctrl key from the field still runs its command: Ctrl+Q turns the mesh.
        Press(window, Qt::Key_Q, Qt::ControlModifier);
        Release(window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_NE(vertices(), before);

        // Back in the view, Ctrl+Z is the rotate key again.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(60, 300));
        const auto turned = vertices();
        Press(window, Qt::Key_Z, Qt::ControlModifier);
        Release(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(vertices(), turned);
    });
}

TEST(MainWindowKeys, HeldKeysAreLetGoWhenAnotherWindowTakesTheKeyboard)
{
    QWidget other;
    other.resize(100, 100);
    WithWindow([&](CVelmoraDlg& window) {
        Press(window, Qt::Key_Control);
        Press(window, Qt::Key_Up, Qt::ControlModifier);
        ASSERT_TRUE(CameraMoves(*window.m_view));
        ASSERT_EQ(TestLoops().ModifierFlags().ctrl, 1);
        other.show();
        Activate(other);
        EXPECT_FALSE(window.isActiveWindow());
        EXPECT_TRUE(NoModifierHeld());
        EXPECT_FALSE(CameraMoves(*window.m_view)) << "the camera stops as the release would stop it";

        Activate(window);
        // The Ctrl release went to the other window; the next key carries the real state.
        Press(window, Qt::Key_Control);
        Press(window, Qt::Key_Up); // Ctrl is not down any more
        EXPECT_EQ(TestLoops().ModifierFlags().ctrl, 0);
        EXPECT_FALSE(CameraMoves(*window.m_view));
        Release(window, Qt::Key_Up);
        // And a Ctrl held down while another window had the keyboard counts at its next key.
        Press(window, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_TRUE(CameraMoves(*window.m_view));
        Release(window, Qt::Key_Up, Qt::ControlModifier);
    });
}

TEST(MainWindowKeys, TheCommandMenuLetsHeldKeysGoAndEndsALeftPress)
{
    bool stoppedWhileOpen = false;
    WithWindow([&](CVelmoraDlg& window) {
        Press(window, Qt::Key_Control);
        Press(window, Qt::Key_Up, Qt::ControlModifier);
        ASSERT_TRUE(CameraMoves(*window.m_view));
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, kFreshPoint);
        ASSERT_EQ(window.m_model.pointCount(), 1u);
        ASSERT_TRUE(window.m_buttonDown);

        When(&window, [] { return QApplication::activePopupWidget() != nullptr; }, [&] {
            stoppedWhileOpen = NoModifierHeld() && !CameraMoves(*window.m_view) && !window.m_buttonDown;
            // The releases happen while the menu has the keyboard and the mouse.
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, kFreshPoint);
            QTest::mouseRelease(window.windowHandle(), Qt::RightButton, {}, kFreshPoint);
            Release(window, Qt::Key_Up, Qt::ControlModifier);
            Release(window, Qt::Key_Control);
            if (QWidget* menu = QApplication::activePopupWidget())
                menu->close();
        }, [] {});
        // Where the left press is: a move in between would be a drag step, laying a point.
        QTest::mousePress(window.windowHandle(), Qt::RightButton, {}, kFreshPoint);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

        // After the menu: moving the mouse lays no more points, and the camera stays put.
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(window.windowHandle(), kInView + QPoint(0, 12 * step));
        EXPECT_EQ(window.m_model.pointCount(), 1u);
        EXPECT_FALSE(CameraMoves(*window.m_view));
        EXPECT_TRUE(NoModifierHeld());
    });
    EXPECT_TRUE(stoppedWhileOpen);
}

// A control that keeps every key from the shortcuts (as some editors do for their own keys).
class KeyKeepingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
};

TEST(MainWindowKeys, AltSpaceOpensTheWindowMenuWhateverControlHasTheFocus)
{
    WithWindow([&](CVelmoraDlg& window) {
        CPointCtrl* page = window.m_panels->m_points;
        auto* keeper = new KeyKeepingEdit(page);
        keeper->setGeometry(10, 10, 40, 20);
        keeper->show();
        // The view, the points page's Set button, its X field, its list, the tab bar and a
        // control that keeps the keys from the shortcuts in turn hold the focus.
        const std::pair<const char*, QWidget*> holders[] = { { "view", &window },
            { "button", ui::FindControl(page, 1087) }, { "edit", ui::FindControl(page, 1088) },
            { "list", page->m_list }, { "tab bar", window.m_panels->m_tab->tabBar() }, { "key keeper", keeper } };
        for (const auto& [name, holder] : holders) {
            SCOPED_TRACE(name);
            ASSERT_NE(holder, nullptr);
            holder->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), holder);
            QString lastEntry;
            bool opened = false;
            // The menu runs its own loop inside the key press: this turn's watcher closes it.
            QTimer watcher;
            QObject::connect(&watcher, &QTimer::timeout, [&] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    opened = true;
                    lastEntry = menu->actions().back()->text();
                    menu->close();
                }
            });
            watcher.start(10);
            Press(window, Qt::Key_Alt);
            Press(window, Qt::Key_Space, Qt::AltModifier);
            Release(window, Qt::Key_Space, Qt::AltModifier);
            Release(window, Qt::Key_Alt);
            watcher.stop();
            EXPECT_TRUE(opened);
            EXPECT_EQ(lastEntry, QStringLiteral("&About Velmora..."));
            EXPECT_EQ(window.DestroyStepRuns(), 0);
            EXPECT_TRUE(window.isVisible());
        }
    });
}

TEST(MainWindowKeys, AnsweringTheExitQuestionLetsAltGo)
{
    ui::ScriptedResponder responder;
    responder.messageAnswers = { ui::IDCANCEL };
    WithWindow([&](CVelmoraDlg& window) {
        Press(window, Qt::Key_Alt);
        Press(window, Qt::Key_F4, Qt::AltModifier);
        ASSERT_EQ(responder.messages.size(), 1u);
        EXPECT_EQ(responder.messages[0].caption, QStringLiteral("Safety Check"));
        EXPECT_TRUE(NoModifierHeld()) << "Alt was let go while the question was up";
        EXPECT_TRUE(window.isVisible());
        // Ctrl+Up works at once, without tapping Alt first.
        Press(window, Qt::Key_Control);
        Press(window, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_TRUE(CameraMoves(*window.m_view));
        Release(window, Qt::Key_Up, Qt::ControlModifier);
        Release(window, Qt::Key_Control);
    });
}

TEST(MainWindowMouse, TheViewCursorShowsOnlyOverTheView)
{
    WithWindow([](CVelmoraDlg& window) {
        const auto cursorAt = [&](QPoint at) {
            QTest::mouseMove(window.windowHandle(), at);
            QWidget* under = window.childAt(at);
            return (under ? under : &window)->cursor().shape();
        };
        EXPECT_EQ(cursorAt(kInView), Qt::BitmapCursor);
        // Straight from the view onto the panel host, a status readout and a button.
        const QPoint panel = window.m_panels->geometry().center();
        EXPECT_NE(cursorAt(panel), Qt::BitmapCursor);
        EXPECT_EQ(cursorAt(kInView), Qt::BitmapCursor);
        const QPoint readout = ui::FindControl(&window, 1004)->geometry().center();
        EXPECT_NE(cursorAt(readout), Qt::BitmapCursor);
        EXPECT_EQ(cursorAt(kInView), Qt::BitmapCursor);
        const QPoint ok = ui::FindControl(&window, 1)->geometry().center();
        EXPECT_NE(cursorAt(ok), Qt::BitmapCursor);
    });
}

TEST(MainWindowMouse, WheelFliesAndMiddleDragOrbitsWithReadouts)
{
    WithWindow([](CVelmoraDlg& window) {
        CSceneView& view = *window.m_view;
        const rm::Vector start = view.Camera()->GetPosition(nullptr);
        const auto wheel = [&](int delta, QPoint at) { SendWheel(window, at, delta); };
        wheel(120, kInView);
        wheel(120, kInView);
        wheel(-120, kInView);
        const rm::Vector after = view.Camera()->GetPosition(nullptr);
        EXPECT_NEAR(rm::VectorModulus(rm::VectorSubtract(after, start)), view.CameraSpeed(), 1e-4f)
            << "two notches forward, one back";
        EXPECT_EQ(ui::ControlText(&window, 1005), QString::asprintf("%.6f", double(after.z)));
        wheel(120, QPoint(400, 300)); // outside the view
        EXPECT_EQ(view.Camera()->GetPosition(nullptr).z, after.z);
        EXPECT_FALSE(CameraMoves(view)) << "a step, not a motion";

        // The middle drag swings the camera around the grid's centre, keeping its distance.
        const rm::Vector centre = view.GridFrame()->GetPosition(nullptr);
        const float distance = rm::VectorModulus(rm::VectorSubtract(after, centre));
        QTest::mousePress(window.windowHandle(), Qt::MiddleButton, {}, kInView);
        QTest::mouseMove(window.windowHandle(), kInView + QPoint(30, 0));
        QTest::mouseMove(window.windowHandle(), kInView + QPoint(30, 20));
        QTest::mouseRelease(window.windowHandle(), Qt::MiddleButton, {}, kInView + QPoint(30, 20));
        const rm::Vector orbited = view.Camera()->GetPosition(nullptr);
        EXPECT_GT(rm::VectorModulus(rm::VectorSubtract(orbited, after)), 1.0f);
        EXPECT_NEAR(rm::VectorModulus(rm::VectorSubtract(orbited, centre)), distance, 1e-2f);
        EXPECT_EQ(ui::ControlText(&window, 1004), QString::asprintf("%.6f", double(orbited.x)));
        EXPECT_EQ(window.m_model.pointCount(), 0u) << "the middle button places nothing";
    });
}

// A refused point says which limit was reached, at every refused click; a refused drag says it once.
TEST(ModelFull, EveryRefusedClickSaysWhichLimitWasReached)
{
    struct Case {
        const char* name;
        std::uint32_t points;
        std::uint32_t pending;
        const char* says;
        const char* wrongAdvice;
    };
    const Case cases[] = {
        { "points of the model", 0, 5, "as many points as", "Make a group" },
        { "points of one group", 5, 0, "Make a group of the collected points", "Save" },
    };
    for (const Case& c : cases) {
        ui::ScriptedResponder responder;
        WithWindow([&](CVelmoraDlg& window) {
            // The limits (the 32-bit index) lowered so that a click reaches them.
            window.Editor().SetPointLimits(c.points, c.pending);
            // Away from the last placed point (the origin), so the spacing rule lets each through.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 80));
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(270, 90));
            // A drag: press and moves over fresh grid points.
            QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(60, 260));
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(window.windowHandle(), QPoint(60 + 30 * step, 260));
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(180, 260));
            EXPECT_EQ(window.m_model.pointCount(), 0u) << c.name;
        });
        ASSERT_EQ(responder.messages.size(), 3u) << c.name;
        for (const ui::MessageBoxCall& call : responder.messages) {
            EXPECT_EQ(call.caption, QStringLiteral("Model Full")) << c.name;
            EXPECT_TRUE(call.text.contains(QLatin1String(c.says))) << c.name << ": " << call.text.toStdString();
            EXPECT_FALSE(call.text.contains(QLatin1String(c.wrongAdvice))) << c.name << ": " << call.text.toStdString();
        }
    }
}

// Frames are drawn when something can have changed them, and only then.
TEST(IdleRendering, AnIdleWindowDrawsNothingUntilSomethingHappens)
{
    CVelmoraDlg window{ TestLoops() };
    struct Phase {
        int passes = 0;
        int frames = 0;
    };
    Phase settle, idle, flying, stopped, minimised;
    Phase* phase = &settle;
    int pass = 0;
    RunWithScene(window, [&] {
        Activate(window);
        window.m_view->SetPassObserver([&](bool, int frames) {
            ++pass;
            phase->passes += 1;
            phase->frames += frames;
            // Keys come from the queue, as the display's do.
            switch (pass) {
            case 10: phase = &idle; break;
            case 30:
                phase = &flying;
                QTimer::singleShot(0, &window, [&] {
                    Press(window, Qt::Key_Control);
                    Press(window, Qt::Key_Up, Qt::ControlModifier);
                });
                break;
            case 60:
                QTimer::singleShot(0, &window, [&] {
                    Release(window, Qt::Key_Up, Qt::ControlModifier);
                    Release(window, Qt::Key_Control);
                });
                break;
            case 65: phase = &stopped; break;
            case 85:
                phase = &minimised;
                window.showMinimized();
                break;
            case 90:
                // Input to a minimised window draws nothing either.
                QTimer::singleShot(0, &window, [&] { Press(window, Qt::Key_Shift); });
                break;
            case 100: window.reject(); break;
            default: break;
            }
        });
    });
    EXPECT_EQ(idle.frames, 0) << "20 idle passes";
    EXPECT_GT(flying.frames, 20) << "a motion in progress draws every pass";
    EXPECT_EQ(stopped.frames, 0);
    EXPECT_EQ(minimised.frames, 0);
    EXPECT_EQ(minimised.passes, 15);
}

TEST(IdleRendering, AMouseMoveOrAnExplicitChangeDrawsOneFrame)
{
    CVelmoraDlg window{ TestLoops() };
    std::uint64_t before = 0, afterMove = 0, afterInvalidate = 0, settled = 0, later = 0;
    int pass = 0;
    RunWithScene(window, [&] {
        window.m_view->SetPassObserver([&](bool, int) {
            switch (++pass) {
            case 10:
                before = window.m_view->FramesRendered();
                QTimer::singleShot(0, &window, [&] { QTest::mouseMove(window.windowHandle(), kInView); });
                break;
            case 15:
                afterMove = window.m_view->FramesRendered();
                window.m_view->Invalidate(); // a scene change made outside any message
                break;
            case 16: afterInvalidate = window.m_view->FramesRendered(); break;
            // A move may leave a one-off behind (the tooltip's wake-up timer); then all is still.
            case 30: settled = window.m_view->FramesRendered(); break;
            case 40:
                later = window.m_view->FramesRendered();
                window.reject();
                break;
            default: break;
            }
        });
    });
    // The move's frame, and at most the one-off a move may leave behind: on a loaded machine the
    // five passes after the move can take long enough for it to come before the count.
    EXPECT_GE(afterMove, before + 1);
    EXPECT_LE(afterMove, before + 2);
    EXPECT_GT(afterInvalidate, afterMove);
    // What follows the change (a tooltip's wake-up, the X server's late notices on a loaded
    // machine) may draw a frame or two; then all is still.
    EXPECT_LE(settled, afterInvalidate + 3);
    // Ten idle passes draw no frame of their own; a loaded machine's late notice may bring one.
    EXPECT_LE(later, settled + 1) << "ten idle passes";
}

} // namespace
