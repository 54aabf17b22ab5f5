// CEditController: the one road by which user actions change the model. The main window and the
// pages call one function per user action; the controller changes the model store and the scene
// of the render host, and tells
//   - the status area what to show, through IEditStatusSink (the main window implements it), and
//   - everyone who lists the model (the pages), through the model observers, what changed.
// It opens no dialog: where the user is to be told something (the model is full), it decides
// that and asks the sink, whose owner (app code) shows the message through the modal seam.
// Every change of the model passes one of these functions, and every user change becomes one
// step of the edit history (edit/History.h), which Undo and Redo walk.
//
// Placement and picking (edit/Picking.h) are the controller's helpers for the mouse.
#pragma once

#include "edit/History.h"
#include "edit/Picking.h"
#include "edit/Snapping.h"
#include "files/FileResult.h"
#include "files/OpenProgress.h"
#include "model/ModelStore.h"
#include "view/MeshEdits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CClipTexture;
class CSceneView;
namespace rm {
class Face;
class Material;
class Texture;
} // namespace rm

// What a face-building run or a face-material change came to. Every status but Built leaves the
// model and the history as they were.
enum class FaceBuildStatus {
    Built,
    NoGroups,           // the group list is empty
    NotEnoughGroups,    // Group 1 / Group 2 unset, out of range or the same
    NoGroupSelected,    // Set As Face without a selected group
    NoMaterials,        // the material table is empty
    EmptyGroup,         // a group without members
    TooFewPoints,       // Set As Face on a group of fewer than three points
    NoFaceMade,         // every face named a point the final mesh does not have
    NoMesh,             // no render host or final mesh yet
};

struct [[nodiscard]] FaceBuildResult {
    FaceBuildStatus status = FaceBuildStatus::NoMesh;
    std::uint32_t firstFace = 0; // the faces made: firstFace .. firstFace + count - 1
    std::uint32_t count = 0;
    bool ok() const { return status == FaceBuildStatus::Built; }
};

