// The main window's mouse handlers for the 3D view: in draw mode a press places a point on the
// grid plane and a drag lays a trail of points; in select mode a press picks a marker; in copy-drag
// mode a press picks and a drag carries the selection mesh. Every move in the view refreshes the
// mouse position readouts.
#include "panels/ControlIds.h"
#include "app/VelmoraDlg.h"
#include "model/ClipTexture.h"
#include "platform/ui/Controls.h"
#include "view/Keyboard.h"
#include "view/SceneView.h"

#include <QMouseEvent>
#include <QWheelEvent>

CPointFlash::TextSink CVelmoraDlg::PointReadoutSink()
{
    return [this](const QString& text) {
        // Draw mode has its own word on the readout.
        if (m_model.editMode == kEditDraw) {
            m_viewMouse.flash.Stop();
            return;
        }
        ui::SetControlText(this, idc::kPointText, text);
    };
}

void CVelmoraDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (CViewMouse::InView(at.x(), at.y()))
        setFocus(Qt::MouseFocusReason); // the keys are the view's again
    m_editor.SetShiftHeld(event->modifiers().testFlag(Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(at.x(), at.y());
    if (event->button() == Qt::MiddleButton && CViewMouse::InView(at.x(), at.y())) {
        m_orbiting = true;
        m_orbitFrom = at;
    }
    QDialog::mousePressEvent(event);
}

void CVelmoraDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_orbiting && (event->buttons() & Qt::MiddleButton)) {
        DragOrbit(m_view.get(), at.x() - m_orbitFrom.x(), at.y() - m_orbitFrom.y(), &m_statusReadouts);
        m_orbitFrom = at;
    }
    m_editor.SetShiftHeld(event->modifiers().testFlag(Qt::ShiftModifier));
    OnMouseMove(at.x(), at.y());
    QDialog::mouseMoveEvent(event);
}

void CVelmoraDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    if (event->button() == Qt::MiddleButton)
        m_orbiting = false;
    QDialog::mouseReleaseEvent(event);
}

void CVelmoraDlg::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!CViewMouse::InView(at.x(), at.y())) {
        QDialog::wheelEvent(event);
        return;
    }
    // Fine-grained wheels send parts of a notch; the camera moves by whole fly steps.
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    WheelFly(m_view.get(), notches, &m_statusReadouts);
    event->accept();
}

void CVelmoraDlg::OnLButtonDown(int x, int y)
{
    if (!CViewMouse::InView(x, y))
        return;
    m_viewMouse.ShowViewCursor(true);
    if (m_view && m_view->HorizontalLock())
        m_viewMouse.held.y = y;
    if (m_view && m_view->VerticalLock())
        m_viewMouse.held.x = x;
    m_buttonDown = true;

    const CEditController::MouseResult result = m_editor.PressInView(x, y, m_buttonDown);
    if (result.picked)
        m_viewMouse.flash.Start(*result.picked);
    // The message box that said the model is full took the button's release.
    if (result.toldFull)
        m_buttonDown = false;
}

void CVelmoraDlg::OnMouseMove(int x, int y)
{
    const bool inView = CViewMouse::InView(x, y);
    m_viewMouse.ShowViewCursor(inView);
    if (!inView || !m_view)
        return;

    // The locks hold one coordinate of the recorded position (and of the copy drag) at the press.
    Point2 working{x, y};
    if (m_view->HorizontalLock())
        working.y = m_viewMouse.held.y;
    if (m_view->VerticalLock())
        working.x = m_viewMouse.held.x;

    const CEditController::MouseResult result
        = m_editor.MoveInView(x, y, working, m_buttonDown, m_viewMouse.lastDrag);
    if (result.toldFull)
        m_buttonDown = false;
}

void CVelmoraDlg::OnLButtonUp()
{
    m_buttonDown = false;
}

void CVelmoraDlg::OnCaptureChanged()
{
    // The release of a press goes to the dialog that took the mouse, never to us; so do the
    // releases of held keys.
    m_buttonDown = false;
    m_orbiting = false;
    ReleaseHeldKeys();
    if (m_view)
        m_view->RenderFrame();
}
