// What the render host and the keyboard commands tell the window they work for: the camera and
// grid readouts after every rendered frame and every key, the speed, rotation-step and spacing readouts when a key steps them, and the exit
// question. The main window implements it (app/StatusReadouts.h); the view knows no control IDs
// and opens no dialog itself.
#pragma once

#include "platform/rm/Types.h"
#include "view/MeshEdits.h"

#include <optional>

// The camera values of the last rendered frame and the grid's centre as it is now.
struct CameraReadouts {
    rm::Vector position;
    rm::Vector rotationAxis;
    float rotationAngle = 0.0f;
    rm::Vector direction;
    rm::Vector up;
    rm::Vector gridCentre;
};

class IKeyboardSink {
public:
    virtual ~IKeyboardSink() = default;
    virtual void ShowCamera(const CameraReadouts& readouts) = 0;
    virtual void ShowCameraSpeed(double speed) = 0;
    virtual void ShowRotationStep(double degrees) = 0;
    // The spacing the spacing readout shows; nothing when it shows no number.
    virtual std::optional<float> ShownViewSpacing() const = 0;
    virtual void ShowViewSpacing(float spacing) = 0;
    // Asks whether to end the program; true to end it.
    virtual bool ConfirmExit() = 0;
    // The model keys: they change the model, so the window hands them to its edit controller.
    // `key` is the key pressed (repeated presses of one key make one step of the history).
    virtual void RotateModel(MeshPlane plane, float angle, int key) { (void)plane, (void)angle, (void)key; }
    virtual void ScaleModel(float sx, float sy, float sz, int key) { (void)sx, (void)sy, (void)sz, (void)key; }
    virtual void UndoStep() {}
    virtual void RedoStep() {}
};
