// The groups page's and the copy tools' edits: deleting a group, the selection mesh (the
// translucent box around a group that the copy panel carries and stamps), stamping copies and
// turning a brush stroke into points and a group.
#include "edit/EditController.h"

#include "model/ClipTexture.h"
#include "view/SceneView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr rm::Color kGroupPolygonColour = 0x800000FFu; // blue, half transparent
constexpr rm::Color kBoxColour = 0x8000FF00u;          // green, half transparent
constexpr std::array<std::int32_t, 3> kBoxQualityParts{ 128, 8, 128 };
constexpr int kFirstPointVertex = 8; // the box corners come first

// Every side twice, once in each turning sense, so the box shows from inside and outside.
constexpr std::uint32_t kBoxQuads[12][4] = {
    { 4, 0, 2, 6 }, { 4, 6, 2, 0 }, { 4, 5, 1, 0 }, { 4, 0, 1, 5 }, { 4, 6, 7, 5 }, { 4, 5, 7, 6 },
    { 0, 1, 3, 2 }, { 0, 2, 3, 1 }, { 1, 5, 7, 3 }, { 1, 3, 7, 5 }, { 3, 7, 6, 2 }, { 3, 2, 6, 7 },
};

// The position vector's direction; a zero vector keeps a zero normal rather than NaN.
rm::Vector Normalised(rm::Vector v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f))
        return { 0.0f, 0.0f, 0.0f };
    return { v.x / length, v.y / length, v.z / length };
}

rm::Vector ToRm(Vector v) { return { v.x, v.y, v.z }; }

} // namespace

CEditController::EditResult CEditController::DeleteGroup(std::uint32_t index)
{
    if (index >= m_model.groupCount || index >= m_model.groupStore.nPointLists()
        || index >= m_model.groupStore.nMouseLists() || index >= m_model.groupStore.nCameras())
        return EditResult::NotListed;
    // The records go with the step, to be put back in their place by the undo.
    struct Removed {
        CQTZULONGARRAY points;
        CQTZMOUSEARRAY mouse;
        CamGridStats camera;
    };
    auto removed = std::make_shared<Removed>(Removed{ m_model.groupStore.pointList(index),
        m_model.groupStore.mouseList(index), m_model.groupStore.camera(index) });
    if (!m_model.groupStore.removeGroup(index))
        return EditResult::Failed;
    --m_model.groupCount;
    m_model.selectedGroup = ModelStore::kNoGroup;
    Notify({ ModelChange::Kind::GroupDeleted, index, 0, 0, {} });

    HistoryStep step;
    step.name = "Delete Group";
    step.bytes = sizeof(Removed) + removed->points.bytes() + removed->mouse.bytes();
    step.undo = [this, index, removed] {
        if (!m_model.groupStore.insertGroup(index, removed->points, removed->mouse, removed->camera))
            return; // out of memory: told by the store
        ++m_model.groupCount;
        Notify({ ModelChange::Kind::GroupsReplaced, index, 1, 0, {} });
    };
    step.redo = [this, index] { (void)DeleteGroup(index); };
    Record(std::move(step));
    return EditResult::Done;
}

std::vector<Vector> CEditController::GroupPointsInGrid(std::uint32_t index) const
{
    std::vector<Vector> points;
    const CSceneView* view = View();
    if (!view || !view->FinalMesh() || !view->GridFrame() || index >= m_model.groupStore.nPointLists())
        return points;
    const CQTZULONGARRAY& list = m_model.groupStore.pointList(index);
    for (std::uint32_t k = 0; k + 1 < list.count(); ++k) {
        rm::Vector p;
        if (list[k] > static_cast<std::uint32_t>(INT32_MAX)
            || rm::Failed(view->FinalMesh()->GetVertex(static_cast<int>(list[k]), p)))
            continue;
        const rm::Vector g = view->GridFrame()->InverseTransform(p);
        points.push_back({ g.x, g.y, g.z });
    }
    return points;
}

