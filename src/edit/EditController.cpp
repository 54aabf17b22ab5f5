/*
 * Carries out the controller's mouse, group, mirror, spacing, nudge, selection and grid actions on
 * the model store and the render host's scene. A press or move goes through PlacementPoint, which
 * shows the grid point under the mouse and, in draw mode with snapping active, swaps it for the
 * snap target. PlacePoint then lays the point, and RecordPlacement files it under the press's
 * trail key, so one drag becomes one history step. Group actions commit the placed points, append
 * the pending members to the group store, tell the observers and empty the pending group.
 */
#include "edit/EditController.h"

#include "model/ClipTexture.h"
#include "view/SceneView.h"

#include <algorithm>

namespace {

constexpr int kMarkerVertices = 4;
// Mirroring maps a view coordinate c to 346 - c: across the middle of the view.
constexpr int kMirrorAxis = 346;

// Spreads one vector over three separate float fields of a camera record.
void Put(float& x, float& y, float& z, const rm::Vector& v)
{
    x = v.x;
    y = v.y;
    z = v.z;
}

// The camera as the last frame left it; the grid fields stay 0.
CamGridStats CameraRecord(const CSceneView& view)
{
    CamGridStats record;
    Put(record.m_CamPosX, record.m_CamPosY, record.m_CamPosZ, view.LastCamera().position);
    Put(record.m_CamRotX, record.m_CamRotY, record.m_CamRotZ, view.LastCamera().rotationAxis);
    Put(record.m_CamOrUpX, record.m_CamOrUpY, record.m_CamOrUpZ, view.LastCamera().up);
    Put(record.m_CamOrDirX, record.m_CamOrDirY, record.m_CamOrDirZ, view.LastCamera().direction);
    record.m_CamTheta = view.LastCamera().rotationAngle;
    return record;
}

} // namespace

// The status sink may be null: every call through it below checks it first.
CEditController::CEditController(ModelStore& model, IEditStatusSink* status)
    : m_model(model)
    , m_status(status)
{
}

// Dereferences both the view and the point colour, so callers check that both are set before
// asking for a target.
PlacementTarget CEditController::Target()
{
    return PlacementTarget{ *View(), m_model, *m_pointColour, m_status };
}

// Only a point the grid plane actually gave reaches the "Mouse Position" readouts; with none,
// nothing is shown and nothing is returned.
std::optional<Vector> CEditController::GridPointShown(int x, int y)
{
    const std::optional<Vector> p = GridPlanePoint(*View(), x, y);
    if (p && m_status)
        m_status->ShowMousePosition(*p);
    return p;
}

// The snapped position replaces the grid point only when the finder names a target, so a snap can
// still place a point where the grid plane gave none.
std::optional<Vector> CEditController::PlacementPoint(int x, int y)
{
    const std::optional<Vector> p = GridPointShown(x, y);
    CSceneView* view = View();
    if (!view || m_model.editMode != kEditDraw || !SnapActive()) {
        ClearSnapTarget();
        return p;
    }
    m_snapTarget = m_snap.Find(*view, m_model, x, y, p);
    m_snap.Mark(*view, m_snapTarget);
    if (m_status)
        m_status->ShowSnapTarget(m_snapTarget.Describe());
    if (m_snapTarget.kind == SnapKind::None)
        return p;
    return m_snapTarget.position;
}

void CEditController::ClearSnapTarget()
{
    // The snap readout is emptied only when a target or mark was showing, so repeated clears make
    // no status calls.
    const bool had = m_snapTarget.kind != SnapKind::None || m_snap.MarkShown();
    m_snapTarget = {};
    if (CSceneView* view = View())
        m_snap.Mark(*view, m_snapTarget);
    if (had && m_status)
        m_status->ShowSnapTarget({});
}

void CEditController::SetSnapping(bool on)
{
    m_snapSetting = on;
    // SnapActive is setting != Shift: with the setting on and Shift held, snapping is inactive, so
    // the mark goes.
    if (!SnapActive())
        ClearSnapTarget();
}

void CEditController::SetEditMode(std::int32_t mode)
{
    // Only draw mode snaps, so any other mode takes the snap mark away first.
    if (mode != kEditDraw)
        ClearSnapTarget();
    m_model.editMode = mode;
    if (mode == kEditSelect)
        m_model.clearPending();
    if (m_status)
        m_status->ShowEditMode(mode);
}

