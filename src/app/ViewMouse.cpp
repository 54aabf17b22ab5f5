#include "app/ViewMouse.h"

#include "app/ViewCursor.h"

#include <QEvent>
#include <QWidget>

CViewMouse::CViewMouse(QWidget* window, CPointFlash::TextSink pointReadout, std::function<void()> captureChanged)
    : flash(std::move(pointReadout))
    , m_window(window)
    , m_captureChanged(std::move(captureChanged))
    , m_viewCursor(MakeViewCursor())
{
    window->setMouseTracking(true);
    window->installEventFilter(this);
}

void CViewMouse::ShowViewCursor(bool inView)
{
    if (inView == m_cursorShown)
        return;
    m_cursorShown = inView;
    if (inView)
        m_window->setCursor(m_viewCursor);
    else
        m_window->unsetCursor();
}

bool CViewMouse::eventFilter(QObject* watched, QEvent* event)
{
    // A modal dialog takes the mouse from the window: the press it had is over for it.
    if (watched == m_window && event->type() == QEvent::WindowBlocked && m_captureChanged)
        m_captureChanged();
    return false;
}
