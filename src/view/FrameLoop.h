// The message side of a render host's frame loop on Qt. The loop is our own: it drains pending
// events through the event dispatcher and renders between them, paced to the display (it waits
// for the next frame time handling messages, and never spins). An
// application-wide event filter hands key presses and releases to the keyboard commands before
// they are dispatched and takes the quit message, which is never dispatched. Only the innermost
// running loop does this, and only for events it dispatches itself (a modal dialog's own loop
// gets its keys untouched).
#pragma once

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CSceneView;

namespace view {

class FrameLoop {
public:
    // Registers as the innermost running loop of `host`'s loop context, on `window`.
    FrameLoop(CSceneView& host, QWidget* window);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Handles every message that is waiting, first waiting (without spinning) for the next
    // frame time. True when at least one message was handled. Stops early once the host's quit
    // is set.
    bool TakeMessages();
    // Blocks until a message arrives and handles it (the loop's wait while the quit flag is set).
    void WaitForMessage();
    // Sleeps until a message arrives (and handles it) or `timeoutMs` pass: the wait of a loop
    // with nothing to draw. True when a message was handled.
    bool WaitIdle(int timeoutMs);
    // Renders through the host (one extra frame on an idle pass while the ready marker is set).
    bool Render(bool idle);

    // Frame pacing: every frame has a slot of its own, about 60 a second, so that a motion of k
    // per frame moves 60 k a second.
    static constexpr int kFrameIntervalMicroseconds = 16667;

    CSceneView& Host() const { return m_host; }
    QWidget* Window() const { return m_window.data(); }

private:
    friend class FrameLoopFilter;
    void WaitForFrameTime();
    void FrameDone();
    bool Dispatch(QAbstractEventDispatcher* dispatcher, QEventLoop::ProcessEventsFlags flags);
    bool Filter(QObject* receiver, QEvent* event);

    CSceneView& m_host;
    QPointer<QWidget> m_window;
    FrameLoop* m_outer = nullptr;
    int m_loopLevel = 0;    // event-loop level of the thread when the loop started
    int m_messages = 0;     // messages handled in the current pass
    int m_taking = 0;       // inside the dispatcher on the loop's behalf
    bool m_tookQuit = false; // a quit message ended this loop
    QTimer m_pacer;         // wakes the wait for the next frame time
    QElapsedTimer m_clock;
    qint64 m_nextFrameUs = 0;
};

// The event type of the quit message, registered once.
int QuitEventType();

} // namespace view