CEditController::MouseResult CEditController::PressInView(int x, int y, bool buttonDown)
{
    MouseResult result;
    if (!View() || !m_pointColour)
        return result;
    PlacementTarget target = Target();
    if (m_model.editMode == kEditDraw) {
        // A press starts a new trail: the points of one drag make one step.
        m_trail = m_nextKey++;
        // The count and lastPlaced are taken before placing, so the step's undo removes points
        // from `first` on and restores lastPlaced.
        const std::uint32_t first = m_model.pointCount();
        const Vector lastBefore = m_model.lastPlaced;
        if (const auto p = PlacementPoint(x, y))
            (void)PlacePoint(target, buttonDown, *p, { x, y }); // a refused point changes nothing
        RecordPlacement(first, lastBefore, m_trail, "Place Points");
    } else if (m_model.editMode == kEditSelect || m_model.editMode == kEditCopyDrag) {
        const PickResult picked = PickPoint(target, x, y);
        if (picked.selected)
            result.picked = picked.point;
    }
    // Tells the caller that the sink already told the user the model is full, so the press can
    // end.
    result.toldFull = target.toldFull;
    return result;
}

CEditController::MouseResult CEditController::MoveInView(int x, int y, Point2 working, bool buttonDown,
                                                          Vector& lastDrag)
{
    MouseResult result;
    CSceneView* view = View();
    if (!view)
        return result;
    const auto p = PlacementPoint(x, y);
    // Moves reuse the press's m_trail, so every point of one drag merges into the press's step;
    // the mouse position recorded is the lock-adjusted one.
    if (m_model.editMode == kEditDraw && p && m_pointColour) {
        PlacementTarget target = Target();
        const std::uint32_t first = m_model.pointCount();
        const Vector lastBefore = m_model.lastPlaced;
        (void)PlacePoint(target, buttonDown, *p, working); // a refused point changes nothing
        RecordPlacement(first, lastBefore, m_trail, "Place Points");
        result.toldFull = target.toldFull;
    } else if (m_model.editMode == kEditCopyDrag && buttonDown) {
        // Copy-drag uses the lock-adjusted grid point, not the snapped one; lastDrag is passed on
        // so each step moves on from the previous one.
        if (const auto g = GridPlanePoint(*view, working.x, working.y))
            DragSelectionMesh(*view, lastDrag, *g);
    }
    return result;
}

bool CEditController::SetSelGroup()
{
    if (m_model.pointCount() == 0 || m_model.pendingCount() == 0)
        return false;
    const GroupMark mark = MarkGroup();
    if (!MakeGroup(m_model.pendingCount()))
        return false;
    Record(GroupStep(mark, m_model.groupCount - 1, "Set Sel Group"));
    return true;
}

bool CEditController::SetGroup(bool lastToFirst)
{
    if (m_model.editMode != kEditDraw || m_model.pointCount() == 0 || m_model.pendingCount() == 0)
        return false;
    // The mark is taken before the commit, so UndoGroup can take back exactly the rows committed
    // from mark.firstRow on.
    const GroupMark mark = MarkGroup();
    CommitPlacedPoints();
    // Closing last to first makes the row show one member more: 5 pending members show 6.
    if (!MakeGroup(m_model.pendingCount() + (lastToFirst ? 1 : 0))) {
        UndoGroup(mark, std::nullopt); // the rows committed go back: all or nothing
        return false;
    }
    Record(GroupStep(mark, m_model.groupCount - 1, "Set Group"));
    return true;
}

void CEditController::CommitPlacedPoints(std::uint32_t upTo)
{
    // A negative store count counts as row 0; PointsAdded then names the rows from firstRow, with
    // row r being point r.
    const auto firstRow = static_cast<std::uint32_t>(std::max(0, m_model.pointStore.count));
    // The placed points are in their slots already: committing them is counting them.
    if (const std::uint32_t added = m_model.commitPoints(upTo); added > 0)
        Notify({ ModelChange::Kind::PointsAdded, firstRow, added, firstRow, {} });
}

bool CEditController::MakeGroup(std::uint32_t shownCount)
{
    const std::uint32_t g = m_model.groupCount;
    const std::uint32_t k = m_model.pendingCount();

    const CSceneView* view = View();
    // Without a view the group keeps a default camera record.
    const CamGridStats camera = view ? CameraRecord(*view) : CamGridStats{};
    const std::span<const std::uint32_t> members(m_model.pendingPoints.data(), k);
    // Record g is group g: drop records beyond the group count before appending.
    if (m_model.groupStore.nPointLists() > g)
        m_model.groupStore.truncate(g);
    if (!m_model.groupStore.appendGroup(members, std::span<const Point2>(m_model.pendingMouse.data(), k), camera))
        return false;
    m_lastGroupShown = shownCount;
    // Notify runs before clearPending because `members` points into pendingPoints; clearing first
    // would leave the observers an emptied list.
    Notify({ ModelChange::Kind::GroupAdded, g, shownCount, 0, members });
    m_model.clearPending();
    m_model.groupCount = g + 1;
    return true;
}

