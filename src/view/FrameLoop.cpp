#include "view/FrameLoop.h"

#include "platform/ui/KeyCodes.h"
#include "view/Keyboard.h"
#include "view/SceneView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>

namespace view {
namespace {

// A zero-time timer or a flood of posted events must not keep the loop from rendering.
constexpr int kMaxDrainPasses = 16;

} // namespace

FrameLoop::FrameLoop(CSceneView& host, QWidget* window)
    : m_host(host)
    , m_window(window)
    , m_outer(host.Context().CurrentLoop())
    , m_loopLevel(QThread::currentThread()->loopLevel())
{
    m_pacer.setSingleShot(true);
    m_pacer.setTimerType(Qt::PreciseTimer);
    m_clock.start();
    host.Context().EnterLoop(this);
}

FrameLoop::~FrameLoop()
{
    m_host.Context().LeaveLoop(m_outer);
}

bool FrameLoop::Filter(QObject* receiver, QEvent* event)
{
    // Messages are what this loop takes from the queue: not what is sent outside it (by our own
    // rendering, say), nor what a modal dialog's loop delivers.
    if (m_taking == 0 || QThread::currentThread()->loopLevel() != m_loopLevel)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        return false; // repaints are made when the queue is empty, as the platform does
    case QEvent::Timer:
        // A widget's own timers (a caret's blink, a style's animation) cannot change the 3D view.
        if (receiver == &m_pacer || receiver->isWidgetType())
            return false;
        break;
    default:
        break;
    }
    ++m_messages;
    // A key event reaches its window first, then the focus widget and its parents; the window
    // sees each key exactly once.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && receiver->isWindowType()) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        const int vk = ui::VirtualKeyFromEvent(key);
        if (vk != ui::VK_NONE) {
            const Qt::KeyboardModifiers held = key.modifiers();
            const bool shift = held.testFlag(Qt::ShiftModifier), ctrl = held.testFlag(Qt::ControlModifier),
                       alt = held.testFlag(Qt::AltModifier);
            SyncModifierFlags(m_host.Context().ModifierFlags(), vk, shift, ctrl, alt);
            if (event->type() == QEvent::KeyPress) {
                // A text field's own editing keys stay the field's.
                if (!IsTextFieldEditingKey(vk, shift, ctrl, alt, QApplication::focusWidget()))
                    HandleKeyDown(&m_host, vk, m_host.KeyboardSink());
            } else {
                HandleKeyUp(&m_host, vk);
            }
        }
    }
    if (m_host.Context().QuitFlag() != 0)
        m_host.EndLoop();
    return false;
}

void FrameLoop::WaitForFrameTime()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (!m_host.LoopEnding()) {
        const qint64 remainingUs = m_nextFrameUs - m_clock.nsecsElapsed() / 1000;
        if (remainingUs <= 0)
            break;
        m_pacer.start(int((remainingUs + 999) / 1000));
        Dispatch(dispatcher, QEventLoop::WaitForMoreEvents);
    }
    m_pacer.stop();
}

bool FrameLoop::TakeMessages()
{
    m_messages = 0;
    WaitForFrameTime();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < kMaxDrainPasses && !m_host.LoopEnding(); ++pass)
        if (!Dispatch(dispatcher, QEventLoop::AllEvents))
            break;
    return m_messages > 0;
}

void FrameLoop::WaitForMessage()
{
    m_messages = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (!m_host.LoopEnding() && m_messages == 0)
        Dispatch(dispatcher, QEventLoop::WaitForMoreEvents);
}

bool FrameLoop::WaitIdle(int timeoutMs)
{
    m_messages = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    m_pacer.start(timeoutMs); // the pacer's timer is no message
    while (!m_host.LoopEnding() && m_messages == 0 && m_pacer.isActive())
        Dispatch(dispatcher, QEventLoop::WaitForMoreEvents);
    m_pacer.stop();
    return m_messages > 0;
}

bool FrameLoop::Dispatch(QAbstractEventDispatcher* dispatcher, QEventLoop::ProcessEventsFlags flags)
{
    ++m_taking;
    const bool handled = dispatcher->processEvents(flags);
    --m_taking;
    return handled;
}

bool FrameLoop::Render(bool idle)
{
    bool same = false;
    if (idle && m_host.Context().ReadyMarker()) {
        const std::uint64_t before = m_host.FramesRendered();
        m_host.RenderIfReady();
        FrameDone();
        // No message is taken between the two frames of a pass: unless something under the scene
        // root moves, the second one is the picture just drawn.
        same = m_host.FramesRendered() > before && !m_host.NeedsFrame();
        // The pass's second frame gets a display slot of its own.
        const qint64 remainingUs = m_nextFrameUs - m_clock.nsecsElapsed() / 1000;
        if (remainingUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(remainingUs));
    }
    if (same) {
        m_host.RepeatFrame();
        FrameDone();
        return true;
    }
    const bool ok = m_host.RenderFrame();
    FrameDone();
    return ok;
}

void FrameLoop::FrameDone()
{
    // The next frame is due one interval later; a late frame is not caught up on.
    const qint64 nowUs = m_clock.nsecsElapsed() / 1000;
    m_nextFrameUs = std::max(m_nextFrameUs + kFrameIntervalMicroseconds, nowUs);
}

} // namespace view
