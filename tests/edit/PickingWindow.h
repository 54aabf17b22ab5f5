// Driving the main window's 3D view with real mouse events once its scene is up.
#pragma once

#include "app/WindowDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace picking_window {

// Runs `body` once the window's scene is up, then closes the window.
inline void WithScene(CVelmoraDlg& window, const std::function<void()>& body)
{
    bool timedOut = false;
    testing_app::RunWithScene(window, [&] {
        body();
        window.accept();
    }, &timedOut);
    EXPECT_FALSE(timedOut);
}

inline void Press(QWidget* window, QPoint at) { QTest::mousePress(window, Qt::LeftButton, {}, at); }
inline void Release(QWidget* window, QPoint at) { QTest::mouseRelease(window, Qt::LeftButton, {}, at); }
inline void Click(QWidget* window, QPoint at) { QTest::mouseClick(window, Qt::LeftButton, {}, at); }

inline void Move(QWidget* window, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window->mapToGlobal(at)), Qt::NoButton, buttons,
        Qt::NoModifier);
    QApplication::sendEvent(window, &move);
}

// A drag with the left button held, one pixel per move along a straight line.
inline void Drag(QWidget* window, QPoint from, QPoint to)
{
    Press(window, from);
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = 1; i <= steps; ++i)
        Move(window, from + (to - from) * i / steps, Qt::LeftButton);
    Release(window, to);
}

} // namespace picking_window