// The limit a refused point ran into: the points of the model, or the points collected for one
// group (the pending group).
enum class ModelLimit { Points, Group };
struct ObjectFileImage;
struct SceneImage;
using XImportImage = SceneImage;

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
    // A point was refused because `limit` was reached: tell the user which limit and what helps.
    // Told once per click or drag that was refused (the message ends the press).
    virtual void TellModelFull(ModelLimit limit) = 0;
    // What a snapped point would go to under the pointer ("point 12", "edge 3-7", "grid"), or
    // "" when snapping is off or finds nothing.
    virtual void ShowSnapTarget(const std::string& name) { (void)name; }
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
        PointDeleted,  // point `index` was deleted: points above it are renumbered, the final
                       // mesh rebuilt with the faces that did not use it; refresh every row
        GroupDeleted,  // group `index` was deleted: groups above it are renumbered
        // Faces and materials.
        FacesAdded,        // faces `index` to `index + count - 1` were added to the final mesh
        FacesRemoved,      // faces `index` to `index + count - 1` were taken off the end
        FaceChanged,       // face `index` has a new material, colour or texture
        MaterialsReplaced, // the material table was replaced: refresh every material row
        MeshReplaced,      // a new, empty final mesh (Set To Frame): numbering starts over
        PointsMoved,       // points `index` to `index + count - 1` have new coordinates
        PointsRemoved,     // points-list rows `index` to `index + count - 1` were taken off the end
        GroupsReplaced,    // groups `index` to `index + count - 1` were put back in their places (the
                           // groups from `index` on before are renumbered up): refresh every group row
        MaterialChoiceChanged, // the front and back choices changed (index edits, swatches)
        HistoryChanged,    // a step was recorded, undone or redone (the Edit menu, the title)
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
    const ModelStore& Model() const { return m_model; }

    // --- selection (not a step of the history) ---
    // The points page's row or a pick: point `index` and its marker are selected.
    void SelectPoint(std::int32_t index);
    // The groups page's row: group `index` is selected (any value not below the count: none).
    void SelectGroup(std::uint32_t index);

    // --- the history ---
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    // The names of the steps Undo and Redo would take ("" when none).
    std::string UndoName() const;
    std::string RedoName() const;
    // Takes back the latest step / does the latest undone step again; false when there is none.
    bool Undo();
    bool Redo();
    // The history's position differs from the one MarkSaved recorded.
    bool IsModified() const { return m_history.IsModified(); }
    void MarkSaved();
    // The work's own file ("" before its first save). Open, import and New are steps of the
    // history that carry it with the saved mark: their undo gives back the old work under its
    // own name and saved state.
    const std::string& DocumentPath() const { return m_documentPath; }
    // The work is in `path` now (opened or saved there): no unsaved changes.
    void WorkNowIn(std::string path);
    // The work belongs to `path` without being saved there (a recovered copy).
    void SetDocumentPath(std::string path) { m_documentPath = std::move(path); }
    // At most `maxSteps` steps holding at most `maxBytes` bytes; the oldest go first.
    void SetHistoryLimits(std::size_t maxSteps, std::size_t maxBytes) { m_history.SetLimits(maxSteps, maxBytes); }
    const EditHistory& History() const { return m_history; }

    // --- the keyboard's mesh keys and the grid ---
    // Turns every point (vertex, marker, stored point) about the centre of their box in the plane
    // of the two axes; `key` names the key, so that repeated presses of one key make one step.
    void RotatePoints(MeshPlane plane, float angle, int key);
    // Scales every point about the world origin.
    void ScalePoints(float sx, float sy, float sz, int key);
    // Set Grid: everything in the grid frame goes (pictures, old grids, the selection box).
    void ClearGridFrame();
    // The view spacing (0 or below stops drawing).
    void SetViewSpacing(float spacing);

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

    // --- snapping (edit/Snapping.h) ---
    // The "Snap" setting: on, draw mode places points snapped unless Shift is held; off, only
    // while Shift is held.
    void SetSnapping(bool on);
    bool Snapping() const { return m_snapSetting; }
    // Whether Shift is held, as the latest mouse event had it.
    void SetShiftHeld(bool held) { m_shiftHeld = held; }
    bool SnapActive() const { return m_snapSetting != m_shiftHeld; }
    // The target the latest press or move in draw mode found (none while snapping is off).
    const SnapTarget& LastSnapTarget() const { return m_snapTarget; }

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
    // Moves the selected point by (dx, dy, dz): its stored point, final-mesh vertex and marker.
    // Returns the point's index when it moved (observers are told PointMoved), nothing otherwise.
    std::optional<std::uint32_t> NudgeSelectedPoint(float dx, float dy, float dz);

    // --- the points page, the groups page, the copy panel and the brush creator
    //     (edit/PointEdits.cpp, edit/GroupEdits.cpp) ---
    enum class [[nodiscard]] EditResult {
        Done,
        NotListed, // the point or group is not in the model's lists; nothing changed
        NoScene,   // no render host or final mesh yet; nothing changed
        Failed,    // the scene refused a step; nothing changed
    };
    // Deletes committed point `index`: every later point moves down one (final-mesh vertex,
    // marker name, point store, placed points, pending group, group members); faces that used
    // it are dropped with their per-face materials, the others kept. Observers hear PointDeleted.
    EditResult DeletePoint(std::uint32_t index);
    // Moves committed point `index` to p: its stored point, final-mesh vertex and marker.
    // Observers hear PointMoved.
    EditResult SetPointCoordinates(std::uint32_t index, Vector p);
    // The marker mesh of point `index` (a visual named exactly "index" in the scene root or the
    // marker frame), or none: a point of an opened model is marked by a row of the marker frame's
    // rows instead until something needs its mesh.
    std::shared_ptr<rm::MeshBuilder> MarkerOf(std::uint32_t index) const;
    // The same, with a marker row made a mesh of its own first (see LiftMarkerRow): for the
    // selection and the flashes, which work on one marker's mesh.
    std::shared_ptr<rm::MeshBuilder> MarkerMeshOf(std::uint32_t index);
    // Deletes group `index`; no group is selected afterwards. Observers hear GroupDeleted.
    EditResult DeleteGroup(std::uint32_t index);
    // Final-mesh positions of group `index`'s members, in grid-frame coordinates; the members
    // whose vertex cannot be read are left out.
    std::vector<Vector> GroupPointsInGrid(std::uint32_t index) const;
    // Builds the selection mesh around `points` (grid-frame coordinates): their box and, for
    // three or more points, two polygons through them. Replaces an earlier selection mesh.
    EditResult BuildSelectionMesh(std::span<const Vector> points);
    // Scales the selection mesh about the grid frame's origin; false without one.
    bool ScaleSelectionMesh(float sx, float sy, float sz);
    // Takes the selection mesh out of the grid frame.
    void RemoveSelectionMesh();
    // Stamps the selected group's points where the selection mesh carries them: new points
    // with markers in the marker frame, committed, and one new group of exactly these points.
    // Returns the number of points stamped.
    std::uint32_t StampCopy();
    // The brush creator's OK: in draw mode, `samples` (world coordinates) with their drawing
    // positions become points in the marker frame and one new group, which becomes the selected
    // group; the selection mesh is built around them. Returns the number of points made.
    std::uint32_t AddBrush(std::span<const Vector> samples, std::span<const Point2> mouse);
    // The limits of points and pending members (the 32-bit index by default); tests lower them to
    // reach "Model Full".
    void SetPointLimits(std::uint32_t points, std::uint32_t pending)
    {
        m_model.pointLimit = points;
        m_model.pendingLimit = pending;
    }
    // Room for points a stroke or stamp may still add (placed points and pending group).
    std::uint32_t PointRoom() const;

    // --- faces and materials (FaceEdits.cpp, MaterialEdits.cpp) ---
    // Auto Face: a strip of triangles between groups `group1` and `group2`, a fan over the longer
    // one's extra points and, with `lastToFirst`, a closing quad; two-sided building adds a
    // reversed back copy of each face. On success the run is one step of the history, the faces page
    // hears FacesAdded, and Group 1, Group 2 and the selected group are for the caller to unset.
    FaceBuildResult AutoFace(std::int32_t group1, std::int32_t group2, bool lastToFirst);
    // Set As Face: the selected group as one polygon (and its reversed back copy when two-sided).
    FaceBuildResult SetAsFace();
    // The groups page's Undo: takes back the latest step when it is a face-building run; returns
    // how many faces went.
    std::uint32_t UndoFaces();
    bool CanUndoFaces() const;

    // The material page: choose row `row` of the material table as the front or back material
    // (back makes building two-sided); false, and nothing changed, for a row that does not exist.
    bool ChooseFrontMaterial(std::int32_t row);
    bool ChooseBackMaterial(std::int32_t row);
    // Clear ^: no back material, one-sided building; the back colour and texture name stay.
    void ClearBackMaterial();
    // The faces page: gives face `face` the front (or back) material, colour and texture and
    // records the material in its per-face entry. NoMaterials for an empty table, NoFaceMade for a
    // face that does not exist.
    FaceBuildStatus SetFaceMaterial(std::uint32_t face, bool back);
    // The faces page's Flip: face `face` turns round (its corners in the other order, its
    // normals turned; edit/FaceFlip.cpp). NoFaceMade for a face that does not exist, NoMesh
    // without a final mesh. One step of the history.
    FaceBuildStatus FlipFace(std::uint32_t face);
    // The material editor's OK: the table becomes `materials`. `renumbering[i]` is the new index
    // of old record i (-1: deleted); empty keeps every index. Faces and choices follow their
    // records; the faces of a record that went (or named none that was there) take the first
    // record, or no material with their colour kept when the table is empty; a choice whose
    // record went stops counting. One step of the history.
    void ReplaceMaterials(std::vector<MaterialRecord> materials, std::vector<std::int32_t> renumbering = {});

    // The retained-mode looks of one side: material (when its index names a record), colour
    // (opaque white when it does not) and texture (when the name loads).
    struct SideLooks {
        std::shared_ptr<rm::Material> material;
        std::uint32_t colour = 0xFFFFFFFF;
        std::shared_ptr<rm::Texture> texture;
        std::int32_t index = -1; // the material index recorded for the face (-1: none)
    };
    SideLooks LooksOf(bool back) const;
    // --- files and whole-model commands (FileEdits.cpp) ---
    // Each clears first what names the old numbering (pending group, groups, selections, the
    // markers in the scene root and the marker frame, the old final mesh in the scene), puts the
    // new model in and tells the observers ModelReplaced, or MeshReplaced for SetToFrame.
    // Open: the loaded object file becomes the model. All or nothing: on failure nothing changed.
    // With a `progress` report, the open says how far it came; told to stop before it puts the
    // model in, it gives FileResult::Cancelled() and nothing changed.
    [[nodiscard]] FileResult ReplaceModel(const ObjectFileImage& image, const OpenProgressReport& progress = {});
    // The same with `kept` as the meshes kept beside the model (a recovery copy's).
    [[nodiscard]] FileResult ReplaceModel(const ObjectFileImage& image, KeptScenes kept,
                                          const OpenProgressReport& progress = {});
    // Open of a .x file: its frames and meshes become the meshes kept beside the model (drawn in
    // the scene group); a file without frames also fills the model with its first mesh, which
    // becomes the final mesh. All or nothing.
    [[nodiscard]] FileResult ImportX(XImportImage image, const OpenProgressReport& progress = {});
    // New: the model and the scene's model part as a fresh start leaves them.
    void ResetModel();
    // Set To Frame: the final mesh stays visible in a new frame of the scene group; the numbering
    // starts over with a new empty final mesh. False when there is no scene yet.
    bool SetToFrame();

    // --- observers ---
    using Observer = std::function<void(const ModelChange&)>;
    // Adds an observer; it is called after every change, in the order they were added.
    void AddObserver(Observer observer);

