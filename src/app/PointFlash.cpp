/*
 * Flashes a point's text on whole seconds of the clock: Start notes the current second, and each
 * timer shot runs Step, which shows the text one second in and blanks it two seconds in, then
 * starts the next pass. Schedule rearms the single-shot timer just past the next whole second, or
 * every pollMs when a test clock is set.
 */
#include "app/PointFlash.h"

#include <QDateTime>

namespace {
constexpr int kPasses = 2;
} // namespace

CPointFlash::CPointFlash(TextSink show, QObject* parent)
    : QObject(parent)
    , m_show(std::move(show))
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CPointFlash::Step);
}

void CPointFlash::SetClockForTesting(Clock clock, int pollMs)
{
    m_clock = std::move(clock);
    m_pollMs = pollMs;
}

qint64 CPointFlash::Second() const
{
    const qint64 ms = m_clock();
    // Rounds toward minus infinity, so -1 ms is second -1 rather than 0, and seconds stay evenly
    // spaced across zero.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void CPointFlash::Start(int point)
{
    m_point = point;
    m_pass = 0;
    m_startSecond = Second();
    m_stage = Stage::WaitShow;
    Schedule();
}

void CPointFlash::Stop()
{
    m_stage = Stage::Idle;
    m_timer.stop();
}

void CPointFlash::Step()
{
    // The sink may stop the flash; nothing more is shown then.
    const qint64 now = Second();
    if (m_stage == Stage::WaitShow && now >= m_startSecond + 1) {
        m_stage = Stage::WaitBlank;
        m_show(ShownText(m_point));
    }
    if (m_stage == Stage::WaitBlank && now >= m_startSecond + 2) {
        // The last pass ends with the text shown again, not blank, so the readout keeps the point.
        if (++m_pass == kPasses) {
            Stop();
            m_show(BlankText());
            m_show(ShownText(m_point));
            return;
        }
        m_startSecond = Second();
        m_stage = Stage::WaitShow;
        m_show(BlankText());
    }
    Schedule();
}

void CPointFlash::Schedule()
{
    if (m_stage == Stage::Idle)
        return;
    if (m_pollMs > 0) {
        m_timer.start(m_pollMs);
        return;
    }
    // Just after the next whole second, when the next text may be due.
    const qint64 ms = m_clock();
    // For ms = 1250 this waits 1000 - 250 + 1 = 751 ms and fires at 2001, just inside the next
    // second.
    m_timer.start(int(1000 - ((ms % 1000) + 1000) % 1000) + 1);
}
