// The main window's status area as the keyboard commands and the edit controller see it: each
// readout is a static of template 102, written by its control ID (app/ControlIds.h), and the
// questions go through the modal seam with the window as their owner.
#pragma once

#include "edit/EditController.h"
#include "view/KeyboardSink.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class CStatusReadouts : public IKeyboardSink, public IEditStatusSink {
public:
    explicit CStatusReadouts(QWidget* window)
        : m_window(window)
    {
    }

    // IKeyboardSink
    void ShowCamera(const CameraReadouts& readouts) override;
    void ShowCameraSpeed(double speed) override;
    void ShowRotationStep(double degrees) override;
    std::optional<float> ShownViewSpacing() const override;
    void ShowViewSpacing(float spacing) override;
    bool ConfirmExit() override;
    // The model keys go to the edit controller attached (none: they do nothing).
    void RotateModel(MeshPlane plane, float angle, int key) override;
    void ScaleModel(float sx, float sy, float sz, int key) override;
    void UndoStep() override;
    void RedoStep() override;
    void AttachEditor(CEditController* editor) { m_editor = editor; }
    // With unsaved work the exit question is the window's Save / Discard / Cancel: `guard` gives
    // nothing when there is none (the plain exit question is asked), else whether to go on.
    void SetUnsavedWorkGuard(std::function<std::optional<bool>()> guard) { m_unsavedWorkGuard = std::move(guard); }

    // IEditStatusSink
    void ShowPointSpacing(float spacing) override;
    void ShowEditMode(std::int32_t mode) override;
    void ShowMousePosition(Vector p) override;
    void MovePointerTo(Point2 at) override;
    void TellModelFull(ModelLimit limit) override;
    // Beside Set Group: "Snap: point 12", "Snap: edge 3-7", "Snap: grid", or nothing.
    void ShowSnapTarget(const std::string& name) override;

private:
    static constexpr std::size_t kCameraReadoutCount = 16;

    QPointer<QWidget> m_window;
    // The camera and grid statics, found on first use (they are written after every frame).
    std::array<QPointer<QLabel>, kCameraReadoutCount> m_cameraLabels;
    CEditController* m_editor = nullptr;
    std::function<std::optional<bool>()> m_unsavedWorkGuard;
};
