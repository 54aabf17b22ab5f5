// The points page's edits: deleting a point (every later point moves down one, everywhere it is
// named) and moving a point to typed coordinates.
#include "edit/EditController.h"

#include "model/ClipTexture.h"
#include "platform/rm/MarkerSet.h"
#include "view/SceneView.h"

#include <string>
#include <vector>

namespace {

// A marker is a visual whose whole name is a decimal number; -1 for every other visual.
std::int64_t MarkerIndex(const std::string& name)
{
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(name);
}

// The index a point below or above the deleted point `gone` gets; `gone` itself has none.
std::uint32_t Lowered(std::uint32_t point, std::uint32_t gone) { return point > gone ? point - 1 : point; }

// Removes the marker of `gone` and renames the ones above it in `frame`.
void RenumberMarkers(const std::shared_ptr<rm::Frame>& frame, std::uint32_t gone)
{
    if (!frame)
        return;
    const std::vector<std::shared_ptr<rm::Visual>> visuals = frame->GetVisuals(); // copy: we delete
    for (const auto& visual : visuals) {
        const std::int64_t t = MarkerIndex(visual->GetName());
        if (t < 0)
            continue;
        if (t == gone)
            (void)frame->DeleteVisual(visual); // it is one of the frame's visuals
        else if (t > gone)
            visual->SetName(std::to_string(t - 1));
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

// The final mesh without vertex `gone`: the other vertices with their normals and texture
// coordinates in order, the faces that do not use it (corners renumbered, looks kept), and the
// old mesh's name, quality and looks. `keptFaces` receives the old index of every face kept.
std::shared_ptr<rm::MeshBuilder> MeshWithout(const rm::MeshBuilder& old, std::uint32_t gone,
                                             std::vector<std::uint32_t>& keptFaces)
{
    auto mesh = rm::MeshBuilder::Create();
    if (!mesh)
        return nullptr;
    mesh->SetName(old.GetName());
    (void)mesh->SetQuality(old.GetQuality()); // a quality the old mesh had
    (void)mesh->SetColor(old.GetColor());
    (void)mesh->SetMaterial(old.GetMaterial());
    (void)mesh->SetTexture(old.GetTexture());

    const auto& vertices = old.Vertices();
    const auto& normals = old.Normals();
    const auto& uv = old.TexCoords();
    // Placed points carry one normal each (normal i with vertex i); then the normals are
    // renumbered with the vertices. Normals of any other kind are kept as they are.
    const bool normalPerVertex = normals.size() == vertices.size();
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        if (i == gone)
            continue;
        const int v = mesh->AddVertex(vertices[i].x, vertices[i].y, vertices[i].z);
        (void)mesh->SetTextureCoordinates(v, uv[i].u, uv[i].v); // v was just added
    }
    for (std::uint32_t i = 0; i < normals.size(); ++i) {
        if (!normalPerVertex || i != gone)
            mesh->AddNormal(normals[i].x, normals[i].y, normals[i].z);
    }
    const auto& faces = old.Faces();
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const rm::Face& face = *faces[f];
        bool usesGone = false;
        for (const rm::FaceCorner& corner : face.Corners())
            usesGone = usesGone || corner.vertex == gone;
        if (usesGone)
            continue;
        auto copy = rm::Face::Create();
        for (const rm::FaceCorner& corner : face.Corners()) {
            std::uint32_t normal = corner.normal;
            if (normalPerVertex && normal == gone)
                normal = Lowered(corner.vertex, gone); // its own vertex's normal
            else if (normalPerVertex)
                normal = Lowered(normal, gone);
            (void)copy->AddVertexAndNormalIndexed(Lowered(corner.vertex, gone), normal); // checked on AddFace
        }
        (void)copy->SetColor(face.GetColor());
        (void)copy->SetMaterial(face.GetMaterial());
        (void)copy->SetTexture(face.GetTexture());
        if (rm::Failed(mesh->AddFace(copy)))
            return nullptr;
        keptFaces.push_back(f);
    }
    return mesh;
}

// Puts `replacement` in place of `old` in whichever of the frames holds it.
void ReplaceVisual(const std::vector<std::shared_ptr<rm::Frame>>& frames, const std::shared_ptr<rm::Visual>& old,
                   const std::shared_ptr<rm::Visual>& replacement)
{
    for (const auto& frame : frames) {
        if (frame && rm::Succeeded(frame->DeleteVisual(old))) {
            (void)frame->AddVisual(replacement); // a new visual the frame does not hold
            return;
        }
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
            if (MarkerIndex(visual->GetName()) == index)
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

CEditController::EditResult CEditController::DeletePoint(std::uint32_t s)
{
    CSceneView* view = View();
    if (!view || !view->FinalMesh())
        return EditResult::NoScene;
    CQTZXYZARRAY& store = m_model.pointStore;
    if (store.count <= 0 || s >= static_cast<std::uint32_t>(store.count) || s >= m_model.pointCount())
        return EditResult::NotListed;
    // The whole model before: every later point is renumbered, the faces rebuilt.
    std::shared_ptr<Snapshot> before = m_replaying ? nullptr : TakeSnapshot();

    // The new final mesh first: a refusal leaves the model as it was.
    const std::shared_ptr<rm::MeshBuilder> old = view->FinalMesh();
    std::vector<std::uint32_t> keptFaces;
    const std::shared_ptr<rm::MeshBuilder> mesh = MeshWithout(*old, s, keptFaces);
    if (!mesh)
        return EditResult::Failed;
    CQTZULONGARRAY materials;
    if (!materials.growByEmptyEnd(static_cast<std::uint32_t>(keptFaces.size())))
        return EditResult::Failed;
    for (std::uint32_t k = 0; k < keptFaces.size(); ++k)
        materials[k] = keptFaces[k] < m_model.faceMaterials.count() ? m_model.faceMaterials[keptFaces[k]] : 0;

    ReplaceVisual({ view->SceneRoot(), view->MarkerFrame() }, old, mesh);
    view->SetFinalMesh(mesh);
    m_model.faceMaterials = std::move(materials);
    RenumberMarkers(view->SceneRoot(), s);
    RenumberMarkers(view->MarkerFrame(), s);
    if (const auto rows = MarkerRows(*view); rows && s < rows->RowCount())
        (void)rows->EraseRow(s); // s is a row

    (void)store.x.removeAt(s); // s is below the store's count
    (void)store.y.removeAt(s);
    (void)store.z.removeAt(s);
    --store.count;
    // The placed points, indexed by point, close the gap too (placed, uncommitted points).
    m_model.placed.erase(m_model.placed.begin() + s);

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
        store.release();
        groups.clear();
        m_model.groupCount = 0;
        m_model.selectedGroup = ModelStore::kNoGroup;
    }
    m_model.selectedPoint = -1;
    m_model.selectedMarker.reset();
    Notify({ ModelChange::Kind::PointDeleted, s, 0, 0, {} });
    RecordSnapshotStep(std::move(before), "Delete Point");
    return EditResult::Done;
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
