/*
 * Runs one 3D view's life on a window. RunFrameLoop makes the retained-mode object, then
 * CreateClipperAndDevice binds a clipper to the window. CreateDeviceAndViewport then picks a
 * device through FindDeviceGuid, tunes it for the screen depth and calls CreateScene, whose build
 * makes the camera the viewport is made on. The loop draws through its frame loop only while
 * NeedsFrame holds and the window is shown, and sleeps otherwise. When the loop ends,
 * ReleaseObjects drops the scene and device objects and the window is closed. BuildOffscreen
 * builds the same scene on a windowless device with no loop.
 */
#include "view/SceneView.h"

#include "platform/ui/Modal.h"
#include "view/BuiltinMeshes.h"
#include "view/CameraMotion.h"
#include "view/FrameLoop.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <utility>

namespace {

// Width and height of the device made from the clipper; the viewport then takes the device's own
// size.
constexpr int kDeviceSize = 350;
// Back clipping plane set on every viewport this host makes, windowed or offscreen.
constexpr float kBackPlane = 500.0f;

void ShowError(const char* text, const char* caption)
{
    ui::MessageBox(nullptr, QString::fromLatin1(text), QString::fromLatin1(caption), ui::MB_OK);
}

// The caller's message comes first, then a fixed second one, so each device failure shows two
// boxes.
void ShowDeviceError(const char* text)
{
    ShowError(text, " error ");
    ShowError(" create device end totally failed ", " error ");
}

// The window's depth when there is a window, else the primary screen's; 0 when neither is known,
// which the tuning switch treats as an unlisted depth and DepthFlagForBits maps to no flag.
int ScreenBitsPerPixel(const QWidget* window)
{
    if (window)
        return window->depth();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

// Ends the loop's window: a dialog still in its modal run ends it with -1.
void CloseLoopWindow(QWidget* window)
{
    if (!window)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
        dialog->done(-1);
    window->hide();
}

// An idle loop still makes a pass this often (the pass observer sees it).
constexpr int kIdleHeartbeatMs = 100;

// True when `frame` or a frame below it turns or moves at every Move.
bool AnyFrameMoves(const rm::Frame& frame)
{
    rm::Vector axis;
    float theta = 0;
    // Rotation and velocity are read against the parent, so a frame counts only by its own motion;
    // an ancestor's motion is caught when the walk checks that ancestor. The walk stops at the
    // first moving frame.
    frame.GetRotation(frame.GetParent(), axis, theta);
    const rm::Vector v = frame.GetVelocity(frame.GetParent());
    if (theta != 0 || v.x != 0 || v.y != 0 || v.z != 0)
        return true;
    for (const auto& child : frame.GetChildren())
        if (AnyFrameMoves(*child))
            return true;
    return false;
}

} // namespace

int CSceneView::RunFrameLoop(QWidget* window)
{
    // A leftover quit flag from an earlier run would end this loop before its first pass.
    m_quit = 0;
    m_lastMessageCode = 0;
    auto rm = rm::RM::Create(m_context.Graphics());
    if (!rm) {
        ShowError(" lpd3drm1 failed ", "error");
        return 1;
    }
    m_context.SetRetainedMode(std::move(rm));
    CreateClipperAndDevice(window); // reports its own failures
    if (!window) {
        ShowError(" no HWND ", "error");
        return 1;
    }

    // The QPointer becomes null if the window is destroyed while the loop runs, so the checks
    // below and CloseLoopWindow never touch a deleted widget.
    const QPointer<QWidget> loopWindow(window);
    {
        // The loop lives only in this block, so it is gone before ReleaseObjects drops the device.
        view::FrameLoop loop(*this, window);
        bool messageWhileIdle = false; // handled while the loop slept: the next pass draws
        while (m_quit == 0) {
            const bool tookMessages = loop.TakeMessages();
            // A pass is idle only when it took no messages and the previous idle wait handled none
            // either. std::exchange clears the carried flag so it counts for one pass: WaitIdle
            // returning true makes the next pass draw even if TakeMessages finds nothing.
            const bool idle = !tookMessages && !std::exchange(messageWhileIdle, false);
            // A message just handled may have ended the loop (TakeQuitMessage, EndLoop); nothing
            // is drawn after that.
            if (m_quit != 0)
                break;
            // The context's quit flag is shared by every loop on the context, so a nested loop's
            // host stops drawing too.
            if (m_context.QuitFlag() != 0) {
                // Nothing more is drawn: the next message ends the loop.
                loop.WaitForMessage();
                continue;
            }
            // A handled message may have changed the scene without calling Invalidate, so each
            // busy pass counts as a change.
            if (!idle)
                Invalidate();
            // An unchanged picture is not drawn again, and nothing is drawn for a window nobody
            // sees: the loop sleeps until a message comes (or a slow heartbeat passes).
            if (!NeedsFrame() || !loopWindow || loopWindow->isMinimized() || !loopWindow->isVisible()) {
                // A skipped pass reports 0 frames.
                if (m_passObserver)
                    m_passObserver(idle, 0);
                messageWhileIdle = loop.WaitIdle(kIdleHeartbeatMs);
                continue;
            }
            // The observer gets the counter's growth across Render, so frames counted by
            // RenderFrame or by RepeatFrame both show.
            const std::uint64_t before = m_framesRendered;
            const bool rendered = loop.Render(idle);
            if (m_passObserver)
                m_passObserver(idle, int(m_framesRendered - before));
            // A failed render ends the loop; the return code stays 0 unless a quit message came
            // earlier.
            if (!rendered)
                m_quit = 1;
        }
    }
    ReleaseObjects();
    CloseLoopWindow(loopWindow.data());
    // 0 when EndLoop or a failed render ended the loop, otherwise the quit message's code.
    return m_lastMessageCode;
}

// Drops this host's hold on its scene and device objects. The context's clipper and retained-mode
// object are cleared as well, for every host that shares the context.
void CSceneView::ReleaseObjects()
{
    if (!m_cubeBuilderCopy.expired())
        m_cubeBuilder.reset();
    m_cubeBuilderCopy.reset();
    m_scratchBuilder.reset();
    m_cubeMesh.reset();
    m_cubeFrame.reset();
    m_cubeHolder.reset();
    m_scratchMaterial.reset();
    m_cameraMarkerFrame.reset();
    m_light.reset();
    m_camera.reset();
    m_scene.reset();
    m_viewport.reset();
    m_device.reset();
    m_context.SetSharedClipper(nullptr);
    m_context.SetRetainedMode(nullptr);
    // The rest of the scene goes too: nothing is drawn any more, and no GPU-backed object should
    // outlive its device.
    m_cubeBuilder.reset();
    m_gridBuilder.reset();
    m_gridFrame.reset();
    m_sceneGroup.reset();
    m_finalMesh.reset();
    m_markerFrame.reset();
    m_selectionMesh.reset();
}

bool CSceneView::RenderFrame()
{
    if (!m_scene || !m_viewport || !m_device)
        return false;
    const auto start = std::chrono::steady_clock::now();
    // The destructor runs on every return below, so LastFrameSeconds also times frames that failed
    // partway.
    const struct Timed {
        double& seconds;
        std::chrono::steady_clock::time_point start;
        ~Timed() { seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    } timed{ m_lastFrameSeconds, start };
    // One time unit: each frame's rotation and velocity are applied once per drawn frame.
    if (rm::Failed(m_scene->Move(1.0f)))
        return false;
    // The whole viewport is marked for update, not only the rectangles that changed.
    if (rm::Failed(m_viewport->ForceUpdate(0, 0, m_viewport->GetWidth(), m_viewport->GetHeight())))
        return false;
    if (rm::Failed(m_viewport->Clear(rm::CLEAR_TARGET | rm::CLEAR_ZBUFFER | rm::CLEAR_DIRTYRECTS)))
        return false;
    if (rm::Failed(m_viewport->Render(m_scene)))
        return false;
    if (rm::Failed(m_device->Update()))
        return false;
    // Only a fully successful frame clears m_dirty; a failed one leaves it set, so a later pass
    // tries again.
    ++m_framesRendered;
    m_dirty = false;
    // Read after Move: while any frame still turns or moves, NeedsFrame stays true and the loop
    // keeps drawing with no messages.
    m_inMotion = AnyFrameMoves(*m_scene);
    if (m_camera) {
        m_lastCamera.position = m_camera->GetPosition(nullptr);
        m_camera->GetRotation(nullptr, m_lastCamera.rotationAxis, m_lastCamera.rotationAngle);
        m_camera->GetOrientation(nullptr, m_lastCamera.direction, m_lastCamera.up);
    }
    // The readouts follow the camera frame by frame, whatever moved it (keys, mouse, presets,
    // Frame the Model, an open); the sink writes only the labels that changed.
    if (m_keyboardSink)
        m_keyboardSink->ShowCamera(CameraReadoutsNow());
    return true;
}

void CSceneView::RenderIfReady()
{
    if (m_context.ReadyMarker())
        RenderFrame();
}

QWidget* CSceneView::CreateClipperAndDevice(QWidget* window)
{
    const auto rm = m_context.RetainedMode();
    // With no retained-mode object the clipper is null and the first error shows.
    m_context.SetSharedClipper(rm ? rm->CreateClipper() : nullptr);
    const auto& clipper = m_context.SharedClipper();
    if (!clipper) {
        ShowError(" clipper create failed 1", "error");
        return nullptr;
    }
    if (rm::Failed(clipper->SetHWnd(window))) {
        ShowError(" clipper set failed 2", "error");
        m_context.SetSharedClipper(nullptr);
        return nullptr;
    }
    m_colorModel = rm::COLOR_RGB;
    if (!CreateDeviceAndViewport(window)) {
        ShowError("  createdevice failed 1", "error");
        return nullptr;
    }
    return window;
}

bool CSceneView::CreateDeviceAndViewport(QWidget* window)
{
    const auto rm = m_context.RetainedMode();
    // A test factory, when set, replaces the retained-mode call, so tests choose the device.
    const auto createDevice = [&](std::optional<std::uint32_t> id) -> std::shared_ptr<rm::Device> {
        const auto& clipper = m_context.SharedClipper();
        if (const auto& factory = m_context.DeviceFactoryForTesting())
            return factory(clipper, id, kDeviceSize, kDeviceSize);
        return rm ? rm->CreateDeviceFromClipper(clipper, id, kDeviceSize, kDeviceSize) : nullptr;
    };
    // The first search may already fall back to software (see FindDeviceGuid); the second forces
    // software. An empty id is passed on as it is.
    m_device = createDevice(FindDeviceGuid(m_colorModel, false));
    if (!m_device)
        m_device = createDevice(FindDeviceGuid(m_colorModel, true));
    if (!m_device) {
        ShowDeviceError(" CreateDeviceFromClipper failed ");
        return false;
    }
    // rm result ignored: a refused mode leaves the default one, which still draws
    (void)m_device->SetRenderMode(rm::RENDERMODE_BLENDEDTRANSPARENCY | rm::RENDERMODE_SORTEDTRANSPARENCY);
    // The setting stored before a device existed is applied here.
    m_device->SetBackSidesDimmed(m_showBackFaces);

    // Tune the device for the screen's depth.
    bool tuned = true;
    // Example: a 16-bit screen gets 32 shades, 64 texture colours, 32 texture shades and no
    // dither; depth 0 takes the default branch and only turns dither off.
    switch (ScreenBitsPerPixel(window)) {
    case 1:
        tuned = rm::Succeeded(m_device->SetShades(4)) && rm::Succeeded(m_device->SetDefaultTextureShades(4));
        break;
    case 16:
        tuned = rm::Succeeded(m_device->SetShades(32)) && rm::Succeeded(m_device->SetDefaultTextureColors(64))
            && rm::Succeeded(m_device->SetDefaultTextureShades(32)) && rm::Succeeded(m_device->SetDither(false));
        break;
    case 24:
    case 32:
        tuned = rm::Succeeded(m_device->SetShades(256)) && rm::Succeeded(m_device->SetDefaultTextureColors(64))
            && rm::Succeeded(m_device->SetDefaultTextureShades(256)) && rm::Succeeded(m_device->SetDither(false));
        break;
    default:
        tuned = rm::Succeeded(m_device->SetDither(false));
        break;
    }
    // The && chains stop at the first refused setting, and any refusal fails the whole creation.
    if (!tuned) {
        ShowError(" create device end totally failed ", " error ");
        return false;
    }

    // The viewport is made on m_camera, which the scene build makes, so the scene must come first.
    if (!CreateScene()) {
        ShowDeviceError(" create scene is not ");
        return false;
    }
    m_viewport = rm ? rm->CreateViewport(m_device, m_camera, 0, 0, m_device->GetWidth(), m_device->GetHeight())
                    : nullptr;
    if (!m_viewport) {
        ShowDeviceError(" viewport create failed ");
        return false;
    }
    if (rm::Failed(m_viewport->SetBack(kBackPlane))) {
        ShowDeviceError(" viewport setback failed ");
        return false;
    }
    return true;
}

std::optional<std::uint32_t> CSceneView::FindDeviceGuid(std::uint32_t colorModel, bool forceSoftware)
{
    const int bits = ScreenBitsPerPixel(nullptr);
    // Any model other than mono is searched as RGB.
    const std::uint32_t model = colorModel == rm::COLOR_MONO ? rm::COLOR_MONO : rm::COLOR_RGB;
    // Cleared first, so a search that ends early leaves no earlier result in the context.
    m_context.SetDeviceSearchResult(std::nullopt);
    rm::Graphics* graphics = m_context.Graphics().get();
    if (!graphics)
        return std::nullopt;
    auto result = rm::FindDevice(*graphics, model, forceSoftware);
    // A hardware device that cannot draw at the screen's depth is passed over for software.
    if (result && result->hardware && (result->renderDepths & DepthFlagForBits(bits)) == 0)
        result = rm::FindDevice(*graphics, model, true);
    m_context.SetDeviceSearchResult(result);
    if (!result)
        return std::nullopt;
    return result->id;
}

std::uint32_t CSceneView::DepthFlagForBits(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return rm::DEPTH_1;
    case 2: return rm::DEPTH_2;
    case 4: return rm::DEPTH_4;
    case 8: return rm::DEPTH_8;
    case 16: return rm::DEPTH_16;
    case 24: return rm::DEPTH_24;
    case 32: return rm::DEPTH_32;
    default: return 0;
    }
}

bool CSceneView::BuildOffscreen(const std::shared_ptr<rm::RM>& rm, int width, int height, QString* error)
{
    // Only the first failure is kept: text CreateOffscreenDevice already wrote into `error` is not
    // overwritten by the generic one.
    auto fail = [error](const char* text) {
        if (error && error->isEmpty())
            *error = QString::fromLatin1(text);
        return false;
    };
    m_scene = rm ? rm->CreateFrame(nullptr) : nullptr;
    if (!m_scene)
        return fail("no scene root");
    m_scene->SetName("m_scene");
    // BuildScene still shows its own message box before this text is set.
    if (!BuildScene(m_scene, rm))
        return fail("the scene could not be built");
    m_device = rm->CreateOffscreenDevice(width, height, error);
    if (!m_device)
        return fail("no offscreen device");
    m_device->SetBackSidesDimmed(m_showBackFaces);
    m_viewport = rm->CreateViewport(m_device, m_camera, 0, 0, width, height);
    if (!m_viewport || rm::Failed(m_viewport->SetBack(kBackPlane)))
        return fail("no viewport");
    return true;
}

bool CSceneView::CreateScene()
{
    // Drops these objects of any earlier scene before BuildScene makes new ones.
    m_scratchMaterial.reset();
    m_cameraMarkerFrame.reset();
    m_light.reset();
    m_scratchBuilder.reset();
    m_cubeHolder.reset();
    const auto rm = m_context.RetainedMode();
    m_scene = rm ? rm->CreateFrame(nullptr) : nullptr;
    if (!m_scene)
        return false;
    m_scene->SetName("m_scene");
    BuildScene(m_scene, rm); // reports its own failures
    return true;
}

void CSceneView::ResetToStart()
{
    m_gridDistance = start::kGridDistance;
    m_cameraSpeed = start::kCameraSpeed;
    m_rotationStep = start::kOneDegree;
    m_viewSpacing = start::kViewSpacing;
    m_presetView = start::kPresetView;
    m_horizontalLock = false;
    m_verticalLock = false;
    // rm results ignored below: the frames are the scene's own; a refused call leaves a pose as it was
    if (m_camera) {
        StopMotion(m_camera);
        (void)m_camera->SetOrientation(m_scene, 0, 0, 1, 0, 1, 0);
        (void)m_camera->SetPosition(m_scene, 0, 0, -m_gridDistance);
    }
    if (m_gridFrame) {
        StopMotion(m_gridFrame);
        (void)m_gridFrame->SetOrientation(m_camera, 0, 0, 1, 0, 1, 0);
        (void)m_gridFrame->SetPosition(m_camera, 0, 0, m_gridDistance);
        // Pictures, extra grids and the selection box go; a plain wire grid takes their place.
        const auto visuals = m_gridFrame->GetVisuals();
        // `visuals` is a copy, so deleting from the frame does not change the list being walked.
        for (const auto& visual : visuals)
            (void)m_gridFrame->DeleteVisual(visual);
        m_selectionMesh.reset();
        // If MakeGrid gives nothing the frame stays empty and m_gridBuilder keeps the old mesh.
        if (const std::shared_ptr<rm::MeshBuilder> grid = MakeGrid()) {
            (void)m_gridFrame->AddVisual(grid);
            (void)grid->SetQuality(rm::RENDER_WIREFRAME);
            grid->SetName("grid");
            m_gridBuilder = grid;
        }
    }
    Invalidate();
    (void)RenderSceneFrame(); // the readouts below are read back from this frame; a failed one is redrawn
    if (m_keyboardSink) {
        m_keyboardSink->ShowCameraSpeed(m_cameraSpeed);
        // Shown in degrees: a step of five times kOneDegree shows 5.
        m_keyboardSink->ShowRotationStep(m_rotationStep / start::kOneDegree);
    }
}

CameraReadouts CSceneView::CameraReadoutsNow() const
{
    CameraReadouts readouts;
    readouts.position = m_lastCamera.position;
    readouts.rotationAxis = m_lastCamera.rotationAxis;
    readouts.rotationAngle = m_lastCamera.rotationAngle;
    readouts.direction = m_lastCamera.direction;
    readouts.up = m_lastCamera.up;
    readouts.gridCentre = m_gridFrame ? m_gridFrame->GetPosition(nullptr) : rm::Vector{};
    return readouts;
}

// Without a device the setting is only stored; device creation and BuildOffscreen apply it later.
void CSceneView::SetShowBackFaces(bool on)
{
    m_showBackFaces = on;
    if (m_device)
        m_device->SetBackSidesDimmed(on);
    Invalidate();
}
