// CSceneView, the render host: the retained-mode device, viewport, scene root and camera of one
// 3D view, the clipper that binds the device to a window, and the frame loop that renders the
// scene whenever the thread has nothing else to do. The main window makes one on its first paint;
// the material editor makes a second one for its preview and runs its loop nested in the first.
//
// The other parts of the program reach the camera, the grid and the final mesh through the scene
// API below and call RenderFrame() (or Invalidate()) after they change the scene.
#pragma once

#include "model/ModelStore.h"
#include "model/StartValues.h"
#include "platform/rm/RM.h"
#include "view/KeyboardSink.h"
#include "view/LoopContext.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CSceneView {
public:
    // A render host of the application whose frame loops share `context`.
    explicit CSceneView(view::LoopContext& context) : m_context(context) {}
    CSceneView(const CSceneView&) = delete;
    CSceneView& operator=(const CSceneView&) = delete;

    // Creates the retained-mode object, the clipper, the device, the scene and the viewport on
    // `window`, runs the frame loop until it ends, releases everything and closes the window (a
    // dialog still in its modal run ends it with -1). Returns the code of the quit message that
    // ended the loop (0 when something else ended it), or 1 when it gave up before the loop.
    int RunFrameLoop(QWidget* window);

    // One frame: moves the scene root by one time unit (every rotation and velocity below it
    // applies once), clears and renders the viewport, updates the device, then reads the camera
    // back into the fields below and shows it through the keyboard sink's readouts. False when
    // any step failed.
    bool RenderFrame();
    // RenderFrame() while the ready marker is set.
    void RenderIfReady();
    // The frame just drawn, once more: counted, not drawn again (the device still shows it). For
    // a frame that cannot differ from the last one (see NeedsFrame).
    void RepeatFrame() { ++m_framesRendered; }
    // The frame loop draws only when the picture can have changed: after a message (input, a
    // timer, a posted event), while a frame under the scene root moves or turns, or after
    // Invalidate() (for a change made outside any message). RenderFrame() clears it.
    void Invalidate() { m_dirty = true; }
    // True when the next frame can differ from the last one drawn.
    bool NeedsFrame() const { return m_dirty || m_inMotion; }

    // The scene objects. The rest of the program reaches the scene only through these.
    // The mesh being built: vertex i is point i. Replaced by Set To Frame and by loading.
    const std::shared_ptr<rm::MeshBuilder>& FinalMesh() const { return m_finalMesh; }
    void SetFinalMesh(std::shared_ptr<rm::MeshBuilder> mesh) { m_finalMesh = std::move(mesh); }
    // The scene root "m_scene": the placed points' markers hang here.
    const std::shared_ptr<rm::Frame>& SceneRoot() const { return m_scene; }
    // The root a scene is built below (the frame loop makes its own; offscreen views set theirs).
    void SetSceneRoot(std::shared_ptr<rm::Frame> root) { m_scene = std::move(root); }
    // The frame below the root that holds loaded and converted meshes.
    const std::shared_ptr<rm::Frame>& SceneGroup() const { return m_sceneGroup; }
    // The frame that holds the point markers of loaded groups.
    const std::shared_ptr<rm::Frame>& MarkerFrame() const { return m_markerFrame; }
    const std::shared_ptr<rm::Frame>& Camera() const { return m_camera; }
    const std::shared_ptr<rm::Frame>& CameraMarkerFrame() const { return m_cameraMarkerFrame; }
    const std::shared_ptr<rm::Light>& Light() const { return m_light; }
    const std::shared_ptr<rm::Frame>& GridFrame() const { return m_gridFrame; }
    const std::shared_ptr<rm::MeshBuilder>& GridMesh() const { return m_gridBuilder; }
    // The grid's mesh after Set Grid gave it a picture.
    void SetGridMesh(std::shared_ptr<rm::MeshBuilder> grid) { m_gridBuilder = std::move(grid); }
    // The box around the selected group; none while no group is selected.
    const std::shared_ptr<rm::MeshBuilder>& SelectionMesh() const { return m_selectionMesh; }
    void SetSelectionMesh(std::shared_ptr<rm::MeshBuilder> box) { m_selectionMesh = std::move(box); }
    // The reference cube: its builder "cube" in the holder "frame1", the mesh made from it, and a
    // second pointer to the builder that holds no reference.
    const std::shared_ptr<rm::MeshBuilder>& CubeBuilder() const { return m_cubeBuilder; }
    const std::weak_ptr<rm::MeshBuilder>& CubeBuilderCopy() const { return m_cubeBuilderCopy; }
    const std::shared_ptr<rm::Mesh>& CubeMesh() const { return m_cubeMesh; }
    const std::shared_ptr<rm::Frame>& CubeFrame() const { return m_cubeFrame; }
    const std::shared_ptr<rm::Frame>& CubeHolder() const { return m_cubeHolder; }
    // True while the scene build's scratch objects are still held (only during the build).
    bool HoldsScratchObjects() const { return m_scratchBuilder || m_scratchMaterial; }
    const std::shared_ptr<rm::Device>& Device() const { return m_device; }
    const std::shared_ptr<rm::Viewport>& Viewport() const { return m_viewport; }
    // A view without a window (tests, benchmarks, tools): a scene root "m_scene" with the scene
    // built below it, an offscreen device of `width` x `height` and its viewport, back plane as the
    // frame loop sets it. False with `error` set at the first step that failed.
    bool BuildOffscreen(const std::shared_ptr<rm::RM>& rm, int width, int height, QString* error = nullptr);
    // Drops the viewport: the next frame fails (tests of a failing render).
    void DropViewport() { m_viewport.reset(); }
    // True once BuildScene has run to the end.
    bool SceneBuilt() const { return m_sceneBuilt; }
    // Renders one frame when the scene is built; false when there is none or it failed.
    bool RenderSceneFrame() { return m_sceneBuilt && RenderFrame(); }
    // Number of frames RenderFrame() has drawn.
    std::uint64_t FramesRendered() const { return m_framesRendered; }
    // How long the latest RenderFrame took, drawn or failed (benchmarks tell an edit's own work
    // from the frame it draws).
    double LastFrameSeconds() const { return m_lastFrameSeconds; }

    // The camera in world coordinates after the last frame drawn.
    struct CameraState {
        rm::Vector position;
        rm::Vector rotationAxis;
        float rotationAngle = 0.0f;
        rm::Vector direction;
        rm::Vector up;
    };
    const CameraState& LastCamera() const { return m_lastCamera; }
    // The readouts' source without a frame (tests of the readouts).
    void SetLastCamera(const CameraState& camera) { m_lastCamera = camera; }

    // The view settings the keyboard and the menus change.
    // Whether the backs of one-sided faces are drawn dimmed (a run built the other way round
    // shows at once) or left out; on at the start. Only the view's picture changes.
    bool ShowBackFaces() const { return m_showBackFaces; }
    void SetShowBackFaces(bool on);
    float CameraSpeed() const { return m_cameraSpeed; }
    void SetCameraSpeed(float speed) { m_cameraSpeed = speed; }
    float RotationStep() const { return m_rotationStep; } // radians per key step
    void SetRotationStep(float radians) { m_rotationStep = radians; }
    float ViewSpacing() const { return m_viewSpacing; }
    void SetViewSpacing(float spacing) { m_viewSpacing = spacing; }
    float GridDistance() const { return m_gridDistance; }
    void SetGridDistance(float distance) { m_gridDistance = distance; }
    float PresetView() const { return m_presetView; }
    void SetPresetView(float view) { m_presetView = view; }
    // Picking holds the vertical (horizontal lock) or the horizontal (vertical lock) mouse
    // coordinate.
    bool HorizontalLock() const { return m_horizontalLock; }
    void SetHorizontalLock(bool on) { m_horizontalLock = on; }
    bool VerticalLock() const { return m_verticalLock; }
    void SetVerticalLock(bool on) { m_verticalLock = on; }
    // True once the main window has placed the panel host beside the view.
    bool PanelPlaced() const { return m_panelPlaced; }
    void SetPanelPlaced(bool placed) { m_panelPlaced = placed; }
    // Counted up by the command menu's conversions; names the next object.
    // The model the view shows: Frame the Model frames everything it holds (its points and the
    // meshes kept beside it). None: the final mesh alone.
    void SetModel(const ModelStore* model) { m_model = model; }
    const ModelStore* Model() const { return m_model; }
    int ObjectCounter() const { return m_objectCounter; }
    void SetObjectCounter(int count) { m_objectCounter = count; }

    // Ends this host's frame loop at its next pass (the material editor's OK and Cancel).
    void EndLoop() { m_quit = 1; }
    bool LoopEnding() const { return m_quit != 0; }
    // The loop took a quit message with `code`: it ends and returns the code.
    void TakeQuitMessage(int code)
    {
        m_quit = 1;
        m_lastMessageCode = code;
    }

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

    // Render-depth flag of a screen depth (the published bit-depth flags); 0 for other depths.
    static std::uint32_t DepthFlagForBits(int bitsPerPixel);

    // Test seam: the frame-pass observer is told after every pass of the loop whether it found a
    // message and how many frames it rendered.
    using PassObserverFn = std::function<void(bool idle, int framesRendered)>;
    void SetPassObserver(PassObserverFn observer) { m_passObserver = std::move(observer); }
    const PassObserverFn& PassObserver() const { return m_passObserver; }

    // What this host's frame loop shares with the application's other loops.
    view::LoopContext& Context() const { return m_context; }

    // Where the keyboard commands of this host's frame loop show their readouts and ask the exit
    // question (the main window); none by default.
    void SetKeyboardSink(IKeyboardSink* sink) { m_keyboardSink = sink; }
    IKeyboardSink* KeyboardSink() const { return m_keyboardSink; }

    // Device and scene set-up, in the order the loop runs them.
    QWidget* CreateClipperAndDevice(QWidget* window);
    bool CreateDeviceAndViewport(QWidget* window);
    std::optional<std::uint32_t> FindDeviceGuid(std::uint32_t colorModel, bool forceSoftware);
    bool CreateScene();

