// The points page's edits: deleting a point (every later point moves down one, everywhere it is
// named) and moving a point to typed coordinates.
#include "edit/EditController.h"

#include "model/ClipTexture.h"
#include "platform/rm/MarkerSet.h"
#include "view/SceneView.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The index a point below or above the deleted point `gone` gets; `gone` itself has none.
std::uint32_t Lowered(std::uint32_t point, std::uint32_t gone) { return point > gone ? point - 1 : point; }

// The per-face material list after the faces `removed` (ascending) went from a mesh that now
// has `faces` faces: the other entries close up; a face the list had no entry for gets 0.
void RemoveFaceEntries(CQTZULONGARRAY& list, std::span<const std::uint32_t> removed, std::uint32_t faces)
{
    std::uint32_t out = 0;
    auto next = removed.begin();
    for (std::uint32_t f = 0; f < list.count(); ++f) {
        if (next != removed.end() && *next == f) {
            ++next;
            continue;
        }
        list[out++] = list[f];
    }
    list.truncate(out);
    if (out < faces)
        (void)list.growByEmptyEnd(faces - out); // new entries are 0
    else
        list.truncate(faces);
}

// Removes the marker of `gone` and renames the ones above it in `frame`.
void RenumberMarkers(const std::shared_ptr<rm::Frame>& frame, std::uint32_t gone)
{
    if (!frame)
        return;
    const std::vector<std::shared_ptr<rm::Visual>> visuals = frame->GetVisuals(); // copy: we delete
    for (const auto& visual : visuals) {
        const std::optional<std::uint32_t> t = MarkedPointOf(*visual);
        if (!t)
            continue;
        if (*t == gone)
            (void)frame->DeleteVisual(visual); // it is one of the frame's visuals
        else if (*t > gone)
            MarkAsPoint(*visual, *t - 1);
    }
}

// Removes every member equal to `gone` from a point list and the entry at the same position of
// its mouse list; lowers the members above it. The reserved last entry stays.
void RenumberGroup(CQTZULONGARRAY& points, CQTZMOUSEARRAY& mouse, std::uint32_t gone)
{
    for (std::uint32_t k = 0; k + 1 < points.count();) {
        if (points[k] == gone) {
            (void)points.removeAt(k); // k is below the count
            (void)mouse.removeAt(k);
            continue;
        }
        points[k] = Lowered(points[k], gone);
        ++k;
    }
}

} // namespace

std::shared_ptr<rm::MeshBuilder> CEditController::MarkerOf(std::uint32_t index) const
{
    const CSceneView* view = View();
    if (!view)
        return nullptr;
    for (const auto& frame : { view->SceneRoot(), view->MarkerFrame() }) {
        if (!frame)
            continue;
        for (const auto& visual : frame->GetVisuals()) {
            if (MarkedPointOf(*visual) == index)
                if (auto marker = std::dynamic_pointer_cast<rm::MeshBuilder>(visual))
                    return marker;
        }
    }
    return nullptr;
}

std::shared_ptr<rm::MeshBuilder> CEditController::MarkerMeshOf(std::uint32_t index)
{
    if (auto marker = MarkerOf(index))
        return marker;
    CSceneView* view = View();
    return view ? LiftMarkerRow(*view, index) : nullptr;
}

// Everything else a Delete changes is renumbering, which the undo does again the other way.
struct CEditController::DeletedPoint {
    std::uint32_t index = 0;
    Vector position{};
    rm::Vector vertex{};
    rm::TexCoord uv{};
    std::optional<rm::Vector> normal; // its own normal, when the mesh has one per vertex
    // The faces that used it, at their indices before, with their per-face material entries.
    struct GoneFace {
        std::uint32_t index = 0;
        std::vector<rm::FaceCorner> corners;
        rm::Color colour = 0;
        std::shared_ptr<rm::Material> material;
        std::shared_ptr<rm::Texture> texture;
        std::uint32_t entry = 0;
    };
    std::vector<GoneFace> faces;
    // Kept faces (by their index after) whose corners named its normal, with their corners before.
    std::vector<std::pair<std::uint32_t, std::vector<rm::FaceCorner>>> renamedNormals;
    std::vector<std::pair<std::uint32_t, Point2>> pending; // its places in the pending group
    struct Member {
        std::uint32_t group = 0;
        std::uint32_t at = 0;
        Point2 mouse{};
    };
    std::vector<Member> members; // its places in the groups, ascending per group
    // Its marker: a mesh in a frame, and/or a row of the marker frame's rows.
    std::shared_ptr<rm::Visual> marker;
    std::shared_ptr<rm::Frame> markerFrame;
    bool hadRow = false;
    rm::Vector rowPlace{};
    rm::Color rowColour = 0;
    bool rowShown = false;

