#include "view/Keyboard.h"

#include "platform/ui/Controls.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Modal.h"
#include "view/CameraMotion.h"
#include "view/MeshEdits.h"
#include "view/SceneView.h"

#include <cmath>

namespace {

constexpr double kDegreeExact = 0.017453292;
constexpr float kSpeedStep = 0.02f;
constexpr float kSpeedGuard = 0.001f;
constexpr float kSpacingStep = 0.02f;
constexpr float kResetGridDistance = 81.0f;

// Status-area statics of the main window.
enum : int {
    IDC_CAMERA_POS_X = 1004, IDC_CAMERA_POS_Z = 1005, IDC_CAMERA_POS_Y = 1006,
    IDC_CAMERA_ROT_X = 1007, IDC_CAMERA_ROT_Z = 1008, IDC_CAMERA_ROT_Y = 1009,
    IDC_CAMERA_DIR_X = 1010, IDC_CAMERA_DIR_Z = 1011, IDC_CAMERA_DIR_Y = 1012,
    IDC_CAMERA_UP_X = 1013, IDC_CAMERA_UP_Z = 1014, IDC_CAMERA_UP_Y = 1015,
    IDC_GRID_CENTER_X = 1016, IDC_GRID_CENTER_Z = 1017, IDC_CAMERA_ANGLE = 1018, IDC_GRID_CENTER_Y = 1019,
    IDC_SPACING_TEXT = 1067, IDC_SPEED_TEXT = 1068, IDC_ROTATION_TEXT = 1069,
};

QString Fixed6(double value) { return QString::asprintf("%.6f", value); }

void ShowVector(QWidget* window, int idX, int idY, int idZ, const rm::Vector& v)
{
    ui::SetControlText(window, idX, Fixed6(v.x));
    ui::SetControlText(window, idY, Fixed6(v.y));
    ui::SetControlText(window, idZ, Fixed6(v.z));
}

// The camera values of the last rendered frame, and the grid's centre as it is now.
void RefreshReadouts(const CSceneView& host, QWidget* window)
{
    if (!window)
        return;
    ShowVector(window, IDC_CAMERA_POS_X, IDC_CAMERA_POS_Y, IDC_CAMERA_POS_Z, host.m_cameraPosition);
    ShowVector(window, IDC_CAMERA_ROT_X, IDC_CAMERA_ROT_Y, IDC_CAMERA_ROT_Z, host.m_cameraRotationAxis);
    ui::SetControlText(window, IDC_CAMERA_ANGLE, Fixed6(host.m_cameraRotationAngle));
    ShowVector(window, IDC_CAMERA_DIR_X, IDC_CAMERA_DIR_Y, IDC_CAMERA_DIR_Z, host.m_cameraDirection);
    ShowVector(window, IDC_CAMERA_UP_X, IDC_CAMERA_UP_Y, IDC_CAMERA_UP_Z, host.m_cameraUp);
    const rm::Vector grid = host.m_gridFrame ? host.m_gridFrame->GetPosition(nullptr) : rm::Vector{};
    ShowVector(window, IDC_GRID_CENTER_X, IDC_GRID_CENTER_Y, IDC_GRID_CENTER_Z, grid);
}

// Steps are kept to the readout's six decimals, so that many steps do not drift it.
void StepSpeed(CSceneView& host, QWidget* window, float step)
{
    const double next = std::round((double(host.m_cameraSpeed) + step) * 1e6) / 1e6;
    host.m_cameraSpeed = float(next);
    ui::SetControlText(window, IDC_SPEED_TEXT, QString::asprintf("Camera:       Speed:   %.6f", next));
}

// The rotation step moves in whole degrees, counted from the step's own value so that float
// rounding neither drifts the readout nor lets the step pass its bounds.
void StepRotation(CSceneView& host, QWidget* window, int direction)
{
    double degrees = double(host.m_rotationStep) / kDegreeExact;
    if (std::fabs(degrees - std::round(degrees)) < 1e-3)
        degrees = std::round(degrees);
    const double next = degrees + direction;
    if (direction < 0 ? next > 1.0 : next < 181.0) {
        host.m_rotationStep = float(next * kDegreeExact);
        ui::SetControlText(window, IDC_ROTATION_TEXT, QString::asprintf("Camera:       Rotation: %.6f", next));
    }
}

// The spacing keys work from the number the label shows: at most 19 characters, less "Spacing: ".
void StepSpacing(CSceneView& host, QWidget* window, float step)
{
    const QString label = ui::ControlText(window, IDC_SPACING_TEXT).left(19);
    bool ok = false;
    const float shown = label.mid(9).trimmed().toFloat(&ok);
    if (!ok)
        return; // no readable label: nothing to step from
    host.m_viewSpacing = shown + step;
    ui::SetControlText(window, IDC_SPACING_TEXT, QString::asprintf("Spacing: %.6f", double(host.m_viewSpacing)));
}

void AskToExit(QWidget* window)
{
    if (ui::MessageBox(window, QStringLiteral("Exit the 3D Carver?"), QStringLiteral("Safety Check"), ui::MB_OKCANCEL)
        == ui::IDOK)
        CSceneView::PostQuitMessage(0);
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

// The Ctrl-only commands: flights, turns and mesh rotations.
void CtrlOnlyCommand(CSceneView& host, int vk)
{
    const FramePtr& camera = host.m_camera;
    const float s = host.m_cameraSpeed, theta = host.m_rotationStep;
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
    case 'Q': RotateFinalMesh(&host, MeshPlane::YZ, theta); break;
    case 'W': RotateFinalMesh(&host, MeshPlane::YZ, -theta); break;
    case 'A': RotateFinalMesh(&host, MeshPlane::XZ, theta); break;
    case 'S': RotateFinalMesh(&host, MeshPlane::XZ, -theta); break;
    case 'X': RotateFinalMesh(&host, MeshPlane::XY, theta); break;
    case 'Z': RotateFinalMesh(&host, MeshPlane::XY, -theta); break;
    default: break;
    }
}

// The commands that need Ctrl, whatever Alt says.
void CtrlCommand(CSceneView& host, int vk, QWidget* window)
{
    const float theta = host.m_rotationStep;
    switch (vk) {
    case '0': host.m_gridDistance = kResetGridDistance; break;
    case '1': case '2': case '3': case '4': case '5': case '6': PresetView(&host, vk - '0'); break;
    case 'E': OrbitGrid(&host, OrbitMotion::Tilt, -theta); break;
    case 'R': OrbitGrid(&host, OrbitMotion::Tilt, theta); break;
    case 'D': OrbitGrid(&host, OrbitMotion::Turn, -theta); break;
    case 'F': OrbitGrid(&host, OrbitMotion::Turn, theta); break;
    case 'C': OrbitGrid(&host, OrbitMotion::Roll, -theta); break;
    case 'V': OrbitGrid(&host, OrbitMotion::Roll, theta); break;
    case 'L':
        host.m_horizontalLock = !host.m_horizontalLock;
        if (host.m_horizontalLock)
            host.m_verticalLock = false;
        break;
    case 'O':
        host.m_verticalLock = !host.m_verticalLock;
        if (host.m_verticalLock)
            host.m_horizontalLock = false;
        break;
    case ui::VK_OEM_1:
        if (host.m_cameraSpeed - kSpeedStep > kSpeedGuard)
            StepSpeed(host, window, -kSpeedStep);
        break;
    case ui::VK_OEM_7:
        StepSpeed(host, window, kSpeedStep);
        break;
    case ui::VK_OEM_4: StepRotation(host, window, -1); break;
    case ui::VK_OEM_6: StepRotation(host, window, +1); break;
    case ui::VK_OEM_COMMA: StepSpacing(host, window, -kSpacingStep); break;
    case ui::VK_OEM_PERIOD: StepSpacing(host, window, kSpacingStep); break;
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

KeyModifierFlags& ModifierFlags()
{
    static KeyModifierFlags flags;
    return flags;
}

void HandleKeyDown(CSceneView* host, int vk, QWidget* window)
{
    if (!host)
        return;
    KeyModifierFlags& flags = ModifierFlags();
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
        if (host->m_camera)
            host->m_camera->SetPosition(nullptr, 0, 0, -host->m_gridDistance);
    } else if (vk == ui::VK_F4) {
        if (flags.alt == 1)
            AskToExit(window);
    } else if (ScaleKey(vk, sx, sy, sz) && ctrlShift) {
        ScaleFinalMesh(host, sx, sy, sz);
    } else {
        // The two sets of keys do not overlap.
        if (ctrlOnly)
            CtrlOnlyCommand(*host, vk);
        if (ctrl)
            CtrlCommand(*host, vk, window);
    }

    RefreshReadouts(*host, window);
}

void HandleKeyUp(CSceneView* host, int vk)
{
    KeyModifierFlags& flags = ModifierFlags();
    if (vk == ui::VK_SHIFT)
        flags.shift = 0;
    else if (vk == ui::VK_CONTROL)
        flags.ctrl = 0;
    else if (vk == ui::VK_MENU)
        flags.alt = 0;
    if (!host)
        return;
    if (StopsMotionOnRelease(vk)) {
        if (flags.alt == 0) {
            StopMotion(host->m_camera);
            StopMotion(host->m_gridFrame);
        }
    } else if (IsOrbitKey(vk)) {
        if (flags.alt == 1)
            StopMotion(host->m_camera);
        StopMotion(host->m_gridFrame);
    }
}
