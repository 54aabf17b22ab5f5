#include "view/Keyboard.h"

#include "platform/ui/KeyCodes.h"
#include "model/StartValues.h"
#include "view/CameraMotion.h"
#include "view/MeshEdits.h"
#include "view/SceneView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cmath>

namespace {

constexpr double kDegreeExact = start::kOneDegreeExact;
constexpr float kSpeedStep = 0.02f;
constexpr float kSpeedGuard = 0.001f;
constexpr float kSpacingStep = 0.02f;
constexpr float kResetGridDistance = start::kGridDistance;

// The camera values of the last rendered frame, and the grid's centre as it is now.
void RefreshReadouts(const CSceneView& host, IKeyboardSink* sink)
{
    if (!sink)
        return;
    sink->ShowCamera(host.CameraReadoutsNow());
}

// Steps are kept to the readout's six decimals, so that many steps do not drift it.
void StepSpeed(CSceneView& host, IKeyboardSink* sink, float step)
{
    const double next = std::round((double(host.CameraSpeed()) + step) * 1e6) / 1e6;
    host.SetCameraSpeed(float(next));
    if (sink)
        sink->ShowCameraSpeed(next);
}

// The rotation step moves in whole degrees, counted from the step's own value so that float
// rounding neither drifts the readout nor lets the step pass its bounds.
void StepRotation(CSceneView& host, IKeyboardSink* sink, int direction)
{
    double degrees = double(host.RotationStep()) / kDegreeExact;
    if (std::fabs(degrees - std::round(degrees)) < 1e-3)
        degrees = std::round(degrees);
    const double next = degrees + direction;
    if (direction < 0 ? next > 1.0 : next < 181.0) {
        host.SetRotationStep(float(next * kDegreeExact));
        if (sink)
            sink->ShowRotationStep(next);
    }
}

// The spacing keys work from the number the readout shows.
void StepSpacing(CSceneView& host, IKeyboardSink* sink, float step)
{
    const std::optional<float> shown = sink ? sink->ShownViewSpacing() : std::nullopt;
    if (!shown)
        return; // no readable readout: nothing to step from
    host.SetViewSpacing(*shown + step);
    sink->ShowViewSpacing(host.ViewSpacing());
}

void AskToExit(CSceneView* host, IKeyboardSink* sink)
{
    if (!sink)
        return;
    const bool confirmed = sink->ConfirmExit();
    // The keys held for Alt+F4 were let go while the question had the keyboard.
    ReleaseHeldKeys(host->Context(), host);
    if (confirmed)
        host->Context().PostQuitMessage(0);
}

// Keys whose Ctrl+Shift command scales the final mesh, with their factors.
bool ScaleKey(int vk, float& sx, float& sy, float& sz)
{
    switch (vk) {
    case ui::VK_PRIOR: sx = 1.0f, sy = 1.0f, sz = 0.9f; return true;
    case ui::VK_NEXT: sx = 0.9f, sy = 1.0f, sz = 1.0f; return true;
    case ui::VK_END: sx = 1.1f, sy = 1.0f, sz = 1.0f; return true;
    case ui::VK_HOME: sx = 1.0f, sy = 1.0f, sz = 1.1f; return true;
    case ui::VK_LEFT: sx = 1.0f, sy = 1.1f, sz = 1.0f; return true;
    case ui::VK_UP: sx = 1.1f, sy = 1.1f, sz = 1.1f; return true;
    case ui::VK_RIGHT: sx = 1.0f, sy = 0.9f, sz = 1.0f; return true;
    case ui::VK_DOWN: sx = 0.9f, sy = 0.9f, sz = 0.9f; return true;
    default: return false;
    }
}

// The Ctrl-only commands: flights, turns, mesh rotations and Redo.
void CtrlOnlyCommand(CSceneView& host, int vk, IKeyboardSink* sink)
{
    const auto rotate = [sink, vk](MeshPlane plane, float angle) {
        if (sink)
            sink->RotateModel(plane, angle, vk);
    };
    const FramePtr& camera = host.Camera();
    const float s = host.CameraSpeed(), theta = host.RotationStep();
    switch (vk) {
    case ui::VK_PRIOR: TurnAbout(camera, {0, 0, 1}, theta); break;
    case ui::VK_NEXT: TurnAbout(camera, {1, 0, 0}, -theta); break;
    case ui::VK_END: TurnAbout(camera, {1, 0, 0}, theta); break;
    case ui::VK_HOME: TurnAbout(camera, {0, 0, 1}, -theta); break;
    case ui::VK_LEFT: TurnAbout(camera, {0, 1, 0}, -theta); break;
    case ui::VK_UP: FlyForward(camera, s); break;
    case ui::VK_RIGHT: TurnAbout(camera, {0, 1, 0}, theta); break;
    case ui::VK_DOWN: FlyForward(camera, -s); break;
    case 'I': FlyVertical(camera, -s); break;
    case 'K': FlyVertical(camera, s); break;
    case 'J': FlySideways(camera, s); break;
    case 'U': FlySideways(camera, -s); break;
    case 'Q': rotate(MeshPlane::YZ, theta); break;
    case 'W': rotate(MeshPlane::YZ, -theta); break;
    case 'A': rotate(MeshPlane::XZ, theta); break;
    case 'S': rotate(MeshPlane::XZ, -theta); break;
    case 'X': rotate(MeshPlane::XY, theta); break;
    case 'Z': rotate(MeshPlane::XY, -theta); break;
    case 'Y':
        if (sink)
            sink->RedoStep();
        break;
    default: break;
    }
}

// The commands that need Ctrl, whatever Alt says.
void CtrlCommand(CSceneView& host, int vk, IKeyboardSink* sink)
{
    const float theta = host.RotationStep();
    switch (vk) {
    case '0': host.SetGridDistance(kResetGridDistance); break;
    case '1': case '2': case '3': case '4': case '5': case '6': PresetView(&host, vk - '0'); break;
    case 'E': OrbitGrid(&host, OrbitMotion::Tilt, -theta); break;
    case 'R': OrbitGrid(&host, OrbitMotion::Tilt, theta); break;
    case 'D': OrbitGrid(&host, OrbitMotion::Turn, -theta); break;
    case 'F': OrbitGrid(&host, OrbitMotion::Turn, theta); break;
    case 'C': OrbitGrid(&host, OrbitMotion::Roll, -theta); break;
    case 'V': OrbitGrid(&host, OrbitMotion::Roll, theta); break;
    case 'L':
        host.SetHorizontalLock(!host.HorizontalLock());
        if (host.HorizontalLock())
            host.SetVerticalLock(false);
        break;
    case 'O':
        host.SetVerticalLock(!host.VerticalLock());
        if (host.VerticalLock())
            host.SetHorizontalLock(false);
        break;
    case ui::VK_OEM_1:
        if (host.CameraSpeed() - kSpeedStep > kSpeedGuard)
            StepSpeed(host, sink, -kSpeedStep);
        break;
    case ui::VK_OEM_7:
        StepSpeed(host, sink, kSpeedStep);
        break;
    case ui::VK_OEM_4: StepRotation(host, sink, -1); break;
    case ui::VK_OEM_6: StepRotation(host, sink, +1); break;
    case ui::VK_OEM_COMMA: StepSpacing(host, sink, -kSpacingStep); break;
    case ui::VK_OEM_PERIOD: StepSpacing(host, sink, kSpacingStep); break;
    case 'M': (void)FrameModel(&host); break; // nothing to frame: nothing moves
    default: break;
    }
}

bool StopsMotionOnRelease(int vk)
{
    switch (vk) {
    case ui::VK_CLEAR: case ui::VK_PRIOR: case ui::VK_NEXT: case ui::VK_END: case ui::VK_HOME:
    case ui::VK_LEFT: case ui::VK_UP: case ui::VK_RIGHT: case ui::VK_DOWN: case ui::VK_INSERT:
    case 'I': case 'J': case 'K': case 'U':
        return true;
    default:
        return false;
    }
}

bool IsOrbitKey(int vk)
{
    return vk == 'C' || vk == 'D' || vk == 'E' || vk == 'F' || vk == 'R' || vk == 'V';
}

} // namespace