private:
    void ReleaseObjects();

    view::LoopContext& m_context;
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
    const ModelStore* m_model = nullptr;
    std::shared_ptr<rm::MeshBuilder> m_finalMesh;       // "finalMesh": vertex i is point i
    std::shared_ptr<rm::Frame> m_markerFrame;           // point markers of loaded groups
    CameraState m_lastCamera;
    bool m_sceneBuilt = false;
    bool m_horizontalLock = false; // picking holds the vertical mouse coordinate
    bool m_verticalLock = false;   // picking holds the horizontal mouse coordinate
    bool m_panelPlaced = false;
    std::shared_ptr<rm::Frame> m_scene;                 // the root "m_scene"
    int m_lastMessageCode = 0;     // code of the last quit message taken
    int m_quit = 0;                // the loop ends when it is not 0 (the preview's end flag)
    float m_rotationStep = start::kOneDegree; // radians per key step
    float m_cameraSpeed = start::kCameraSpeed;
    bool m_showBackFaces = true;
    float m_gridDistance = start::kGridDistance;
    float m_presetView = start::kPresetView;
    float m_viewSpacing = start::kViewSpacing;
    std::shared_ptr<rm::MeshBuilder> m_selectionMesh;   // the box of the selected group

    std::uint64_t m_framesRendered = 0;
    double m_lastFrameSeconds = 0;
    PassObserverFn m_passObserver;

    bool m_dirty = true;      // something changed since the last frame drawn
    bool m_inMotion = false;  // a frame had a rotation or velocity after the last frame drawn

    IKeyboardSink* m_keyboardSink = nullptr;
};