    std::size_t Bytes() const
    {
        std::size_t bytes = sizeof(*this) + members.capacity() * sizeof(Member) + pending.capacity() * sizeof(pending[0]);
        for (const GoneFace& f : faces)
            bytes += sizeof(GoneFace) + f.corners.capacity() * sizeof(rm::FaceCorner);
        for (const auto& [face, corners] : renamedNormals)
            bytes += sizeof(face) + corners.capacity() * sizeof(rm::FaceCorner);
        return bytes;
    }
};

namespace {

// Point `point` as it was before point `back` was put back in its place.
std::uint32_t Raised(std::uint32_t point, std::uint32_t back) { return point >= back ? point + 1 : point; }

// Gives the marker meshes of points from `back` on the next number up in `frame`.
void RaiseMarkers(const std::shared_ptr<rm::Frame>& frame, std::uint32_t back)
{
    if (!frame)
        return;
    for (const auto& visual : frame->GetVisuals()) {
        if (const std::optional<std::uint32_t> t = MarkedPointOf(*visual); t && *t >= back)
            MarkAsPoint(*visual, *t + 1);
    }
}

} // namespace

CEditController::EditResult CEditController::DeletePoint(std::uint32_t s)
{
    CSceneView* view = View();
    if (!view || !view->FinalMesh())
        return EditResult::NoScene;
    CQTZXYZARRAY& store = m_model.pointStore;
    if (store.count <= 0 || s >= static_cast<std::uint32_t>(store.count) || s >= m_model.pointCount())
        return EditResult::NotListed;
    // The last listed point takes the groups with it: that step keeps the whole model before.
    // Any other Delete keeps what it takes away; the rest is renumbering.
    const bool lastListed = store.count == 1;
    std::shared_ptr<Snapshot> before = !m_replaying && lastListed ? TakeSnapshot() : nullptr;
    auto gone = !m_replaying && !lastListed ? std::make_shared<DeletedPoint>() : nullptr;

    // The final mesh is edited in place: what goes is noted first, and a mesh that cannot take
    // the edit (the checks above leave none) changes nothing.
    std::shared_ptr<rm::MeshBuilder> mesh = view->FinalMesh();
    if (before) {
        // The snapshot keeps the mesh it names as it is: the scene gets a copy to edit.
        const std::shared_ptr<rm::MeshBuilder> copy = mesh->Copy();
        for (const auto& frame : { view->SceneRoot(), view->MarkerFrame() }) {
            if (frame && rm::Succeeded(frame->DeleteVisual(mesh))) {
                (void)frame->AddVisual(copy); // a new visual the frame does not hold
                break;
            }
        }
        view->SetFinalMesh(copy);
        mesh = copy;
    }
    // Placed points carry one normal each (normal i with vertex i): it goes with its vertex.
    const bool normalPerVertex = mesh->Normals().size() == mesh->Vertices().size();
    if (gone)
        NoteWhatGoes(*view, *mesh, s, *gone);
    std::vector<std::uint32_t> removedFaces;
    if (rm::Failed(mesh->EraseVertex(s, normalPerVertex, &removedFaces)))
        return EditResult::Failed;
    RemoveFaceEntries(m_model.faceMaterials, removedFaces, static_cast<std::uint32_t>(mesh->GetFaceCount()));
    RenumberMarkers(view->SceneRoot(), s);
    RenumberMarkers(view->MarkerFrame(), s);
    if (const auto rows = MarkerRows(*view); rows && s < rows->RowCount())
        (void)rows->EraseRow(s); // s is a row

    m_model.erasePoint(s); // the later points, placed or committed, close the gap

    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < m_model.pendingCount(); ++k) {
        if (m_model.pendingPoints[k] == s)
            continue;
        m_model.pendingPoints[kept] = Lowered(m_model.pendingPoints[k], s);
        m_model.pendingMouse[kept] = m_model.pendingMouse[k];
        ++kept;
    }
    m_model.truncatePending(kept);

    CQTZGROUPSTORE& groups = m_model.groupStore;
    for (std::uint32_t g = 0; g < groups.nPointLists() && g < groups.nMouseLists(); ++g)
        RenumberGroup(groups.pointList(g), groups.mouseList(g), s);
    if (store.count == 0) {
        // The last listed point went: the groups go with it (placed points stay placed).
        groups.clear();
        m_model.groupCount = 0;
        m_model.selectedGroup = ModelStore::kNoGroup;
    }
    m_model.selectedPoint = -1;
    m_model.selectedMarker.reset();
    Notify({ ModelChange::Kind::PointDeleted, s, 0, 0, {} });
    if (before) {
        RecordSnapshotStep(std::move(before), "Delete Point");
    } else if (gone) {
        HistoryStep step;
        step.name = "Delete Point";
        step.bytes = gone->Bytes();
        step.undo = [this, gone] { PutBack(*gone); };
        step.redo = [this, s] { (void)DeletePoint(s); }; // the same Delete, on the model it found
        Record(std::move(step));
    }
    return EditResult::Done;
}