void SyncModifierFlags(view::KeyModifierFlags& flags, int vk, bool shift, bool ctrl, bool alt)
{
    if (vk != ui::VK_SHIFT)
        flags.shift = shift ? 1 : 0;
    if (vk != ui::VK_CONTROL)
        flags.ctrl = ctrl ? 1 : 0;
    if (vk != ui::VK_MENU)
        flags.alt = alt ? 1 : 0;
}

void ReleaseHeldKeys(view::LoopContext& context, CSceneView* host)
{
    context.ModifierFlags() = {};
    if (!host)
        return;
    StopMotion(host->Camera());
    StopMotion(host->GridFrame());
    host->Invalidate();
}

bool IsTextFieldEditingKey(int vk, bool shift, bool ctrl, bool alt, const QWidget* focus)
{
    if (!ctrl || shift || alt || !focus)
        return false;
    switch (vk) {
    case 'A': case 'C': case 'V': case 'X': case 'Y': case 'Z': break;
    default: return false;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}

void HandleKeyDown(CSceneView* host, int vk, IKeyboardSink* sink)
{
    if (!host)
        return;
    view::KeyModifierFlags& flags = host->Context().ModifierFlags();
    const bool ctrl = flags.ctrl == 1;
    const bool ctrlOnly = ctrl && flags.alt == 0;
    const bool ctrlShift = ctrl && flags.shift == 1;
    float sx = 1, sy = 1, sz = 1;

    if (vk == ui::VK_SHIFT)
        flags.shift = 1;
    else if (vk == ui::VK_CONTROL)
        flags.ctrl = 1;
    else if (vk == ui::VK_MENU)
        flags.alt = 1;
    else if (vk == ui::VK_CLEAR) {
        if (host->Camera())
            // rm result ignored: the camera is valid; a refused move leaves it where it was
            (void)host->Camera()->SetPosition(nullptr, 0, 0, -host->GridDistance());
    } else if (vk == ui::VK_F4) {
        if (flags.alt == 1)
            AskToExit(host, sink);
    } else if (ScaleKey(vk, sx, sy, sz) && ctrlShift) {
        if (sink)
            sink->ScaleModel(sx, sy, sz, vk);
    } else if (vk == 'Z' && ctrl && flags.alt == 1) {
        // Ctrl+Alt+Z: Undo (Ctrl+Z alone turns the mesh).
        if (sink)
            sink->UndoStep();
    } else {
        // The two sets of keys do not overlap.
        if (ctrlOnly)
            CtrlOnlyCommand(*host, vk, sink);
        if (ctrl)
            CtrlCommand(*host, vk, sink);
    }

    RefreshReadouts(*host, sink);
}

void HandleKeyUp(CSceneView* host, int vk)
{
    if (!host)
        return;
    view::KeyModifierFlags& flags = host->Context().ModifierFlags();
    if (vk == ui::VK_SHIFT)
        flags.shift = 0;
    else if (vk == ui::VK_CONTROL)
        flags.ctrl = 0;
    else if (vk == ui::VK_MENU)
        flags.alt = 0;
    if (StopsMotionOnRelease(vk)) {
        if (flags.alt == 0) {
            StopMotion(host->Camera());
            StopMotion(host->GridFrame());
        }
    } else if (IsOrbitKey(vk)) {
        if (flags.alt == 1)
            StopMotion(host->Camera());
        StopMotion(host->GridFrame());
    }
}

void WheelFly(CSceneView* host, int notches, IKeyboardSink* sink)
{
    if (!host || !host->Camera() || notches == 0)
        return;
    rm::Vector direction, up;
    host->Camera()->GetOrientation(nullptr, direction, up);
    const rm::Vector at = rm::VectorAdd(host->Camera()->GetPosition(nullptr),
        rm::VectorScale(direction, host->CameraSpeed() * float(notches)));
    // rm result ignored: the camera is valid; a refused move leaves it where it was
    (void)host->Camera()->SetPosition(nullptr, at.x, at.y, at.z);
    (void)host->RenderSceneFrame(); // a failed frame is tried again on the next pass
    RefreshReadouts(*host, sink);
}

void FrameModelCommand(CSceneView* host, IKeyboardSink* sink)
{
    if (!host || !FrameModel(host))
        return;
    (void)host->RenderSceneFrame(); // a failed frame is tried again on the next pass
    RefreshReadouts(*host, sink);
}

void DragOrbit(CSceneView* host, int dx, int dy, IKeyboardSink* sink)
{
    if (!host || (dx == 0 && dy == 0))
        return;
    const float theta = host->RotationStep();
    if (dx != 0)
        OrbitGrid(host, OrbitMotion::Turn, theta * float(dx));
    if (dy != 0)
        OrbitGrid(host, OrbitMotion::Tilt, theta * float(dy));
    (void)host->RenderSceneFrame(); // a failed frame is tried again on the next pass
    RefreshReadouts(*host, sink);
}