CEditController::EditResult CEditController::BuildSelectionMesh(std::span<const Vector> points)
{
    CSceneView* view = View();
    if (!view || !view->GridFrame())
        return EditResult::NoScene;
    if (points.empty())
        return EditResult::NotListed;
    Vector lo = points.front();
    Vector hi = points.front();
    for (const Vector& p : points) {
        lo = { std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z) };
        hi = { std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z) };
    }
    std::vector<rm::Vector> vertices{
        { lo.x, lo.y, lo.z }, { lo.x, lo.y, hi.z }, { lo.x, hi.y, lo.z }, { lo.x, hi.y, hi.z },
        { hi.x, lo.y, lo.z }, { hi.x, lo.y, hi.z }, { hi.x, hi.y, lo.z }, { hi.x, hi.y, hi.z },
    };
    std::vector<rm::Vector> normals;
    for (const rm::Vector& corner : vertices)
        normals.push_back(Normalised(corner));
    std::vector<std::uint32_t> faceData;
    for (const auto& quad : kBoxQuads) {
        faceData.push_back(4);
        for (const std::uint32_t corner : quad) {
            faceData.push_back(corner);
            faceData.push_back(corner);
        }
    }
    faceData.push_back(0);

    auto mesh = rm::MeshBuilder::Create();
    if (!mesh || rm::Failed(mesh->AddFaces(vertices, normals, faceData)))
        return EditResult::Failed;
    mesh->SetName("selMesh");
    auto material = rm::Material::Create(0.0f);
    (void)mesh->SetMaterial(material); // a new mesh takes any material
    (void)mesh->SetColor(kBoxColour);
    for (const Vector& p : points) {
        mesh->AddVertex(p.x, p.y, p.z);
        const rm::Vector n = Normalised(ToRm(p));
        mesh->AddNormal(n.x, n.y, n.z);
    }
    // A polygon needs three corners; fewer points show in the box alone.
    const std::uint32_t k = static_cast<std::uint32_t>(points.size());
    if (k >= 3) {
        for (const bool reversed : { false, true }) {
            auto face = mesh->CreateFace();
            for (std::uint32_t j = 0; j < k; ++j) {
                const std::uint32_t v = kFirstPointVertex + (reversed ? k - 1 - j : j);
                (void)face->AddVertexAndNormalIndexed(v, v); // vertex and normal v exist
            }
            (void)face->SetMaterial(material);
            (void)face->SetColor(kGroupPolygonColour);
        }
    }
    m_model.renderQualityParts = kBoxQualityParts;
    (void)mesh->SetQuality(static_cast<rm::Quality>(kBoxQualityParts[0] + kBoxQualityParts[1] + kBoxQualityParts[2]));

    RemoveSelectionMesh();
    if (rm::Failed(view->GridFrame()->AddVisual(mesh)))
        return EditResult::Failed;
    view->SetSelectionMesh(mesh);
    (void)view->RenderSceneFrame(); // a frame not drawn now is drawn by the frame loop
    return EditResult::Done;
}

bool CEditController::ScaleSelectionMesh(float sx, float sy, float sz)
{
    CSceneView* view = View();
    return view && view->SelectionMesh() && rm::Succeeded(view->SelectionMesh()->Scale(sx, sy, sz));
}

void CEditController::RemoveSelectionMesh()
{
    CSceneView* view = View();
    if (!view || !view->SelectionMesh())
        return;
    if (view->GridFrame())
        (void)view->GridFrame()->DeleteVisual(view->SelectionMesh()); // absent: nothing to take out
    view->SetSelectionMesh(nullptr);
}

std::uint32_t CEditController::PointRoom() const
{
    const std::uint32_t points = m_model.pointCount() < m_model.pointLimit ? m_model.pointLimit - m_model.pointCount() : 0;
    const std::uint32_t pending = m_model.pendingCount() < m_model.pendingLimit ? m_model.pendingLimit - m_model.pendingCount() : 0;
    return std::min(points, pending);
}

PlaceResult CEditController::PlaceInMarkerFrame(PlacementTarget& target, Vector p, Point2 mouse)
{
    const PlaceResult result = AddPoint(target, p, mouse);
    CSceneView& view = target.view;
    if (result != PlaceResult::Placed || !view.MarkerFrame())
        return result;
    // AddPoint hung the marker last in the scene root; the copy tools keep theirs in the marker
    // frame, which travels with loaded and copied points.
    const auto marker = view.SceneRoot()->GetVisuals().back();
    (void)view.SceneRoot()->DeleteVisual(marker); // it is the root's last visual
    (void)view.MarkerFrame()->AddVisual(marker);
    return result;
}

bool CEditController::CommitAndGroupFrom(std::uint32_t firstPending)
{
    if (firstPending >= m_model.pendingCount())
        return false;
    // Park the members pending before, make the group of the new ones, then put them back.
    const std::vector<std::uint32_t> earlier(m_model.pendingPoints.begin(), m_model.pendingPoints.begin() + firstPending);
    const std::vector<Point2> earlierMouse(m_model.pendingMouse.begin(), m_model.pendingMouse.begin() + firstPending);
    const std::uint32_t k = m_model.pendingCount() - firstPending;
    m_model.pendingPoints.erase(m_model.pendingPoints.begin(), m_model.pendingPoints.begin() + firstPending);
    m_model.pendingMouse.erase(m_model.pendingMouse.begin(), m_model.pendingMouse.begin() + firstPending);
    CommitPlacedPoints();
    const bool made = MakeGroup(k);
    if (!made) {
        m_model.pendingPoints.insert(m_model.pendingPoints.begin(), earlier.begin(), earlier.end());
        m_model.pendingMouse.insert(m_model.pendingMouse.begin(), earlierMouse.begin(), earlierMouse.end());
        return false;
    }
    m_model.pendingPoints = earlier;
    m_model.pendingMouse = earlierMouse;
    return true;
}