void CEditController::Mirror(bool topToBottom)
{
    // The axis setting is kept even when there is nothing to mirror.
    m_model.symmetryAxis = topToBottom ? 1 : 0;
    if (m_model.editMode != kEditDraw || m_model.pointCount() == 0 || m_model.pendingCount() == 0)
        return;
    CSceneView* view = View();
    if (!view || !m_pointColour)
        return;
    // Only the members there were before the press; the mirrored ones join the same group.
    const std::uint32_t n = m_model.pendingCount();
    const std::uint32_t first = m_model.pointCount();
    PlacementTarget target = Target();
    // Walks the pending members from the last down: with n = 3 it takes 2, 1, 0. A view x of 100
    // mirrors to 246.
    for (std::uint32_t j = n; j-- > 0;) {
        Point2 mouse = m_model.pendingMouse[j];
        if (topToBottom)
            mouse.y = kMirrorAxis - mouse.y;
        else
            mouse.x = kMirrorAxis - mouse.x;
        // The pointer shows where the mirrored point goes.
        if (m_status)
            m_status->MovePointerTo(mouse);
        const std::optional<Vector> p = GridPointShown(mouse.x, mouse.y);
        // Positions off the grid plane are skipped; the first point refused as Full ends the
        // mirroring.
        if (p && AddPoint(target, *p, mouse) == PlaceResult::Full)
            break;
    }
    // The mirrored points are one step of their own.
    RecordPlacement(first, m_model.lastPlaced, m_nextKey++, "Mirror Points");
    // A frame that could not be drawn is drawn again by the next pass of the frame loop.
    (void)view->RenderSceneFrame();
}

void CEditController::SetPointSpacing(float spacing, std::int32_t sliderPos)
{
    m_model.pointSpacing = spacing;
    m_model.spacingSliderPos = sliderPos;
    if (m_status)
        m_status->ShowPointSpacing(spacing);
}

std::optional<std::uint32_t> CEditController::NudgeSelectedPoint(float dx, float dy, float dz)
{
    const std::shared_ptr<rm::MeshBuilder> marker = m_model.selectedMarker;
    const CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> finalMesh = view ? view->FinalMesh() : nullptr;
    const std::optional<std::uint32_t> marked = marker ? MarkedPointOf(*marker) : std::nullopt;
    if (!marked || !finalMesh)
        return std::nullopt;
    const std::uint32_t index = *marked;
    rm::Vector v;
    // A vertex that cannot be read leaves everything unmoved and returns nothing.
    if (rm::Failed(finalMesh->GetVertex(static_cast<int>(index), v)))
        return std::nullopt;
    const Vector before{ v.x, v.y, v.z };
    const Vector after{ v.x + dx, v.y + dy, v.z + dz };
    MovePoints(std::span(&index, 1), std::span(&after, 1));
    // Nudges of one point, one after another, are one step.
    RecordMove({ index }, { before }, kNudgeKeys | index, "Nudge Point");
    return index;
}

void CEditController::SelectPoint(std::int32_t index)
{
    // A negative index clears the selected point but keeps the previous marker; a point without a
    // marker mesh keeps it too.
    m_model.selectedPoint = index;
    if (index >= 0)
        if (auto marker = MarkerMeshOf(static_cast<std::uint32_t>(index)))
            m_model.selectedMarker = std::move(marker);
}

void CEditController::SelectGroup(std::uint32_t index)
{
    // No range check here: a value at or above the group count means no group.
    m_model.selectedGroup = index;
}

void CEditController::SetViewSpacing(float spacing)
{
    if (CSceneView* view = View())
        view->SetViewSpacing(spacing);
}

void CEditController::ClearGridFrame()
{
    CSceneView* view = View();
    if (!view || !view->GridFrame())
        return;
    // The visuals are copied out before deleting, so the deletions cannot disturb the loop over
    // them.
    const auto visuals = view->GridFrame()->GetVisuals();
    for (const auto& visual : visuals)
        (void)view->GridFrame()->DeleteVisual(visual); // one of the frame's visuals
    // The selection box went with them: no stamp works from it any more.
    view->SetSelectionMesh(nullptr);
}

void CEditController::AddObserver(Observer observer)
{
    m_observers.push_back(std::move(observer));
}

void CEditController::Notify(const ModelChange& change) const
{
    // Every observer hears every change, in the order it was added.
    for (const Observer& observer : m_observers)
        observer(change);
}
