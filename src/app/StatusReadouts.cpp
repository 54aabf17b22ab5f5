/*
 * Shows the main window's status readouts and forwards edit commands. Each Show method formats its
 * value, usually to six decimals, and writes it into the window control with the matching ID.
 * ShownViewSpacing reads the spacing back out of its label text. ConfirmExit lets the unsaved-work
 * guard answer before asking the plain question. The rotate, scale, undo and redo calls pass
 * straight to the editor, and do nothing when there is none.
 */
#include "app/StatusReadouts.h"

#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Modal.h"

#include <QCursor>
#include <QLabel>
#include <array>

namespace {

// Six decimals always, e.g. 1.5 gives "1.500000".
QString Fixed6(double value) { return QString::asprintf("%.6f", value); }

} // namespace

// Called after every rendered frame: the labels are found once, and only a text that changed is
// written (a frame that moved nothing costs sixteen formatted numbers and no repaint).
void CStatusReadouts::ShowCamera(const CameraReadouts& r)
{
    QWidget* w = m_window.data();
    // With the window gone there is nothing to update.
    if (!w)
        return;
    // kIds and values must stay in the same order: index i pairs a control with its number and
    // with its cached label.
    static constexpr std::array<int, kCameraReadoutCount> kIds = {
        idc::kCameraPosX, idc::kCameraPosY, idc::kCameraPosZ, idc::kCameraRotX, idc::kCameraRotY, idc::kCameraRotZ,
        idc::kCameraAngle, idc::kCameraDirX, idc::kCameraDirY, idc::kCameraDirZ, idc::kCameraUpX, idc::kCameraUpY,
        idc::kCameraUpZ, idc::kGridCenterX, idc::kGridCenterY, idc::kGridCenterZ};
    const std::array<double, kCameraReadoutCount> values = {r.position.x, r.position.y, r.position.z,
        r.rotationAxis.x, r.rotationAxis.y, r.rotationAxis.z, r.rotationAngle, r.direction.x, r.direction.y,
        r.direction.z, r.up.x, r.up.y, r.up.z, r.gridCentre.x, r.gridCentre.y, r.gridCentre.z};
    for (std::size_t i = 0; i < kIds.size(); ++i) {
        // A reference, so a label found once stays cached. The lookup repeats while the label is
        // missing or has been destroyed.
        QPointer<QLabel>& label = m_cameraLabels[i];
        if (!label)
            label = ui::FindControlAs<QLabel>(w, kIds[i]);
        if (!label)
            continue;
        const QString text = Fixed6(values[i]);
        // Setting equal text is skipped so an unchanged label is not repainted.
        if (label->text() != text)
            label->setText(text);
    }
}

void CStatusReadouts::ShowCameraSpeed(double speed)
{
    ui::SetControlText(m_window.data(), idc::kSpeedText, QString::asprintf("Camera:       Speed:   %.6f", speed));
}

void CStatusReadouts::ShowRotationStep(double degrees)
{
    ui::SetControlText(m_window.data(), idc::kRotationStepText,
        QString::asprintf("Camera:       Rotation: %.6f", degrees));
}

// The number the label shows: at most 19 characters, less "Spacing: ".
std::optional<float> CStatusReadouts::ShownViewSpacing() const
{
    // For example, "Spacing: " plus "1234.567890" is 20 characters. left(19) drops the last 0, and
    // mid(9) leaves "1234.56789".
    const QString label = ui::ControlText(m_window.data(), idc::kSpacingText).left(19);
    bool ok = false;
    const float shown = label.mid(9).trimmed().toFloat(&ok);
    // A label that holds no number gives nothing, not zero.
    if (!ok)
        return std::nullopt;
    return shown;
}

void CStatusReadouts::ShowViewSpacing(float spacing)
{
    ui::SetControlText(m_window.data(), idc::kSpacingText, QString::asprintf("Spacing: %.6f", double(spacing)));
}

