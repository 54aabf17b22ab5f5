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

// Everything else a Delete changes is renumbering, which the undo does again the other way.
struct CEditController::DeletedPoint {
    std::uint32_t index = 0;
    Vector placed{};
    Vector stored{};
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

// The final mesh with point `gone` back: its vertex, normal and texture coordinates at their
// index, the faces that used it at theirs, the others with their corners as they were.
std::shared_ptr<rm::MeshBuilder> MeshWith(const rm::MeshBuilder& now, const CEditController::DeletedPoint& gone)
{
    auto mesh = rm::MeshBuilder::Create();
    if (!mesh)
        return nullptr;
    mesh->SetName(now.GetName());
    (void)mesh->SetQuality(now.GetQuality()); // a quality the mesh had
    (void)mesh->SetColor(now.GetColor());
    (void)mesh->SetMaterial(now.GetMaterial());
    (void)mesh->SetTexture(now.GetTexture());
    const std::uint32_t s = gone.index;
    const auto& vertices = now.Vertices();
    const auto& uv = now.TexCoords();
    for (std::uint32_t i = 0; i <= vertices.size(); ++i) {
        const bool back = i == s;
        const std::uint32_t from = i > s ? i - 1 : i;
        const rm::Vector& p = back ? gone.vertex : vertices[from];
        const int v = mesh->AddVertex(p.x, p.y, p.z);
        const rm::TexCoord t = back ? gone.uv : uv[from];
        (void)mesh->SetTextureCoordinates(v, t.u, t.v); // v was just added
    }
    const auto& normals = now.Normals();
    for (std::uint32_t i = 0; i < normals.size() + (gone.normal ? 1 : 0); ++i) {
        const bool back = gone.normal && i == s;
        const rm::Vector& n = back ? *gone.normal : normals[gone.normal && i > s ? i - 1 : i];
        mesh->AddNormal(n.x, n.y, n.z);
    }
    const auto add = [&](std::span<const rm::FaceCorner> corners, rm::Color colour,
                         const std::shared_ptr<rm::Material>& material, const std::shared_ptr<rm::Texture>& texture,
                         bool raise) {
        auto face = rm::Face::Create();
        for (const rm::FaceCorner& c : corners) {
            const std::uint32_t normal = raise && gone.normal ? Raised(c.normal, s) : c.normal;
            (void)face->AddVertexAndNormalIndexed(raise ? Raised(c.vertex, s) : c.vertex, normal); // checked on AddFace
        }
        (void)face->SetColor(colour);
        (void)face->SetMaterial(material);
        (void)face->SetTexture(texture);
        return rm::Succeeded(mesh->AddFace(face));
    };
    const std::size_t kept = static_cast<std::size_t>(now.GetFaceCount());
    auto goneFace = gone.faces.begin();
    auto renamed = gone.renamedNormals.begin();
    for (std::size_t f = 0, k = 0; k < kept || goneFace != gone.faces.end(); ++f) {
        if (goneFace != gone.faces.end() && (goneFace->index == f || k >= kept)) {
            if (!add(goneFace->corners, goneFace->colour, goneFace->material, goneFace->texture, false))
                return nullptr;
            ++goneFace;
            continue;
        }
        const rm::FaceRecord face = now.FaceAt(k);
        bool ok;
        if (renamed != gone.renamedNormals.end() && renamed->first == k) {
            ok = add(renamed->second, face.color, *face.material, *face.texture, false);
            ++renamed;
        } else {
            ok = add({face.corners, face.count}, face.color, *face.material, *face.texture, true);
        }
        if (!ok)
            return nullptr;
        ++k;
    }
    return mesh;
}

// Gives the marker meshes of points from `back` on the next number up in `frame`.
void RaiseMarkers(const std::shared_ptr<rm::Frame>& frame, std::uint32_t back)
{
    if (!frame)
        return;
    for (const auto& visual : frame->GetVisuals()) {
        const std::int64_t t = MarkerIndex(visual->GetName());
        if (t >= back)
            visual->SetName(std::to_string(t + 1));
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
    if (gone)
        NoteWhatGoes(*view, *old, s, keptFaces, *gone);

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
                                   std::span<const std::uint32_t> keptFaces, DeletedPoint& gone) const
{
    gone.index = s;
    gone.placed = m_model.placed[s];
    gone.stored = { m_model.pointStore.x[s], m_model.pointStore.y[s], m_model.pointStore.z[s] };
    gone.vertex = mesh.Vertices()[s];
    if (s < mesh.TexCoords().size())
        gone.uv = mesh.TexCoords()[s];
    if (mesh.Normals().size() == mesh.Vertices().size())
        gone.normal = mesh.Normals()[s];
    // The faces not kept went; of the kept ones, those whose corners named its normal changed.
    std::size_t next = 0;
    const auto faceCount = static_cast<std::uint32_t>(mesh.GetFaceCount());
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const rm::FaceRecord face = mesh.FaceAt(f);
        std::vector<rm::FaceCorner> corners(face.corners, face.corners + face.count);
        if (next < keptFaces.size() && keptFaces[next] == f) {
            const bool namesNormal = gone.normal && std::any_of(corners.begin(), corners.end(),
                                                                [s](const rm::FaceCorner& c) { return c.normal == s; });
            if (namesNormal)
                gone.renamedNormals.emplace_back(static_cast<std::uint32_t>(next), std::move(corners));
            ++next;
            continue;
        }
        const std::uint32_t entry = f < m_model.faceMaterials.count() ? m_model.faceMaterials[f] : 0;
        gone.faces.push_back({ f, std::move(corners), face.color, *face.material, *face.texture, entry });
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
            if (MarkerIndex(visual->GetName()) == s) {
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
    const std::shared_ptr<rm::MeshBuilder> now = view->FinalMesh();
    const std::shared_ptr<rm::MeshBuilder> mesh = MeshWith(*now, gone);
    if (!mesh)
        return;
    ReplaceVisual({ view->SceneRoot(), view->MarkerFrame() }, now, mesh);
    view->SetFinalMesh(mesh);
    for (const DeletedPoint::GoneFace& face : gone.faces)
        (void)m_model.faceMaterials.insertAt(std::min(face.index, m_model.faceMaterials.count()), face.entry);

    RaiseMarkers(view->SceneRoot(), s);
    RaiseMarkers(view->MarkerFrame(), s);
    if (gone.marker && gone.markerFrame)
        (void)gone.markerFrame->AddVisual(gone.marker); // taken out by the Delete
    if (const auto rows = MarkerRows(*view); rows && gone.hadRow)
        (void)rows->InsertRow(std::min(s, rows->RowCount()), gone.rowPlace, gone.rowColour, gone.rowShown);

    CQTZXYZARRAY& store = m_model.pointStore;
    (void)store.x.insertAt(s, gone.stored.x); // s is at most the count
    (void)store.y.insertAt(s, gone.stored.y);
    (void)store.z.insertAt(s, gone.stored.z);
    ++store.count;
    m_model.placed.insert(m_model.placed.begin() + s, gone.placed);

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