std::uint32_t CEditController::StampCopy()
{
    CSceneView* view = View();
    if (!view || !view->SelectionMesh() || !view->GridFrame() || !m_pointColour || !m_model.hasSelectedGroup()
        || m_model.selectedGroup >= m_model.groupStore.nMouseLists())
        return 0;
    const CQTZMOUSEARRAY& mouse = m_model.groupStore.mouseList(m_model.selectedGroup);
    const int boxVertices = view->SelectionMesh()->GetVertexCount();
    const std::uint32_t k = mouse.count() > 0 ? mouse.count() - 1 : 0;
    const std::uint32_t firstPending = m_model.pendingCount();
    const std::uint32_t firstPoint = m_model.pointCount();
    const Vector lastBefore = m_model.lastPlaced;
    PlacementTarget target = Target();
    std::uint32_t stamped = 0;
    for (std::uint32_t j = 0; j < k && kFirstPointVertex + int(j) < boxVertices; ++j) {
        rm::Vector local;
        (void)view->SelectionMesh()->GetVertex(kFirstPointVertex + int(j), local); // below the count
        const rm::Vector p = view->GridFrame()->Transform(local);
        if (PlaceInMarkerFrame(target, { p.x, p.y, p.z }, mouse[j]) != PlaceResult::Placed)
            break;
        ++stamped;
    }
    (void)view->RenderSceneFrame(); // a frame not drawn now is drawn by the frame loop
    if (stamped > 0) {
        HistoryStep placement = PlacementStep(firstPoint, lastBefore, "Stamp Copy");
        const GroupMark mark = MarkGroup();
        // A full group store keeps the points pending.
        if (CommitAndGroupFrom(firstPending))
            Record(Joined(std::move(placement), GroupStep(mark, m_model.groupCount - 1, "Stamp Copy"), "Stamp Copy"));
        else
            Record(std::move(placement));
    }
    return stamped;
}

std::uint32_t CEditController::AddBrush(std::span<const Vector> samples, std::span<const Point2> mouse)
{
    CSceneView* view = View();
    if (m_model.editMode != kEditDraw || samples.empty() || mouse.size() < samples.size() || !view
        || !view->GridFrame() || !m_pointColour)
        return 0;
    std::vector<Vector> local;
    for (const Vector& s : samples) {
        const rm::Vector g = view->GridFrame()->InverseTransform(ToRm(s));
        local.push_back({ g.x, g.y, g.z });
    }
    const std::shared_ptr<rm::MeshBuilder> boxBefore = view->SelectionMesh();
    if (BuildSelectionMesh(local) != EditResult::Done)
        return 0;
    const std::shared_ptr<rm::MeshBuilder> boxAfter = view->SelectionMesh();
    const std::uint32_t firstPending = m_model.pendingCount();
    const std::uint32_t firstPoint = m_model.pointCount();
    const Vector lastBefore = m_model.lastPlaced;
    PlacementTarget target = Target();
    std::uint32_t made = 0;
    for (std::uint32_t j = 0; j < samples.size(); ++j) {
        rm::Vector g;
        (void)view->SelectionMesh()->GetVertex(kFirstPointVertex + int(j), g); // one vertex per sample
        const rm::Vector p = view->GridFrame()->Transform(g);
        if (PlaceInMarkerFrame(target, { p.x, p.y, p.z }, mouse[j]) != PlaceResult::Placed)
            break;
        ++made;
    }
    (void)view->RenderSceneFrame(); // a frame not drawn now is drawn by the frame loop
    // The box is part of the step: it goes and comes back with the brush's points.
    HistoryStep box;
    box.bytes = sizeof(box);
    const auto putBox = [this](const std::shared_ptr<rm::MeshBuilder>& mesh) {
        CSceneView* v = View();
        if (!v || !v->GridFrame() || v->SelectionMesh() == mesh)
            return;
        if (v->SelectionMesh())
            (void)v->GridFrame()->DeleteVisual(v->SelectionMesh()); // absent: nothing to take out
        if (mesh)
            (void)v->GridFrame()->AddVisual(mesh);
        v->SetSelectionMesh(mesh);
    };
    box.undo = [putBox, boxBefore] { putBox(boxBefore); };
    box.redo = [putBox, boxAfter] { putBox(boxAfter); };
    if (made == 0) {
        putBox(boxBefore); // no point made (the model is full): the box as it was, nothing recorded
        return 0;
    }
    HistoryStep placement = Joined(std::move(box), PlacementStep(firstPoint, lastBefore, "Brush"), "Brush");
    const GroupMark mark = MarkGroup();
    if (CommitAndGroupFrom(firstPending)) {
        m_model.selectedGroup = m_model.groupCount - 1;
        Record(Joined(std::move(placement), GroupStep(mark, m_model.groupCount - 1, "Brush"), "Brush"));
    } else {
        Record(std::move(placement));
    }
    return made;
}
