// The "Point:" readout's flash after a select-mode pick, in whole seconds of the wall clock:
// twice over, "Point: %d" once the clock reaches the pass's start second plus one and "Point:  "
// at plus two (each pass reading its start second anew), then "Point: %d" to end with. Runs on a
// timer, so the program goes on meanwhile; a new pick starts it over.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class CPointFlash : public QObject {
public:
    using TextSink = std::function<void(const QString&)>;
    // Milliseconds of the wall clock.
    using Clock = std::function<qint64()>;

    explicit CPointFlash(TextSink show, QObject* parent = nullptr);

    void Start(int point);
    // Leaves the readout as it is.
    void Stop();
    bool IsRunning() const { return m_stage != Stage::Idle; }

    // Tests drive time themselves: the clock is theirs and the timer looks at it every `pollMs`.
    void SetClockForTesting(Clock clock, int pollMs);

    static QString ShownText(int point) { return QString::asprintf("Point: %d", point); }
    static QString BlankText() { return QStringLiteral("Point:  "); }

private:
    enum class Stage { Idle, WaitShow, WaitBlank };

    qint64 Second() const;
    void Step();
    void Schedule();

    TextSink m_show;
    Clock m_clock;
    int m_pollMs = 0; // 0: wake just after each whole second
    QTimer m_timer;
    Stage m_stage = Stage::Idle;
    int m_point = 0;
    int m_pass = 0;
    qint64 m_startSecond = 0;
};
