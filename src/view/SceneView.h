// CSceneView, the render host: the retained-mode device, viewport, scene root and camera of one
// 3D view, the clipper that binds the device to a window, and the frame loop that renders the
// scene whenever the thread has nothing else to do. The main window makes one on its first paint;
// the material editor makes a second one for its preview and runs its loop nested in the first.
//
// Members are plain data with direct access: the other parts of the program read the camera, the
// grid and the final mesh from here and call RenderFrame() after they change the scene.
#pragma once

#include "model/StartValues.h"
#include "platform/rm/RM.h"
#include "view/KeyboardSink.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CSceneView {
public:
    CSceneView() = default;
    CSceneView(const CSceneView&) = delete;
    CSceneView& operator=(const CSceneView&) = delete;

    // Creates the retained-mode object, the clipper, the device, the scene and the viewport on
    // `window`, runs the frame loop until it ends, releases everything and closes the window (a
    // dialog still in its modal run ends it with -1). Returns the code of the quit message that
    // ended the loop (0 when something else ended it), or 1 when it gave up before the loop.
    int RunFrameLoop(QWidget* window);

    // One frame: moves the scene root by one time unit (every rotation and velocity below it
    // applies once), clears and renders the viewport, updates the device, then reads the camera
    // back into the fields below. False when any step failed.
    bool RenderFrame();
    // RenderFrame() while the ready marker is set.
    void RenderIfReady();
    // The frame loop draws only when the picture can have changed: after a message (input, a
    // timer, a posted event), while a frame under the scene root moves or turns, or after
    // Invalidate() (for a change made outside any message). RenderFrame() clears it.
    void Invalidate() { m_dirty = true; }
    // True when the next frame can differ from the last one drawn.
    bool NeedsFrame() const { return m_dirty || m_inMotion; }

    // The scene API the edit controller, the pages and the file commands use (new code uses these
    // rather than the fields below, which are to become private).
    // The mesh being built: vertex i is point i. Replaced by Set To Frame and by loading.
    const std::shared_ptr<rm::MeshBuilder>& FinalMesh() const { return m_finalMesh; }
    void SetFinalMesh(std::shared_ptr<rm::MeshBuilder> mesh) { m_finalMesh = std::move(mesh); }
    // The frame that holds the point markers of loaded groups.
    const std::shared_ptr<rm::Frame>& MarkerFrame() const { return m_markerFrame; }
    // The scene root "m_scene": the placed points' markers hang here.
    const std::shared_ptr<rm::Frame>& SceneRoot() const { return m_scene; }
    const std::shared_ptr<rm::Frame>& Camera() const { return m_camera; }
    const std::shared_ptr<rm::Frame>& GridFrame() const { return m_gridFrame; }
    const std::shared_ptr<rm::MeshBuilder>& GridMesh() const { return m_gridBuilder; }
    const std::shared_ptr<rm::Viewport>& Viewport() const { return m_viewport; }
    // True once BuildScene has run to the end.
    bool SceneBuilt() const { return m_sceneBuilt; }
    // Renders one frame when the scene is built; false when there is none or it failed.
    bool RenderSceneFrame() { return m_sceneBuilt && RenderFrame(); }

    // New: the camera, the grid and the view settings as a fresh window has them: the camera at
    // (0, 0, -grid distance) looking along +z, nothing moving, a plain wire grid at its start place
    // (pictures and the selection box gone), the start speed, rotation step, view spacing and
    // grid distance, no mouse locks. Tells the keyboard sink the speed and the rotation step.
    void ResetToStart();
    // The camera values of the last rendered frame and the grid's centre as it is now, for the
    // readouts.
    CameraReadouts CameraReadoutsNow() const;

    // Fills the scene below `sceneRoot`: frames, camera with its light, grid, camera marker,
    // reference cubes and the empty final mesh. Shows a message and returns false at the first
    // failing step; what was made so far stays in the members.
    bool BuildScene(const std::shared_ptr<rm::Frame>& sceneRoot, const std::shared_ptr<rm::RM>& rm);

    // Process-wide state shared by every render host and frame loop.
    // The retained-mode object: made when a frame loop starts, released when it ends. Code that
    // finds none makes one and stores it with the setter.
    static std::shared_ptr<rm::RM> RetainedMode();
    static void SetRetainedMode(std::shared_ptr<rm::RM> rm);
    // The clipper of the last device set-up; released when its loop ends.
    static std::shared_ptr<rm::Clipper> SharedClipper();
    // The quit flag: cleared before a frame loop starts, set by the main window's destroy step and
    // when the material editor's window goes. A running loop ends at the next message.
    static void SetQuitFlag(int value = 1);
    static int QuitFlag();
    // The ready marker: set before a frame loop starts; while set, a pass of the loop that found
    // no message renders one extra frame.
    static void SetReadyMarker(bool ready);
    static bool ReadyMarker();
    // The device found by the last device search.
    static const std::optional<rm::DeviceDescription>& DeviceSearchResult();
    // Posts the quit message: the innermost running frame loop takes it, never dispatches it, and
    // ends with `code` as its result. Without a running loop it is dropped.
    static void PostQuitMessage(int code = 0);

    // Render-depth flag of a screen depth (the published bit-depth flags); 0 for other depths.
    static std::uint32_t DepthFlagForBits(int bitsPerPixel);

    // Test seams. The device factory replaces device creation on a clipper; the frame-pass
    // observer is told after every pass of the loop whether it found a message and how many
    // frames it rendered.
    using DeviceFactory = std::function<std::shared_ptr<rm::Device>(
        const std::shared_ptr<rm::Clipper>&, std::optional<std::uint32_t> deviceId, int width,
        int height)>;
    static void SetDeviceFactoryForTesting(DeviceFactory factory);
    std::function<void(bool idle, int framesRendered)> m_passObserver;

    // Where the keyboard commands of this host's frame loop show their readouts and ask the exit
    // question (the main window); none by default.
    void SetKeyboardSink(IKeyboardSink* sink) { m_keyboardSink = sink; }
    IKeyboardSink* KeyboardSink() const { return m_keyboardSink; }

    // --- members, in the order of the render host's record ---
    QPointer<QWidget> m_ownerWindow;                    // the material preview's host window
    std::shared_ptr<rm::Frame> m_camera;                // "m_camera"
    std::shared_ptr<rm::Viewport> m_viewport;
    std::shared_ptr<rm::Device> m_device;
    std::uint32_t m_colorModel = 0;                     // for the device search: 2 (RGB)
    std::shared_ptr<rm::MeshBuilder> m_cubeBuilder;     // the red cube "cube"
    std::shared_ptr<rm::MeshBuilder> m_scratchBuilder;  // only while the scene is built
    std::shared_ptr<rm::Mesh> m_cubeMesh;               // mesh made from the cube builder
    std::shared_ptr<rm::Frame> m_cubeFrame;             // after the build, "frame1"
    std::weak_ptr<rm::MeshBuilder> m_cubeBuilderCopy;   // second pointer, holding no reference
    std::shared_ptr<rm::Material> m_scratchMaterial;    // only while the scene is built
    std::shared_ptr<rm::Frame> m_cubeHolder;            // "frame1", holds the cube builder
    std::shared_ptr<rm::Frame> m_cameraMarkerFrame;     // child of the camera
    std::shared_ptr<rm::Light> m_light;                 // "light1", on the camera
    std::shared_ptr<rm::MeshBuilder> m_gridBuilder;     // "grid"
    std::shared_ptr<rm::Frame> m_gridFrame;             // "GridFrame", child of the camera
    std::shared_ptr<rm::Frame> m_sceneGroup;            // child of the scene root
    int m_objectCounter = 0;                            // counted up by the command menu
    std::shared_ptr<rm::MeshBuilder> m_finalMesh;       // "finalMesh": vertex i is point i
    std::shared_ptr<rm::Frame> m_markerFrame;           // point markers of loaded groups
    // Camera state in world coordinates after the last frame.
    rm::Vector m_cameraPosition;
    rm::Vector m_cameraRotationAxis;
    rm::Vector m_cameraDirection;
    rm::Vector m_cameraUp;
    float m_cameraRotationAngle = 0.0f;
    bool m_sceneBuilt = false;
    bool m_horizontalLock = false; // picking holds the vertical mouse coordinate
    bool m_verticalLock = false;   // picking holds the horizontal mouse coordinate
    bool m_panelPlaced = false;
    std::shared_ptr<rm::Frame> m_scene;                 // the root "m_scene"
    int m_lastMessageCode = 0;     // code of the last quit message taken
    int m_quit = 0;                // the loop ends when it is not 0 (the preview's end flag)
    float m_rotationStep = start::kOneDegree; // radians per key step
    float m_cameraSpeed = start::kCameraSpeed;
    float m_gridDistance = start::kGridDistance;
    float m_presetView = start::kPresetView;
    float m_viewSpacing = start::kViewSpacing;
    std::shared_ptr<rm::MeshBuilder> m_selectionMesh;   // the box of the selected group

    // Number of frames RenderFrame() has drawn.
    std::uint64_t m_framesRendered = 0;

    // Device and scene set-up, in the order the loop runs them.
    QWidget* CreateClipperAndDevice(QWidget* window);
    bool CreateDeviceAndViewport(QWidget* window);
    std::optional<std::uint32_t> FindDeviceGuid(std::uint32_t colorModel, bool forceSoftware);
    bool CreateScene();

private:
    void ReleaseObjects();

    bool m_dirty = true;      // something changed since the last frame drawn
    bool m_inMotion = false;  // a frame had a rotation or velocity after the last frame drawn

    IKeyboardSink* m_keyboardSink = nullptr;
};