bool CStatusReadouts::ConfirmExit()
{
    if (m_unsavedWorkGuard) {
        // When the guard gives an answer it decides. When it gives none, the plain OK/Cancel
        // question below is asked.
        if (const std::optional<bool> goOn = m_unsavedWorkGuard())
            return *goOn;
    }
    return ui::MessageBox(m_window.data(), QStringLiteral("Exit Velmora?"), QStringLiteral("Safety Check"),
               ui::MB_OKCANCEL)
        == ui::IDOK;
}

void CStatusReadouts::ShowPointSpacing(float spacing)
{
    // The point spacing and the view spacing share the one readout.
    ShowViewSpacing(spacing);
}

void CStatusReadouts::ShowEditMode(std::int32_t mode)
{
    QWidget* w = m_window.data();
    // Draw mode disables Set Sel Group and blanks the point readout. Any mode other than draw or
    // select changes nothing.
    if (mode == kEditDraw) {
        ui::SetControlText(w, idc::kModeLabel, QStringLiteral("Mode - Draw"));
        ui::EnableControl(w, idc::kSetSelGroupButton, false);
        ui::SetControlText(w, idc::kPointText, QStringLiteral("Point:  "));
    } else if (mode == kEditSelect) {
        ui::SetControlText(w, idc::kModeLabel, QStringLiteral("Mode - Sel"));
        ui::EnableControl(w, idc::kSetSelGroupButton, true);
    }
}

void CStatusReadouts::ShowSnapTarget(const std::string& name)
{
    // An empty name clears the readout instead of showing a bare "Snap: ".
    ui::SetControlText(m_window.data(), idc::kSnapText,
        name.empty() ? QString() : QStringLiteral("Snap: ") + QString::fromStdString(name));
}

void CStatusReadouts::ShowMousePosition(Vector p)
{
    QWidget* w = m_window.data();
    ui::SetControlText(w, idc::kMouseX, Fixed6(p.x));
    ui::SetControlText(w, idc::kMouseY, Fixed6(p.y));
    ui::SetControlText(w, idc::kMouseZ, Fixed6(p.z));
}

void CStatusReadouts::MovePointerTo(Point2 at)
{
    // `at` is relative to the window and is mapped to screen coordinates for QCursor.
    if (QWidget* w = m_window.data())
        QCursor::setPos(w->mapToGlobal(QPoint(at.x, at.y)));
}

namespace {

// What was reached and what helps.
QString ModelFullText(ModelLimit limit)
{
    // The point limit and the per-group limit each get their own explanation and remedy.
    if (limit == ModelLimit::Points)
        return QStringLiteral("The model is full: no point was added.\n\nThe model has as many points as "
                              "their numbers or the memory can hold. Save the model, or start a new one, to place "
                              "more.");
    return QStringLiteral("No point was added: the points collected for the next group fill what one group "
                          "can take.\n\nMake a group of the collected points (Set Group or Set Sel "
                          "Group) to collect more.");
}

} // namespace

void CStatusReadouts::TellModelFull(ModelLimit limit)
{
    // A warning with OK only, since nothing can be chosen.
    ui::MessageBox(m_window.data(), ModelFullText(limit), QStringLiteral("Model Full"),
        ui::MB_OK | ui::MB_ICONWARNING);
}

void CStatusReadouts::RotateModel(MeshPlane plane, float angle, int key)
{
    // With no editor attached the request is dropped.
    if (m_editor)
        m_editor->RotatePoints(plane, angle, key);
}

void CStatusReadouts::ScaleModel(float sx, float sy, float sz, int key)
{
    if (m_editor)
        m_editor->ScalePoints(sx, sy, sz, key);
}

void CStatusReadouts::UndoStep()
{
    if (m_editor)
        (void)m_editor->Undo(); // nothing to take back is not an error
}

void CStatusReadouts::RedoStep()
{
    if (m_editor)
        (void)m_editor->Redo(); // nothing to do again is not an error
}
