/*
 * Wires the copy panel's buttons to the edit controller. Set stamps a copy under a wait cursor,
 * and the minus and plus buttons scale the selection mesh by 0.9 or 1.1 on one axis. The drag
 * buttons switch between copy-drag and select modes, and Cancel removes the mesh before closing.
 * The panel deletes itself on close.
 */
#include "panels/CopyPosRotScaleCtrl.h"

#include "edit/EditController.h"
#include "platform/ui/DialogTemplate.h"
#include "view/SceneView.h"

#include <QApplication>
#include <QPushButton>

namespace {

// Each click multiplies one axis, so two narrower clicks leave 0.81 of the width and one wider
// click after them gives 0.891.
constexpr float kNarrower = 0.9f;
constexpr float kWider = 1.1f;

} // namespace

CCopyPosRotScaleCtrl::CCopyPosRotScaleCtrl(CEditController& editor, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Window)
    , m_editor(editor)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    connect(m_form.setButton, &QPushButton::clicked, this, &CCopyPosRotScaleCtrl::OnSet);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &CCopyPosRotScaleCtrl::reject);
    // Only the narrower buttons ask for an immediate frame.
    connect(m_form.minusXButton, &QPushButton::clicked, this, [this] { OnScale(kNarrower, 1.0f, true); });
    connect(m_form.minusYButton, &QPushButton::clicked, this, [this] { OnScale(1.0f, kNarrower, true); });
    // The frame loop shows the wider box with its next frame.
    connect(m_form.plusXButton, &QPushButton::clicked, this, [this] { OnScale(kWider, 1.0f, false); });
    connect(m_form.plusYButton, &QPushButton::clicked, this, [this] { OnScale(1.0f, kWider, false); });
    connect(m_form.dragOnButton, &QPushButton::clicked, this, [this] { m_editor.SetEditMode(kEditCopyDrag); });
    connect(m_form.dragOffButton, &QPushButton::clicked, this, [this] { m_editor.SetEditMode(kEditSelect); });
}

void CCopyPosRotScaleCtrl::OnSet()
{
    // Override cursors stack, so this set must be paired with the restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)m_editor.StampCopy(); // nothing stamped without a selected group: nothing to report
    QApplication::restoreOverrideCursor();
}

void CCopyPosRotScaleCtrl::reject()
{
    m_editor.RemoveSelectionMesh();
    QDialog::reject(); // deletes the panel (WA_DeleteOnClose)
}

void CCopyPosRotScaleCtrl::OnScale(float sx, float sy, bool render)
{
    // The third axis keeps factor 1. A failed scale, or a controller without a view, draws
    // nothing.
    if (m_editor.ScaleSelectionMesh(sx, sy, 1.0f) && render && m_editor.View())
        (void)m_editor.View()->RenderSceneFrame(); // a frame not drawn now is drawn by the frame loop
}