private:
    void Notify(const ModelChange& change) const;
    // --- the history (UndoSteps.cpp) ---
    // Runs the undo or the redo of the next step with recording off, then renders a frame.
    bool Replay(bool undo);
    // Adds a step (nothing while an undo or redo runs); tells HistoryChanged.
    void Record(HistoryStep step);
    // The latest step when it carries `key` and may be extended, else null.
    HistoryStep* Mergeable(std::uint64_t key);
    void RecordPlacement(std::uint32_t firstPoint, Vector lastPlacedBefore, std::uint64_t mergeKey, const char* name);
    void RecordMove(std::vector<std::uint32_t> indices, std::vector<Vector> before, std::uint64_t mergeKey,
                    const char* name);
    // A step whose undo and redo put whole-model snapshots back (Open, New, import, Delete of a
    // point ...); `before` was taken before the change. With `keepSettings` the edit mode, point
    // spacing and limits are left as shown (New sets them, so its step puts them back).
    struct Snapshot;
    std::shared_ptr<Snapshot> TakeSnapshot() const;
    void RestoreSnapshot(Snapshot& snapshot); // spends the snapshot's model
    enum class SnapshotKind {
        Edit,          // an edit within the work (Delete of a point, Set To Frame)
        WholeDocument, // another work (Open, import): the file name and saved mark go with it
        New,           // as WholeDocument; New also sets the edit mode and spacing, so they go too
    };
    void RecordSnapshotStep(std::shared_ptr<Snapshot> before, const char* name, SnapshotKind kind = SnapshotKind::Edit);
    // What a Delete of one point took away (PointEdits.cpp); PutBack is the Delete's undo.