void CEditController::NoteWhatGoes(const CSceneView& view, const rm::MeshBuilder& mesh, std::uint32_t s,
                                   DeletedPoint& gone) const
{
    gone.index = s;
    gone.position = m_model.point(s);
    gone.vertex = mesh.Vertices()[s];
    if (s < mesh.TexCoords().size())
        gone.uv = mesh.TexCoords()[s];
    if (mesh.Normals().size() == mesh.Vertices().size())
        gone.normal = mesh.Normals()[s];
    // The faces that name it go; of the others, those whose corners named its normal change.
    const auto faceCount = static_cast<std::uint32_t>(mesh.GetFaceCount());
    std::uint32_t kept = 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const rm::FaceRecord face = mesh.FaceAt(f);
        const std::span<const rm::FaceCorner> corners = face.Corners();
        bool namesVertex = false;
        bool namesNormal = false;
        for (const rm::FaceCorner& c : corners) {
            namesVertex |= c.vertex == s;
            namesNormal |= c.normal == s;
        }
        if (namesVertex) {
            const std::uint32_t entry = f < m_model.faceMaterials.count() ? m_model.faceMaterials[f] : 0;
            gone.faces.push_back({ f, { corners.begin(), corners.end() }, face.color, *face.material, *face.texture, entry });
            continue;
        }
        if (gone.normal && namesNormal)
            gone.renamedNormals.emplace_back(kept, std::vector<rm::FaceCorner>(corners.begin(), corners.end()));
        ++kept;
    }
    for (std::uint32_t k = 0; k < m_model.pendingCount(); ++k)
        if (m_model.pendingPoints[k] == s)
            gone.pending.emplace_back(k, m_model.pendingMouse[k]);
    const CQTZGROUPSTORE& groups = m_model.groupStore;
    for (std::uint32_t g = 0; g < groups.nPointLists() && g < groups.nMouseLists(); ++g) {
        const CQTZULONGARRAY& points = groups.pointList(g);
        // Positions in the list as it is, ascending: put back in that order, each lands where it was.
        for (std::uint32_t k = 0; k + 1 < points.count(); ++k)
            if (points[k] == s && k < groups.mouseList(g).count())
                gone.members.push_back({ g, k, groups.mouseList(g)[k] });
    }
    for (const auto& frame : { view.SceneRoot(), view.MarkerFrame() }) {
        if (!frame)
            continue;
        for (const auto& visual : frame->GetVisuals()) {
            if (MarkedPointOf(*visual) == s) {
                gone.marker = visual;
                gone.markerFrame = frame;
            }
        }
    }
    if (const auto rows = MarkerRows(view); rows && s < rows->RowCount()) {
        gone.hadRow = true;
        gone.rowPlace = rows->Places()[s];
        gone.rowColour = rows->RowColors()[s];
        gone.rowShown = rows->Shown(s);
    }
}

