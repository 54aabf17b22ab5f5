#include "edit/EditController.h"

#include "model/ClipTexture.h"
#include "view/SceneView.h"

namespace {

constexpr int kMarkerVertices = 4;
// Mirroring maps a view coordinate c to 346 - c: across the middle of the view.
constexpr int kMirrorAxis = 346;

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
    Put(record.m_CamPosX, record.m_CamPosY, record.m_CamPosZ, view.m_cameraPosition);
    Put(record.m_CamRotX, record.m_CamRotY, record.m_CamRotZ, view.m_cameraRotationAxis);
    Put(record.m_CamOrUpX, record.m_CamOrUpY, record.m_CamOrUpZ, view.m_cameraUp);
    Put(record.m_CamOrDirX, record.m_CamOrDirY, record.m_CamOrDirZ, view.m_cameraDirection);
    record.m_CamTheta = view.m_cameraRotationAngle;
    return record;
}

} // namespace

CEditController::CEditController(ModelStore& model, IEditStatusSink* status)
    : m_model(model)
    , m_status(status)
{
}

PlacementTarget CEditController::Target()
{
    return PlacementTarget{ *View(), m_model, *m_pointColour, m_status };
}

std::optional<Vector> CEditController::GridPointShown(int x, int y)
{
    const std::optional<Vector> p = GridPlanePoint(*View(), x, y);
    if (p && m_status)
        m_status->ShowMousePosition(*p);
    return p;
}

void CEditController::SetEditMode(std::int32_t mode)
{
    m_model.editMode = mode;
    if (mode == kEditSelect)
        m_model.pendingCount = 0;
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
        if (const auto p = GridPointShown(x, y))
            (void)PlacePoint(target, buttonDown, *p, { x, y }); // a refused point changes nothing
    } else if (m_model.editMode == kEditSelect || m_model.editMode == kEditCopyDrag) {
        const PickResult picked = PickPoint(target, x, y);
        if (picked.selected)
            result.picked = picked.point;
    }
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
    const auto p = GridPointShown(x, y);
    if (m_model.editMode == kEditDraw && p && m_pointColour) {
        PlacementTarget target = Target();
        (void)PlacePoint(target, buttonDown, *p, working); // a refused point changes nothing
        result.toldFull = target.toldFull;
    } else if (m_model.editMode == kEditCopyDrag && buttonDown) {
        if (const auto g = GridPlanePoint(*view, working.x, working.y))
            DragSelectionMesh(*view, lastDrag, *g);
    }
    return result;
}

bool CEditController::SetSelGroup()
{
    if (m_model.pointCount == 0 || m_model.pendingCount == 0)
        return false;
    return MakeGroup(m_model.pendingCount);
}

bool CEditController::SetGroup(bool lastToFirst)
{
    if (m_model.editMode != kEditDraw || m_model.pointCount == 0 || m_model.pendingCount == 0)
        return false;
    CommitPlacedPoints();
    return MakeGroup(m_model.pendingCount + (lastToFirst ? 1 : 0));
}

void CEditController::CommitPlacedPoints()
{
    if (!m_pointColour)
        return;
    CQTZXYZARRAY& store = m_model.pointStore;
    const std::uint32_t committed = static_cast<std::uint32_t>(store.count);
    // Grow only by what the new points lack: growing by the whole point count at every commit
    // would make the arrays grow with the square of the number of commits.
    if (store.capacity() < m_model.pointCount && !store.growByEmptyEnd(m_model.pointCount - store.capacity()))
        return;
    const std::uint32_t firstRow = committed;
    for (std::uint32_t i = committed; i < m_model.pointCount; ++i) {
        const Vector p = m_pointColour->placement(i);
        const std::uint32_t row = static_cast<std::uint32_t>(store.count);
        if (!store.setAt(row, p.x, p.y, p.z))
            break;
        ++store.count;
    }
    const std::uint32_t added = static_cast<std::uint32_t>(store.count) - firstRow;
    if (added > 0)
        Notify({ ModelChange::Kind::PointsAdded, firstRow, added, committed, {} });
}

bool CEditController::MakeGroup(std::uint32_t shownCount)
{
    const std::uint32_t g = m_model.groupCount;
    const std::uint32_t k = m_model.pendingCount;

    const CSceneView* view = View();
    const CamGridStats camera = view ? CameraRecord(*view) : CamGridStats{};
    const std::span<const std::uint32_t> members(m_model.pendingPoints.data(), k);
    // Record g is group g: drop records beyond the group count before appending.
    if (m_model.groupStore.nPointLists() > g)
        m_model.groupStore.truncate(g);
    if (!m_model.groupStore.appendGroup(members, std::span<const Point2>(m_model.pendingMouse.data(), k), camera))
        return false;
    Notify({ ModelChange::Kind::GroupAdded, g, shownCount, 0, members });
    m_model.pendingCount = 0;
    m_model.groupCount = g + 1;
    return true;
}

void CEditController::Mirror(bool topToBottom)
{
    m_model.symmetryAxis = topToBottom ? 1 : 0;
    if (m_model.editMode != kEditDraw || m_model.pointCount == 0 || m_model.pendingCount == 0)
        return;
    CSceneView* view = View();
    if (!view || !m_pointColour)
        return;
    // Only the members there were before the press; the mirrored ones join the same group.
    const std::uint32_t n = m_model.pendingCount;
    PlacementTarget target = Target();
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
        if (p && AddPoint(target, *p, mouse) == PlaceResult::Full)
            break;
    }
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
    if (!marker)
        return std::nullopt;
    for (int v = 0; v < kMarkerVertices && v < marker->GetVertexCount(); ++v) {
        rm::Vector p;
        if (rm::Failed(marker->GetVertex(v, p)))
            continue; // cannot happen below the vertex count; nothing to move then
        (void)marker->SetVertex(v, p.x + dx, p.y + dy, p.z + dz); // v is below the vertex count
    }
    const int index = LeadingIndex(marker->GetName());
    rm::Vector p;
    const CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> finalMesh = view ? view->FinalMesh() : nullptr;
    if (!finalMesh || rm::Failed(finalMesh->GetVertex(index, p)))
        return std::nullopt;
    p = { p.x + dx, p.y + dy, p.z + dz };
    (void)finalMesh->SetVertex(index, p.x, p.y, p.z); // GetVertex found vertex `index`
    const auto moved = static_cast<std::uint32_t>(index);
    Notify({ ModelChange::Kind::PointMoved, moved, 0, 0, {} });
    return moved;
}

void CEditController::AddObserver(Observer observer)
{
    m_observers.push_back(std::move(observer));
}

void CEditController::Notify(const ModelChange& change)
{
    ++m_revision;
    for (const Observer& observer : m_observers)
        observer(change);
}