public:
    struct DeletedPoint;

private:
    // Notes what a Delete of point `s` takes away, before it does.
    void NoteWhatGoes(const CSceneView& view, const rm::MeshBuilder& mesh, std::uint32_t s, DeletedPoint& gone) const;
    void PutBack(const DeletedPoint& gone);
    // Moves points: model, final-mesh vertices and markers; tells PointMoved or PointsMoved.
    void MovePoints(std::span<const std::uint32_t> indices, std::span<const Vector> to);
    // Takes points `first` and above off the model and the scene (the undo of a placement), and
    // the final mesh's normals down to `normals` when given.
    void RemovePointsFrom(std::uint32_t first, std::optional<std::size_t> normals = std::nullopt);
    std::vector<std::shared_ptr<rm::MeshBuilder>> MarkersByIndex() const;
    // Set Group and its kin: what a group step takes back (the rows committed from firstRow on,
    // the pending group before) and the step that redoes group `g` as it was made.
    struct GroupMark {
        std::uint32_t firstRow = 0;
        std::vector<std::uint32_t> pending;
        std::vector<Point2> pendingMouse;
    };
    GroupMark MarkGroup() const;
    HistoryStep GroupStep(const GroupMark& mark, std::uint32_t g, const char* name);
    void UndoGroup(const GroupMark& mark, std::optional<std::uint32_t> g);
    HistoryStep PlacementStep(std::uint32_t firstPoint, Vector lastPlacedBefore, const char* name);
    // Both steps as one: undone last first.
    static HistoryStep Joined(HistoryStep first, HistoryStep second, const char* name);
    // Face building's step: the faces from `firstFace` on were added; normals and texture
    // coordinates before the run are given.
    struct MeshLooks;
    void RecordFaceRun(std::uint32_t firstFace, std::shared_ptr<MeshLooks> before);
    std::shared_ptr<MeshLooks> LooksOfMesh() const;
    struct FaceLooksBefore {
        std::shared_ptr<rm::Material> material;
        std::uint32_t colour = 0;
        std::shared_ptr<rm::Texture> texture;
    };
    void RecordFaceMaterial(std::uint32_t face, std::uint32_t entryBefore, const std::shared_ptr<rm::Face>& target,
                            const FaceLooksBefore& before);
    // The front and back choices as the history keeps them.
    using MaterialChoiceHandle = std::shared_ptr<void>;
    MaterialChoiceHandle CurrentChoice() const;
    // A change of the choices, and with `tableBefore` of the material table too.
    void RecordMaterialChange(const char* name, std::shared_ptr<std::vector<MaterialRecord>> tableBefore,
                              const MaterialChoiceHandle& choiceBefore);
    static constexpr std::uint64_t kNudgeKeys = std::uint64_t{ 1 } << 40;
    static constexpr std::uint64_t kMeshKeys = std::uint64_t{ 2 } << 40;
    std::uint32_t m_lastGroupShown = 0;
    std::uint64_t m_trail = 0;      // the drag trail a placement belongs to
    std::uint64_t m_nextKey = 1;    // merge keys handed out
    bool m_replaying = false;       // an undo or redo is running: nothing is recorded
    EditHistory m_history;

    PlacementTarget Target();
    std::optional<Vector> GridPointShown(int x, int y);
    // The point a click or drag step at (x, y) places: the grid point under the mouse, or where
    // snapping puts it while snapping is on; marks and names the target.
    std::optional<Vector> PlacementPoint(int x, int y);
    // Takes the snap mark away and empties its name.
    void ClearSnapTarget();
    bool m_snapSetting = false;
    bool m_shiftHeld = false;
    SnapTarget m_snapTarget;
    SnapFinder m_snap;
    // Copies the placed, uncommitted points into the point store, up to `upTo` rows in all.
    void CommitPlacedPoints(std::uint32_t upTo = ModelStore::kMaxPoints);
    // Makes a group of the pending members; its row shows `shownCount` members. False, and
    // nothing changed, when the group store could not take it.
    bool MakeGroup(std::uint32_t shownCount);
    // Places P with its marker in the marker frame (the copy tools' points); the same limit
    // check and "Model Full" note as placement.
    PlaceResult PlaceInMarkerFrame(PlacementTarget& target, Vector p, Point2 mouse);
    // Commits the placed points and makes a group of the pending members from `firstPending`
    // on; the members pending before them stay pending.
    bool CommitAndGroupFrom(std::uint32_t firstPending);

    // Face building (FaceEdits.cpp).
    struct FaceRun;
    FaceBuildResult BuildRun(FaceRun& run);
    static void GiveLooks(rm::Face& face, const SideLooks& looks);
    // FileEdits.cpp: the steps the whole-model commands share.
    void DropNumbering(CSceneView& view);
    void ClearPointsAndGroups();
    // Open and New: the meshes Set To Frame kept and the frames earlier opens brought go, from
    // the model and the scene.
    void ForgetKeptMeshes(CSceneView& view);
    // Draws the model's kept scenes in the (empty) scene group.
    void ShowKeptScenes(CSceneView& view);
    // A new table or model: no front or back material, colour or texture.
    void ForgetMaterialChoices();
    void AdoptFinalMesh(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh);
    void AdoptFinalMesh(CSceneView& view, const std::shared_ptr<rm::MeshBuilder>& mesh,
                        const std::shared_ptr<rm::MarkerSet>& markers);
    // A named marker for every vertex of `mesh`, in the point colour; empty when `stage` stops it.
    std::shared_ptr<rm::MarkerSet> MakeMarkers(const rm::MeshBuilder& mesh, OpenStage* stage = nullptr) const;

    ModelStore& m_model;
    std::string m_documentPath;
    IEditStatusSink* m_status = nullptr;
    CSceneView* m_view = nullptr;
    std::function<CSceneView*()> m_viewSource;
    CClipTexture* m_pointColour = nullptr;
    std::vector<Observer> m_observers;
};
