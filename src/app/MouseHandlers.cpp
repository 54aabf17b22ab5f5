// The main window's mouse handlers for the 3D view: in draw mode a press places a point on the
// grid plane and a drag lays a trail of points; in select mode a press picks a marker; in copy-drag
// mode a press picks and a drag carries the selection mesh. Every move in the view refreshes the
// mouse position readouts.
#include "panels/ControlIds.h"
#include "app/VelmoraDlg.h"
#include "edit/Picking.h"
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

MouseReadouts CVelmoraDlg::MouseReadoutLabels() const
{
    return {m_mouseX, m_mouseY, m_mouseZ};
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
    if (!m_view || !m_pointColour)
        return;

    PlacementTarget target{*m_view, m_model, *m_pointColour, this};
    if (m_model.editMode == kEditDraw) {
        if (const auto p = GridPointUnderMouse(*m_view, x, y, MouseReadoutLabels()))
            PlacePoint(target, m_buttonDown, *p, {x, y});
    } else if (m_model.editMode == kEditSelect || m_model.editMode == kEditCopyDrag) {
        const PickResult picked = PickPoint(target, x, y);
        if (picked.selected)
            m_viewMouse.flash.Start(picked.point);
    }
    // The message box that said the model is full took the button's release.
    if (target.toldFull)
        m_buttonDown = false;
}

void CVelmoraDlg::OnMouseMove(int x, int y)
{
    const bool inView = CViewMouse::InView(x, y);
    m_viewMouse.ShowViewCursor(inView);
    if (!inView || !m_view)
        return;
    const auto p = GridPointUnderMouse(*m_view, x, y, MouseReadoutLabels());

    // The locks hold one coordinate of the recorded position (and of the copy drag) at the press.
    Point2 working{x, y};
    if (m_view->m_horizontalLock)
        working.y = m_viewMouse.held.y;
    if (m_view->m_verticalLock)
        working.x = m_viewMouse.held.x;

    if (m_model.editMode == kEditDraw && p && m_pointColour) {
        PlacementTarget target{*m_view, m_model, *m_pointColour, this};
        PlacePoint(target, m_buttonDown, *p, working);
        if (target.toldFull)
            m_buttonDown = false;
    } else if (m_model.editMode == kEditCopyDrag && m_buttonDown) {
        if (const auto g = GridPlanePoint(*m_view, working.x, working.y))
            DragSelectionMesh(*m_view, m_viewMouse.lastDrag, *g);
    }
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