void CEditController::PutBack(const DeletedPoint& gone)
{
    CSceneView* view = View();
    const std::uint32_t s = gone.index;
    if (!view || !view->FinalMesh() || s > m_model.pointCount() || s > std::uint32_t(m_model.pointStore.count))
        return; // the history is last in, first out: the model is the one the Delete left
    // The vertex back at its number, the kept faces' corners as they were, then the faces that
    // went, each at its number (ascending, so each lands where it was).
    // The point first (a committed one: s is at most the committed count); without memory for
    // it nothing changes.
    if (!m_model.insertPoint(s, gone.position, true))
        return;
    const std::shared_ptr<rm::MeshBuilder> mesh = view->FinalMesh();
    if (rm::Failed(mesh->InsertVertex(s, gone.vertex, gone.uv, gone.normal ? &*gone.normal : nullptr))) {
        m_model.erasePoint(s);
        return;
    }
    for (const auto& [face, corners] : gone.renamedNormals)
        (void)mesh->SetFaceCorners(face, corners); // the face the Delete renumbered
    for (const DeletedPoint::GoneFace& face : gone.faces)
        (void)mesh->InsertFace(std::min(face.index, std::uint32_t(mesh->GetFaceCount())), face.corners, face.colour,
                               face.material, face.texture); // corners of the mesh as it was
    for (const DeletedPoint::GoneFace& face : gone.faces)
        (void)m_model.faceMaterials.insertAt(std::min(face.index, m_model.faceMaterials.count()), face.entry);

    RaiseMarkers(view->SceneRoot(), s);
    RaiseMarkers(view->MarkerFrame(), s);
    if (gone.marker && gone.markerFrame)
        (void)gone.markerFrame->AddVisual(gone.marker); // taken out by the Delete
    if (const auto rows = MarkerRows(*view); rows && gone.hadRow)
        (void)rows->InsertRow(std::min(s, rows->RowCount()), gone.rowPlace, gone.rowColour, gone.rowShown);


    for (std::uint32_t& p : m_model.pendingPoints)
        p = Raised(p, s);
    for (const auto& [k, mouse] : gone.pending) {
        const std::size_t at = std::min<std::size_t>(k, m_model.pendingPoints.size());
        m_model.pendingPoints.insert(m_model.pendingPoints.begin() + at, s);
        m_model.pendingMouse.insert(m_model.pendingMouse.begin() + at, mouse);
    }
    CQTZGROUPSTORE& groups = m_model.groupStore;
    for (std::uint32_t g = 0; g < groups.nPointLists(); ++g) {
        CQTZULONGARRAY& points = groups.pointList(g);
        for (std::uint32_t k = 0; k + 1 < points.count(); ++k)
            points[k] = Raised(points[k], s);
    }
    for (const DeletedPoint::Member& m : gone.members) {
        if (m.group >= groups.nPointLists() || m.group >= groups.nMouseLists())
            continue;
        (void)groups.pointList(m.group).insertAt(std::min(m.at, groups.pointList(m.group).count()), s);
        (void)groups.mouseList(m.group).insertAt(std::min(m.at, groups.mouseList(m.group).count()), m.mouse);
    }
    Notify({ ModelChange::Kind::ModelReplaced });
}

CEditController::EditResult CEditController::SetPointCoordinates(std::uint32_t index, Vector p)
{
    CSceneView* view = View();
    if (!view || !view->FinalMesh())
        return EditResult::NoScene;
    if (m_model.pointStore.count <= 0 || index >= static_cast<std::uint32_t>(m_model.pointStore.count))
        return EditResult::NotListed;
    rm::Vector v;
    if (rm::Failed(view->FinalMesh()->GetVertex(static_cast<int>(index), v)))
        return EditResult::Failed;
    MovePoints(std::span(&index, 1), std::span(&p, 1));
    RecordMove({ index }, { Vector{ v.x, v.y, v.z } }, 0, "Set Point");
    return EditResult::Done;
}
