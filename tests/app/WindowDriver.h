// Drives a main window through its modal run from timers: waits for the scene, then acts, so a
// test never blocks. A watchdog ends a run that hangs with Cancel and marks it as timed out.
#pragma once

#include "app/VelmoraApp.h"
#include "app/RecoveryCopies.h"
#include "app/VelmoraDlg.h"
#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWindow>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace testing_app {

// Calls `action` once `ready` holds, polling every 10 ms; gives up after `timeoutMs`.
inline void When(QObject* context, std::function<bool()> ready, std::function<void()> action,
    std::function<void()> onTimeout, int timeoutMs = 30000)
{
    auto* timer = new QTimer(context);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (ready()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action();
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            onTimeout();
        }
    });
    timer->start(10);
}

inline bool SceneShown(const CVelmoraDlg& window)
{
    return window.m_view && window.m_view->SceneBuilt() && window.m_view->FramesRendered() >= 1;
}

// Runs the window modally; once the scene is on screen runs `action` (which should end the run).
// Returns the modal result; `timedOut` tells whether the watchdog had to step in.
inline int RunWithScene(CVelmoraDlg& window, std::function<void()> action, bool* timedOut = nullptr)
{
    if (timedOut)
        *timedOut = false;
    When(&window, [&] { return SceneShown(window); }, action, [&] {
        if (timedOut)
            *timedOut = true;
        window.reject();
    });
    return CVelmoraApp::RunMainWindow(window);
}

// Runs `body` inside a running main window, then closes it.
inline void WithWindow(const std::function<void(CVelmoraDlg&)>& body)
{
    CVelmoraDlg window{ TestLoops() };
    bool timedOut = false;
    RunWithScene(window, [&] {
        body(window);
        window.accept();
    }, &timedOut);
    EXPECT_FALSE(timedOut);
}

// Runs `window` with `path` as the file named on the command line until the window has taken it;
// false when the watchdog had to step in.
inline bool RunWithStartupFile(CVelmoraDlg& window, const QString& path)
{
    window.SetStartupFile(path);
    bool timedOut = false;
    RunWithScene(window, [&] {
        When(&window, [&] { return window.StartupFile().isEmpty(); }, [&] { window.accept(); },
            [&] { window.reject(); }, 5000);
    }, &timedOut);
    return !timedOut;
}

// Calls `action` with the modal dialog that opens on top of `owner`.
inline void WhenModalOpens(QWidget* owner, std::function<void(QWidget*)> action)
{
    When(owner, [owner] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != owner;
    },
        [action] { action(QApplication::activeModalWidget()); }, [] {});
}

// The title the window system shows: "[*]" becomes "*" while there are unsaved changes.
inline QString ShownTitle(CVelmoraDlg& window)
{
    QString title = window.windowTitle();
    return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
}

// Two points and Set Group: a change of the model.
inline void MakeAGroup(CVelmoraDlg& window)
{
    const std::uint32_t groups = window.m_model.groupCount;
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100 + 10 * int(groups), 100));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 120 + 10 * int(groups)));
    QTest::mouseClick(ui::FindControl(&window, idc::kSetGroupButton), Qt::LeftButton);
    ASSERT_EQ(window.m_model.groupCount, groups + 1);
}

// No recovery copies left by earlier tests (tests see only their own data folder).
inline void ClearRecoveryFolder()
{
    QDir(CRecoveryCopies::DefaultFolder()).removeRecursively();
}

} // namespace testing_app
