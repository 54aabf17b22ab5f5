// The main window's mouse handlers for the 3D view: in draw mode a press places a point on the
// grid plane and a drag lays a trail of points; in select mode a press picks a marker; in copy-drag
// mode a press picks and a drag carries the selection mesh. Every move in the view refreshes the
// mouse position readouts.
#include "panels/ControlIds.h"
#include "app/VelmoraDlg.h"
#include "model/ClipTexture.h"
#include "platform/ui/Controls.h"
#include "view/SceneView.h"

#include <QMouseEvent>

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
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        OnLButtonDown(at.x(), at.y());
    }
    QDialog::mousePressEvent(event);
}

void CVelmoraDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnMouseMove(at.x(), at.y());
    QDialog::mouseMoveEvent(event);
}

void CVelmoraDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    QDialog::mouseReleaseEvent(event);
}

void CVelmoraDlg::OnLButtonDown(int x, int y)
{
    if (!CViewMouse::InView(x, y))
        return;
    m_viewMouse.ShowViewCursor(true);
    if (m_view && m_view->m_horizontalLock)
        m_viewMouse.held.y = y;
    if (m_view && m_view->m_verticalLock)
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
    if (m_view->m_horizontalLock)
        working.y = m_viewMouse.held.y;
    if (m_view->m_verticalLock)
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
    // The release of a press goes to the dialog that took the mouse, never to us.
    m_buttonDown = false;
    if (m_view)
        m_view->RenderFrame();
}
