// CEditController: the one road by which user actions change the model. The main window and the
// pages call one function per user action; the controller changes the model store and the scene
// of the render host, and tells
//   - the status area what to show, through IEditStatusSink (the main window implements it), and
//   - everyone who lists the model (the pages), through the model observers, what changed.
// It opens no dialog: where the user is to be told something (the model is full), it decides
// that and asks the sink, whose owner (app code) shows the message through the modal seam.
// A later undo stack hooks in here: every change of the model passes one of these functions.
//
// Placement and picking (edit/Picking.h) are the controller's helpers for the mouse.
#pragma once

#include "edit/Picking.h"
#include "files/FileResult.h"
#include "model/ModelStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class CClipTexture;
class CSceneView;
struct ObjectFileImage;
struct XImportImage;

// The status-area readouts and notes the controller changes.
class IEditStatusSink {
public:
    virtual ~IEditStatusSink() = default;
    // The spacing readout ("Spacing: %.6f") after the point spacing changed.
    virtual void ShowPointSpacing(float spacing) = 0;
    // The mode label and the Set Sel Group button after the edit mode changed; Draw also empties
    // the "Point:" readout.
    virtual void ShowEditMode(std::int32_t mode) = 0;
    // The "Mouse Position" readouts: the grid point under the mouse.
    virtual void ShowMousePosition(Vector p) = 0;
    // Moves the pointer to view position `at` (mirroring shows where each mirrored point goes).
    virtual void MovePointerTo(Point2 at) = 0;
    // The model is full: tell the user (once per run of refusals; the controller decides when).
    virtual void TellModelFull() = 0;
};

// What changed in the model; the pages refresh the rows it names. Spans are valid only during
// the notification.
struct ModelChange {
    enum class Kind {
        PointMoved,    // point `index` has new coordinates (final-mesh vertex and marker)
        PointsAdded,   // point-store rows `index` to `index + count - 1` were committed; row r is
                       // point `firstPoint + (r - index)`
        GroupAdded,    // group `index` was made of `members`; its row shows `count` members
        ModelReplaced, // everything was replaced (New, Open): refresh every row
        MeshReplaced,  // a new empty final mesh (Set To Frame): the numbering starts over, the
                       // material table stays; refresh every row
    };
    Kind kind = Kind::ModelReplaced;
    std::uint32_t index = 0;
    std::uint32_t count = 0;
    std::uint32_t firstPoint = 0;
    std::span<const std::uint32_t> members;
};

class CEditController {
public:
    CEditController(ModelStore& model, IEditStatusSink* status);
    CEditController(const CEditController&) = delete;
    CEditController& operator=(const CEditController&) = delete;

    // The render host whose scene the edits change and the point-colour object (placement
    // buffer); none until the main window's first paint and initialisation.
    void AttachView(CSceneView* view) { m_view = view; }
    // Or: where to find the render host when it is needed (the main window's, made and replaced
    // by the window).
    void SetViewSource(std::function<CSceneView*()> source) { m_viewSource = std::move(source); }
    void AttachPointColour(CClipTexture* colour) { m_pointColour = colour; }
    CSceneView* View() const { return m_viewSource ? m_viewSource() : m_view; }
    ModelStore& Model() { return m_model; }
    const ModelStore& Model() const { return m_model; }

    // --- edit modes (Draw, Select) ---
    // Sets the mode and shows it; Select also empties the pending group.
    void SetEditMode(std::int32_t mode);

    // --- the mouse in the 3D view; `mouse` is the (lock-adjusted) view position ---
    struct [[nodiscard]] MouseResult {
        bool toldFull = false;            // the user was told the model is full
        std::optional<std::int32_t> picked; // the point a pick selected
    };
    // A press at (x, y): in draw mode places a point under the mouse, in select and copy-drag
    // mode picks a marker.
    MouseResult PressInView(int x, int y, bool buttonDown);
    // A move to (x, y) with the button down or up: shows the mouse position; in draw mode a
    // held button lays a point at `working` (spacing rule); in copy-drag mode it drags the
    // selection mesh from `lastDrag`.
    MouseResult MoveInView(int x, int y, Point2 working, bool buttonDown, Vector& lastDrag);

    // --- groups ---
    // Set Group: in draw mode commits the placed points and makes a group of the pending
    // members; its row shows one more member when the group is closed last to first.
    bool SetGroup(bool lastToFirst);
    // Set Sel Group: makes a group of the pending members picked in select mode.
    bool SetSelGroup();

    // --- symmetry (Sym X mirrors top to bottom, Sym Y left to right) ---
    void Mirror(bool topToBottom);

    // --- point spacing (the point spacing dialog) ---
    float PointSpacing() const { return m_model.pointSpacing; }
    std::int32_t SpacingSliderPos() const { return m_model.spacingSliderPos; }
    // Sets the minimum step between dragged points and the dialog's bar position, and shows it.
    void SetPointSpacing(float spacing, std::int32_t sliderPos);

    // --- the nudge panel ---
    // Moves the selected point's marker and its final-mesh vertex by (dx, dy, dz). The point
    // store, the placement buffer and the groups keep the old position. Returns the point's index
    // when the vertex moved (observers are told PointMoved), nothing otherwise.
    std::optional<std::uint32_t> NudgeSelectedPoint(float dx, float dy, float dz);

    // --- files and whole-model commands (FileEdits.cpp) ---
    // Each clears first what names the old numbering (pending group, groups, selections, the
    // markers in the scene root and the marker frame, the old final mesh in the scene), puts the
    // new model in and tells the observers ModelReplaced, or MeshReplaced for SetToFrame.
    // Open: the loaded object file becomes the model. All or nothing: on failure nothing changed.
    [[nodiscard]] FileResult ReplaceModel(const ObjectFileImage& image);
    // Open of a .x file: its frames and meshes join the scene group; a file without frames also
    // fills the model with its first mesh, which becomes the final mesh. All or nothing.
    [[nodiscard]] FileResult ImportX(const XImportImage& image);
    // New: the model and the scene's model part as a fresh start leaves them.
    void ResetModel();
    // Set To Frame: the final mesh stays visible in a new frame of the scene group; the numbering
    // starts over with a new empty final mesh. False when there is no scene yet.
    bool SetToFrame();

    // --- observers ---
    using Observer = std::function<void(const ModelChange&)>;
    // Adds an observer; it is called after every change, in the order they were added.
    void AddObserver(Observer observer);
    void Notify(const ModelChange& change) const;

private:
    PlacementTarget Target();
    std::optional<Vector> GridPointShown(int x, int y);
    // Copies the placement buffer's uncommitted points into the point store.
    void CommitPlacedPoints();
    // Makes a group of the pending members; its row shows `shownCount` members. False, and
    // nothing changed, when the group store could not take it.
    bool MakeGroup(std::uint32_t shownCount);
    // FileEdits.cpp: the steps the whole-model commands share.
    void DropNumbering(CSceneView& view);
    void ClearPointsAndGroups();
    void AdoptFinalMesh(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh);

    ModelStore& m_model;
    IEditStatusSink* m_status = nullptr;
    CSceneView* m_view = nullptr;
    std::function<CSceneView*()> m_viewSource;
    CClipTexture* m_pointColour = nullptr;
    std::vector<Observer> m_observers;
};
