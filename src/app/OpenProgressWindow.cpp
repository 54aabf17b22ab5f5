/*
 * Drives an open's progress window: the report calls Step, which raises the window through
 * ui::ShowProgress only once the delay has passed, so short opens show nothing, and turns the
 * window's Cancel into a stop that lasts.
 */
#include "app/OpenProgressWindow.h"

#include <QDir>
#include <QFileInfo>

COpenProgress::COpenProgress(QWidget* owner, const QString& path, int delayMs)
    : m_owner(owner), m_path(path), m_delayMs(delayMs), m_report([this](double done) { return Step(done); })
{
    m_clock.start();
}

bool COpenProgress::Step(double done)
{
    // Once cancelled, every later report returns false at once without touching the window.
    if (m_cancelled)
        return false;
    if (!m_window && m_clock.elapsed() >= m_delayMs) {
        ui::ProgressCall call;
        call.owner = m_owner;
        call.caption = QStringLiteral("Open");
        call.text = QStringLiteral("Opening %1 ...").arg(QFileInfo(m_path).fileName());
        m_window = ui::ShowProgress(call);
    }
    if (m_window && !m_window->step(done))
        m_cancelled = true;
    return !m_cancelled;
}
