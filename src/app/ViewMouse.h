// What the main window's mouse handlers keep between messages: the held mouse position of the
// locks, the last copy-drag point, the view cursor and the "Point:" readout's flash. It also turns
// on mouse tracking, so moves without a button update the readouts, and reports the loss of a
// mouse grab (the capture change).
#pragma once

#include "app/PointFlash.h"
#include "geometry/Geometry.h"
#include "edit/Picking.h"
#include "model/GrowableArray.h"

#include <QCursor>
#include <QObject>
#include <functional>

class QWidget;

class CViewMouse : public QObject {
public:
    // `window` is the main window; `pointReadout` writes the "Point:" readout; `captureChanged`
    // runs when a modal dialog blocks the window.
    CViewMouse(QWidget* window, CPointFlash::TextSink pointReadout, std::function<void()> captureChanged);

    // The handled area of the view: 4 to 344 on both axes.
    static constexpr bool InView(int x, int y) { return x > 3 && x < 345 && y > 3 && y < 345; }

    // Shows the view cursor on the window, or gives the window its own cursor back.
    void ShowViewCursor(bool inView);
    const QCursor& ViewCursor() const { return m_viewCursor; }

    Point2 held;       // x and y taken at a press while the vertical / horizontal lock was set
    Vector lastDrag;   // grid point of the previous copy-drag step; carries over between drags
    CPointFlash flash;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<void()> m_captureChanged;
    QCursor m_viewCursor;
    bool m_cursorShown = false;
};
