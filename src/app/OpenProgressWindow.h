// The progress of an open that takes a while: after half a second a window shows how far it
// came, and its Cancel stops the open (which then changes nothing). The window goes through the
// modal seam, so tests answer it.
#pragma once

#include "files/OpenProgress.h"
#include "platform/ui/Modal.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QWidget;

class COpenProgress {
public:
    // An open shorter than this shows no window.
    static constexpr int kDefaultDelayMs = 500;

    COpenProgress(QWidget* owner, const QString& path, int delayMs = kDefaultDelayMs);
    COpenProgress(const COpenProgress&) = delete;
    COpenProgress& operator=(const COpenProgress&) = delete;

    // The report the readers and the controller call; valid while this object lives.
    const OpenProgressReport& Report() const { return m_report; }
    bool Cancelled() const { return m_cancelled; }

private:
    bool Step(double done);

    QWidget* m_owner;
    QString m_path;
    int m_delayMs;
    QElapsedTimer m_clock;
    std::unique_ptr<ui::ProgressWindow> m_window;
    bool m_cancelled = false;
    OpenProgressReport m_report;
};
