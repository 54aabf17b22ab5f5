// The edit history's steps: what each kind of change keeps and how it is undone and redone.
//   - placing points (a click, a drag trail, a mirrored pair): the new points, their markers and
//     pending members; undone by taking the points off the end, redone by putting them back;
//   - moving points (nudge, Set, the rotate and scale keys): the positions before and after;
//   - groups (Set Group, Set Sel Group, the group part of a stamp or brush): the rows committed
//     and the pending group before, the group made;
//   - face runs: the faces added, the normals and texture coordinates before and after;
//   - whole-model changes (Open, import, New, Set To Frame, Delete of a point): snapshots of the
//     model value and of the scene objects that hold it (final mesh, markers, scene group).
// Undo and redo run with recording off, so nothing they call adds a step. The history is strictly
// last in, first out, so a step's undo always finds the model as the step left it.
#include "edit/EditController.h"
#include "edit/MaterialChoice.h"

#include "model/ClipTexture.h"
#include "platform/rm/Face.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Material.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/Texture.h"
#include "view/SceneView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace {

// The marker's corners around P (see CreatePointMarker).
void PlaceMarker(rm::MeshBuilder& marker, Vector p)
{
    if (marker.GetVertexCount() < 4)
        return;
    (void)marker.SetVertex(0, p.x + 0.5f, p.y + 0.5f, p.z - 0.5f); // four vertices checked
    (void)marker.SetVertex(1, p.x - 0.5f, p.y + 0.5f, p.z - 0.5f);
    (void)marker.SetVertex(2, p.x, p.y, p.z + 0.5f);
    (void)marker.SetVertex(3, p.x, p.y - 0.5f, p.z - 0.5f);
}

struct MarkerPlace {
    std::shared_ptr<rm::MeshBuilder> marker;
    std::shared_ptr<rm::Frame> frame;
};

// The markers of the scene root and the marker frame by point index (gaps stay empty).
std::vector<MarkerPlace> CollectMarkers(const CSceneView& view, std::uint32_t points)
{
    std::vector<MarkerPlace> found(points);
    for (const auto& frame : { view.SceneRoot(), view.MarkerFrame() }) {
        if (!frame)
            continue;
        for (const auto& visual : frame->GetVisuals()) {
            const std::optional<std::uint32_t> n = MarkedPointOf(*visual);
            if (!n || *n >= points)
                continue;
            if (auto marker = std::dynamic_pointer_cast<rm::MeshBuilder>(visual))
                found[*n] = { std::move(marker), frame };
        }
    }
    return found;
}

// The markers of points `first` to `points - 1`, found from the back of each frame (new markers
// are added last, so a short undo reads only the end of a long list).
std::vector<MarkerPlace> CollectMarkersFrom(const CSceneView& view, std::uint32_t first, std::uint32_t points)
{
    std::vector<MarkerPlace> found(points > first ? points - first : 0);
    std::size_t missing = found.size();
    for (const auto& frame : { view.SceneRoot(), view.MarkerFrame() }) {
        if (!frame || missing == 0)
            continue;
        const auto& visuals = frame->GetVisuals();
        for (auto it = visuals.rbegin(); it != visuals.rend() && missing > 0; ++it) {
            const std::optional<std::uint32_t> n = MarkedPointOf(**it);
            if (!n || *n < first || *n >= points || found[*n - first].marker)
                continue;
            if (auto marker = std::dynamic_pointer_cast<rm::MeshBuilder>(*it)) {
                found[*n - first] = { std::move(marker), frame };
                --missing;
            }
        }
    }
    return found;
}

// A mesh's geometry, to be put back into the same object (the scene and the history name it).
struct MeshGeometry {
    std::vector<rm::Vector> vertices;
    std::vector<rm::Vector> normals;
    std::vector<rm::TexCoord> uv;
    std::vector<std::shared_ptr<rm::Face>> faces;
};

struct FaceLooks {
    std::shared_ptr<rm::Material> material;
    rm::Color colour = 0;
    std::shared_ptr<rm::Texture> texture;
    bool operator==(const FaceLooks&) const = default;
};

// The looks of consecutive faces that look alike: setting a mesh's looks paints every face, so
// a step that sets them keeps the faces' own looks as runs (one run for a mesh of one look).
struct FaceLookRun {
    std::uint32_t count = 0;
    FaceLooks looks;
};

std::vector<FaceLookRun> FaceLookRuns(const std::vector<std::shared_ptr<rm::Face>>& faces)
{
    std::vector<FaceLookRun> runs;
    for (const auto& face : faces) {
        FaceLooks looks{ face->GetMaterial(), face->GetColor(), face->GetTexture() };
        if (!runs.empty() && runs.back().looks == looks)
            ++runs.back().count;
        else
            runs.push_back({ 1, std::move(looks) });
    }
    return runs;
}

// Gives the first faces of `faces` the looks of `runs` (as far as both reach).
void PutFaceLooks(const std::vector<std::shared_ptr<rm::Face>>& faces, const std::vector<FaceLookRun>& runs)
{
    std::size_t f = 0;
    for (const FaceLookRun& run : runs) {
        for (std::uint32_t k = 0; k < run.count && f < faces.size(); ++k, ++f) {
            rm::Face& face = *faces[f];
            (void)face.SetMaterial(run.looks.material); // setters of a face cannot fail
            (void)face.SetColor(run.looks.colour);
            (void)face.SetTexture(run.looks.texture);
        }
    }
}

// Every corner's normal index, face by face (a face run never changes the vertex indices).
std::vector<std::uint32_t> CornerNormals(const std::vector<std::shared_ptr<rm::Face>>& faces)
{
    std::vector<std::uint32_t> normals;
    for (const auto& face : faces)
        for (const rm::FaceCorner& corner : face->Corners())
            normals.push_back(corner.normal);
    return normals;
}

// Makes the corners of `faces` name the normals `normals` lists (as CornerNormals gave them).
// Generating normals renumbers the corners of every face of the mesh in place, the faces made
// before a run too; a face whose corners name other normals now is replaced by a copy that names
// the kept ones, with the same looks.
void PutCornerNormals(std::vector<std::shared_ptr<rm::Face>>& faces, const std::vector<std::uint32_t>& normals)
{
    std::size_t k = 0;
    for (auto& face : faces) {
        const rm::FaceCorners& corners = face->Corners();
        if (k + corners.size() > normals.size())
            return; // not the faces the list was taken of
        bool same = true;
        for (std::size_t c = 0; same && c < corners.size(); ++c)
            same = corners[c].normal == normals[k + c];
        if (!same) {
            auto copy = rm::Face::Create();
            for (std::size_t c = 0; c < corners.size(); ++c)
                (void)copy->AddVertexAndNormalIndexed(corners[c].vertex, normals[k + c]); // checked on AddFace
            (void)copy->SetColor(face->GetColor()); // setters of a face cannot fail
            (void)copy->SetMaterial(face->GetMaterial());
            (void)copy->SetTexture(face->GetTexture());
            face = std::move(copy);
        }
        k += corners.size();
    }
}

void Rebuild(rm::MeshBuilder& mesh, const MeshGeometry& g)
{
    (void)mesh.Empty(); // cannot fail
    for (std::size_t i = 0; i < g.vertices.size(); ++i) {
        const int v = mesh.AddVertex(g.vertices[i].x, g.vertices[i].y, g.vertices[i].z);
        if (i < g.uv.size())
            (void)mesh.SetTextureCoordinates(v, g.uv[i].u, g.uv[i].v); // v was just added
    }
    for (const rm::Vector& n : g.normals)
        mesh.AddNormal(n.x, n.y, n.z);
    for (const auto& face : g.faces)
        (void)mesh.AddFace(face); // its corners name vertices and normals put back above
}

std::size_t ModelBytes(const ModelStore& m)
{
    std::size_t bytes = sizeof(ModelStore)
        + m.pendingPoints.capacity() * sizeof(std::uint32_t) + m.pendingMouse.capacity() * sizeof(Point2)
        + 3 * m.pointStore.x.bytes() + m.faceMaterials.bytes() + m.materials.capacity() * sizeof(MaterialRecord);
    for (std::uint32_t g = 0; g < m.groupStore.nPointLists(); ++g)
        bytes += m.groupStore.pointList(g).bytes() + sizeof(CamGridStats) + 2 * sizeof(CQTZULONGARRAY);
    for (std::uint32_t g = 0; g < m.groupStore.nMouseLists(); ++g)
        bytes += m.groupStore.mouseList(g).bytes();
    return bytes;
}


struct PlacementData {
    std::uint32_t first = 0;
    std::size_t normalsBefore = 0; // the final mesh's normals before the first point
    std::vector<Vector> points;
    std::vector<Point2> mouse;
    // Filled by the undo: the markers taken out, put back by the redo.
    std::vector<MarkerPlace> markers;
    Vector lastBefore{};
    Vector lastAfter{};
};

struct MoveData {
    std::vector<std::uint32_t> indices;
    std::vector<Vector> before;
    std::vector<Vector> after;
};

struct GroupData {
    std::uint32_t g = 0;
    std::uint32_t rowsAfter = 0;
    std::uint32_t shown = 0;
    std::vector<std::uint32_t> members;
    std::vector<Point2> mouse;
    CamGridStats camera;
    std::vector<std::uint32_t> pendingAfter;
    std::vector<Point2> pendingMouseAfter;
};

} // namespace

struct CEditController::Snapshot {
    ModelStore model;
    std::shared_ptr<rm::MeshBuilder> finalMesh;
    bool meshInRoot = false;
    std::vector<MarkerPlace> markers;
    // The marker frame's rows and what they held (a row may have become a mesh since).
    std::shared_ptr<rm::MarkerSet> markerRows;
    rm::MarkerSet::Rows rows;
    std::vector<std::shared_ptr<rm::Visual>> groupVisuals;
    std::vector<std::shared_ptr<rm::Frame>> groupChildren;
    std::shared_ptr<rm::MeshBuilder> selectionMesh;
    int objectCounter = 0;
    std::uint8_t colour[3] = { 0, 0, 255 };

    std::size_t Bytes() const
    {
        return sizeof(Snapshot) + ModelBytes(model) + markers.capacity() * sizeof(MarkerPlace) + rows.Bytes()
            + (groupVisuals.capacity() + groupChildren.capacity()) * sizeof(std::shared_ptr<rm::Frame>);
    }
};

struct CEditController::MeshLooks {
    std::vector<rm::Vector> normals;
    std::vector<rm::TexCoord> uv;
    std::shared_ptr<rm::Material> material;
    rm::Color colour = 0;
    std::shared_ptr<rm::Texture> texture;
    // Every face's own looks (the mesh's looks, once set, paint them all) and corner normals.
    std::vector<FaceLookRun> faceLooks;
    std::vector<std::uint32_t> cornerNormals;
    // Filled for the state after a run: its faces and their per-face materials.
    std::vector<std::shared_ptr<rm::Face>> faces;
    std::vector<std::uint32_t> faceMaterials;
    std::uint32_t firstFace = 0;

    std::size_t Bytes() const
    {
        return sizeof(MeshLooks) + normals.capacity() * sizeof(rm::Vector) + uv.capacity() * sizeof(rm::TexCoord)
            + faces.capacity() * sizeof(faces[0]) + faceMaterials.capacity() * sizeof(std::uint32_t)
            + faceLooks.capacity() * sizeof(FaceLookRun) + cornerNormals.capacity() * sizeof(std::uint32_t);
    }
};

// --- the history ---

void CEditController::Record(HistoryStep step)
{
    if (m_replaying)
        return;
    m_history.Push(std::move(step));
    Notify({ ModelChange::Kind::HistoryChanged });
}

HistoryStep* CEditController::Mergeable(std::uint64_t key)
{
    if (m_replaying || key == 0)
        return nullptr;
    HistoryStep* latest = m_history.Latest();
    return latest && latest->mergeKey == key ? latest : nullptr;
}

std::string CEditController::UndoName() const
{
    const HistoryStep* step = m_history.NextUndo();
    return step ? step->name : std::string{};
}

std::string CEditController::RedoName() const
{
    const HistoryStep* step = m_history.NextRedo();
    return step ? step->name : std::string{};
}

bool CEditController::Undo()
{
    return Replay(true);
}

bool CEditController::Redo()
{
    return Replay(false);
}

bool CEditController::Replay(bool undo)
{
    if (m_replaying)
        return false;
    HistoryStep* step = undo ? m_history.StepBack() : m_history.StepForward();
    if (!step)
        return false;
    m_replaying = true;
    (undo ? step->undo : step->redo)();
    m_replaying = false;
    if (CSceneView* view = View())
        (void)view->RenderSceneFrame(); // a frame not drawn now is drawn by the frame loop
    Notify({ ModelChange::Kind::HistoryChanged });
    return true;
}

void CEditController::MarkSaved()
{
    m_history.MarkSaved();
    Notify({ ModelChange::Kind::HistoryChanged });
}

void CEditController::WorkNowIn(std::string path)
{
    m_documentPath = std::move(path);
    MarkSaved();
}

bool CEditController::CanUndoFaces() const
{
    const HistoryStep* step = m_history.NextUndo();
    return step && step->kind == StepKind::FaceRun;
}

std::uint32_t CEditController::UndoFaces()
{
    if (!CanUndoFaces())
        return 0;
    const auto* run = static_cast<const MeshLooks*>(m_history.NextUndo()->data.get());
    const auto count = static_cast<std::uint32_t>(run ? run->faces.size() : 0);
    return Undo() ? count : 0;
}

HistoryStep CEditController::Joined(HistoryStep first, HistoryStep second, const char* name)
{
    HistoryStep step;
    step.name = name;
    step.bytes = first.bytes + second.bytes;
    step.undo = [a = std::move(first.undo), b = std::move(second.undo)] {
        b();
        a();
    };
    step.redo = [a = std::move(first.redo), b = std::move(second.redo)] {
        a();
        b();
    };
    return step;
}

// --- markers and point positions ---

std::vector<std::shared_ptr<rm::MeshBuilder>> CEditController::MarkersByIndex() const
{
    std::vector<std::shared_ptr<rm::MeshBuilder>> markers;
    const CSceneView* view = View();
    if (!view)
        return markers;
    for (MarkerPlace& place : CollectMarkers(*view, m_model.pointCount()))
        markers.push_back(std::move(place.marker));
    return markers;
}

void CEditController::MovePoints(std::span<const std::uint32_t> indices, std::span<const Vector> to)
{
    CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
    if (!mesh || indices.empty())
        return;
    std::vector<std::shared_ptr<rm::MeshBuilder>> markers;
    if (indices.size() > 1)
        markers = MarkersByIndex();
    const std::shared_ptr<rm::MarkerSet> rows = MarkerRows(*view);
    std::uint32_t low = indices.front();
    std::uint32_t high = indices.front();
    for (std::size_t k = 0; k < indices.size() && k < to.size(); ++k) {
        const std::uint32_t i = indices[k];
        const Vector p = to[k];
        m_model.movePoint(i, p);
        (void)mesh->SetVertex(static_cast<int>(i), p.x, p.y, p.z); // a point's vertex exists
        std::shared_ptr<rm::MeshBuilder> marker = indices.size() > 1 ? (i < markers.size() ? markers[i] : nullptr)
                                                                    : MarkerOf(i);
        // The selected marker is the point's, wherever it hangs.
        if (!marker && m_model.selectedMarker && MarkedPointOf(*m_model.selectedMarker) == i)
            marker = m_model.selectedMarker;
        if (marker)
            PlaceMarker(*marker, p);
        // The row follows too, shown or not: a mesh made of it later (or the row shown again when
        // the mesh goes) starts where the point is.
        if (rows && i < rows->RowCount())
            (void)rows->SetPlace(i, { p.x, p.y, p.z }); // i is a row
        low = std::min(low, i);
        high = std::max(high, i);
    }
    if (indices.size() == 1)
        Notify({ ModelChange::Kind::PointMoved, low, 0, 0, {} });
    else
        Notify({ ModelChange::Kind::PointsMoved, low, high - low + 1, 0, {} });
}

void CEditController::RecordMove(std::vector<std::uint32_t> indices, std::vector<Vector> before, std::uint64_t mergeKey,
                                 const char* name)
{
    if (m_replaying || indices.empty())
        return;
    std::vector<Vector> after;
    after.reserve(indices.size());
    for (const std::uint32_t i : indices)
        after.push_back(i < m_model.pointCount() ? m_model.point(i) : Vector{});
    if (HistoryStep* latest = Mergeable(mergeKey); latest && latest->kind == StepKind::Move) {
        auto data = std::static_pointer_cast<MoveData>(latest->data);
        if (data->indices == indices) {
            data->after = std::move(after);
            m_history.Grew(0);
            Notify({ ModelChange::Kind::HistoryChanged });
            return;
        }
    }
    auto data = std::make_shared<MoveData>(MoveData{ std::move(indices), std::move(before), std::move(after) });
    HistoryStep step;
    step.name = name;
    step.kind = StepKind::Move;
    step.mergeKey = mergeKey;
    step.bytes = sizeof(MoveData) + data->indices.size() * (sizeof(std::uint32_t) + 2 * sizeof(Vector));
    step.undo = [this, data] { MovePoints(data->indices, data->before); };
    step.redo = [this, data] { MovePoints(data->indices, data->after); };
    step.data = data;
    Record(std::move(step));
}

void CEditController::RotatePoints(MeshPlane plane, float angle, int key)
{
    CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
    const std::uint32_t n = m_model.pointCount();
    if (!mesh || n == 0 || mesh->GetVertexCount() != static_cast<int>(n))
        return;
    const std::vector<rm::Vector>& vertices = mesh->Vertices();
    rm::Vector low = vertices.front();
    rm::Vector high = low;
    for (const rm::Vector& v : vertices) {
        low = { std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z) };
        high = { std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z) };
    }
    const rm::Vector centre{ low.x + (high.x - low.x) / 2, low.y + (high.y - low.y) / 2, low.z + (high.z - low.z) / 2 };
    float rm::Vector::*p = &rm::Vector::x;
    float rm::Vector::*q = &rm::Vector::y;
    if (plane == MeshPlane::YZ)
        p = &rm::Vector::y, q = &rm::Vector::z;
    else if (plane == MeshPlane::XZ)
        p = &rm::Vector::x, q = &rm::Vector::z;
    const float c = std::cos(angle), s = std::sin(angle);
    std::vector<std::uint32_t> indices(n);
    std::vector<Vector> before(n), after(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        rm::Vector v = vertices[i];
        indices[i] = i;
        before[i] = { v.x, v.y, v.z };
        const float dp = v.*p - centre.*p, dq = v.*q - centre.*q;
        v.*p = centre.*p + dp * c - dq * s;
        v.*q = centre.*q + dp * s + dq * c;
        after[i] = { v.x, v.y, v.z };
    }
    MovePoints(indices, after);
    RecordMove(std::move(indices), std::move(before), kMeshKeys | std::uint32_t(key), "Rotate Points");
}

void CEditController::ScalePoints(float sx, float sy, float sz, int key)
{
    CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
    const std::uint32_t n = m_model.pointCount();
    if (!mesh || n == 0 || mesh->GetVertexCount() != static_cast<int>(n))
        return;
    std::vector<std::uint32_t> indices(n);
    std::vector<Vector> before(n), after(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const rm::Vector& v = mesh->Vertices()[i];
        indices[i] = i;
        before[i] = { v.x, v.y, v.z };
        after[i] = { v.x * sx, v.y * sy, v.z * sz };
    }
    MovePoints(indices, after);
    // Shift sets the scale keys apart from the rotate keys of the same letter.
    RecordMove(std::move(indices), std::move(before), kMeshKeys | (std::uint64_t{ 1 } << 32) | std::uint32_t(key),
        "Scale Points");
}

// --- placing points ---

void CEditController::RemovePointsFrom(std::uint32_t first, std::optional<std::size_t> normals)
{
    CSceneView* view = View();
    const std::uint32_t n = m_model.pointCount();
    if (first >= n)
        return;
    if (view) {
        for (const MarkerPlace& place : CollectMarkersFrom(*view, first, n)) {
            if (place.marker)
                (void)place.frame->DeleteVisual(place.marker); // the frame holds it
        }
        if (const std::shared_ptr<rm::MeshBuilder> mesh = view->FinalMesh();
            mesh && mesh->GetVertexCount() > static_cast<int>(first)) {
            const std::size_t normalCount = mesh->Normals().size();
            const bool normalPerVertex = normalCount == mesh->Vertices().size();
            // Each point placed added one normal at the end: they go with it, also where the
            // normals are not one per vertex (an opened or imported mesh's).
            const std::size_t normalsLeft = normals ? std::min(normalCount, *normals) : normalPerVertex ? first : normalCount;
            // Faces made of these points were undone before them (the history is last in, first
            // out), so no face names them and the mesh takes the cut.
            (void)mesh->RemoveVerticesFrom(first, normalsLeft);
        }
    }
    m_model.truncatePoints(first);
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < m_model.pendingCount(); ++k) {
        if (m_model.pendingPoints[k] >= first)
            continue;
        m_model.pendingPoints[kept] = m_model.pendingPoints[k];
        m_model.pendingMouse[kept] = m_model.pendingMouse[k];
        ++kept;
    }
    m_model.truncatePending(kept);
    if (m_model.selectedPoint >= static_cast<std::int32_t>(first)) {
        m_model.selectedPoint = -1;
        m_model.selectedMarker.reset();
    }
}

HistoryStep CEditController::PlacementStep(std::uint32_t firstPoint, Vector lastPlacedBefore, const char* name)
{
    auto data = std::make_shared<PlacementData>();
    data->first = firstPoint;
    const std::uint32_t n = m_model.pointCount() - firstPoint;
    const CSceneView* shown = View();
    const std::size_t normals = shown && shown->FinalMesh() ? shown->FinalMesh()->Normals().size() : 0;
    data->normalsBefore = normals > n ? normals - n : 0; // one normal per point placed
    for (std::uint32_t i = firstPoint; i < m_model.pointCount(); ++i)
        data->points.push_back(m_model.point(i));
    // Each new point added its member last to the pending group.
    const std::uint32_t tail = std::min(n, m_model.pendingCount());
    data->mouse.assign(m_model.pendingMouse.end() - tail, m_model.pendingMouse.end());
    data->mouse.resize(n);
    data->lastBefore = lastPlacedBefore;
    data->lastAfter = m_model.lastPlaced;

    HistoryStep step;
    step.name = name;
    step.kind = StepKind::Placement;
    step.bytes = sizeof(PlacementData) + n * (sizeof(Vector) + sizeof(Point2) + sizeof(MarkerPlace));
    step.undo = [this, data] {
        // Keep the markers, so that the redo puts the same ones back.
        if (const CSceneView* view = View())
            data->markers = CollectMarkersFrom(*view, data->first, m_model.pointCount());
        RemovePointsFrom(data->first, data->normalsBefore);
        m_model.lastPlaced = data->lastBefore;
    };
    step.redo = [this, data] {
        CSceneView* view = View();
        const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
        if (!mesh)
            return;
        for (std::size_t k = 0; k < data->points.size(); ++k) {
            const Vector p = data->points[k];
            const auto index = static_cast<std::uint32_t>(m_model.pointCount());
            // The point had its index when it was placed: it comes back whatever the limits say
            // now (without memory for it, the points before it are back and it is not).
            if (!m_model.appendPoint(p))
                break;
            mesh->AddVertex(p.x, p.y, p.z);
            mesh->AddNormal(1.0f, 1.0f, 0.0f);
            MarkerPlace place = k < data->markers.size() ? data->markers[k] : MarkerPlace{};
            if (!place.marker) {
                const std::uint8_t r = m_pointColour ? m_pointColour->red : 0;
                const std::uint8_t g = m_pointColour ? m_pointColour->green : 0;
                const std::uint8_t b = m_pointColour ? m_pointColour->blue : 255;
                place = { CreatePointMarker(p, r, g, b), view->SceneRoot() };
                if (place.marker)
                    (void)place.marker->SetQuality(rm::RENDER_UNLITFLAT);
            }
            if (place.marker && place.frame) {
                MarkAsPoint(*place.marker, index);
                (void)place.frame->AddVisual(place.marker); // a marker the frame does not hold
            }
            // It rejoins the pending group while there is room (a change of mode since may have
            // emptied the group and another drawing filled it).
            (void)m_model.appendPending(index, data->mouse[k]);
        }
        data->markers.clear();
        m_model.lastPlaced = data->lastAfter;
    };
    step.data = data;
    return step;
}

void CEditController::RecordPlacement(std::uint32_t firstPoint, Vector lastPlacedBefore, std::uint64_t mergeKey,
                                      const char* name)
{
    if (m_replaying || m_model.pointCount() <= firstPoint)
        return; // nothing was placed: nothing to record
    if (HistoryStep* latest = Mergeable(mergeKey); latest && latest->kind == StepKind::Placement) {
        auto data = std::static_pointer_cast<PlacementData>(latest->data);
        if (data->first + data->points.size() == firstPoint) {
            const std::uint32_t n = m_model.pointCount() - firstPoint;
            for (std::uint32_t i = firstPoint; i < m_model.pointCount(); ++i)
                data->points.push_back(m_model.point(i));
            const std::uint32_t tail = std::min(n, m_model.pendingCount());
            data->mouse.insert(data->mouse.end(), m_model.pendingMouse.end() - tail, m_model.pendingMouse.end());
            data->mouse.resize(data->points.size());
            data->lastAfter = m_model.lastPlaced;
            m_history.Grew(n * (sizeof(Vector) + sizeof(Point2) + sizeof(MarkerPlace)));
            Notify({ ModelChange::Kind::HistoryChanged });
            return;
        }
    }
    HistoryStep step = PlacementStep(firstPoint, lastPlacedBefore, name);
    step.mergeKey = mergeKey;
    Record(std::move(step));
}

// --- groups ---

CEditController::GroupMark CEditController::MarkGroup() const
{
    return { static_cast<std::uint32_t>(std::max(0, m_model.pointStore.count)), m_model.pendingPoints,
        m_model.pendingMouse };
}

void CEditController::UndoGroup(const GroupMark& mark, std::optional<std::uint32_t> g)
{
    if (g && *g < m_model.groupStore.nPointLists()) {
        (void)m_model.groupStore.removeGroup(*g); // all three records exist
        m_model.groupCount = *g;
        Notify({ ModelChange::Kind::GroupDeleted, *g, 0, 0, {} });
    }
    CQTZXYZARRAY& store = m_model.pointStore;
    if (store.count > static_cast<std::int32_t>(mark.firstRow)) {
        const std::uint32_t removed = static_cast<std::uint32_t>(store.count) - mark.firstRow;
        store.count = static_cast<std::int32_t>(mark.firstRow); // they stay placed points
        Notify({ ModelChange::Kind::PointsRemoved, mark.firstRow, removed, 0, {} });
    }
    m_model.pendingPoints = mark.pending;
    m_model.pendingMouse = mark.pendingMouse;
}

HistoryStep CEditController::GroupStep(const GroupMark& mark, std::uint32_t g, const char* name)
{
    auto data = std::make_shared<GroupData>();
    data->g = g;
    data->rowsAfter = static_cast<std::uint32_t>(std::max(0, m_model.pointStore.count));
    data->shown = m_lastGroupShown;
    const std::span<const std::uint32_t> list = m_model.groupStore.pointList(g).elements();
    const std::span<const Point2> mouse = m_model.groupStore.mouseList(g).elements();
    if (!list.empty())
        data->members.assign(list.begin(), list.end() - 1);
    if (!mouse.empty())
        data->mouse.assign(mouse.begin(), mouse.end() - 1);
    data->camera = m_model.groupStore.camera(g);
    data->pendingAfter = m_model.pendingPoints;
    data->pendingMouseAfter = m_model.pendingMouse;
    auto before = std::make_shared<GroupMark>(mark);

    HistoryStep step;
    step.name = name;
    step.bytes = sizeof(GroupData) + sizeof(GroupMark)
        + (data->members.size() + data->pendingAfter.size() + before->pending.size()) * sizeof(std::uint32_t)
        + (data->mouse.size() + data->pendingMouseAfter.size() + before->pendingMouse.size()) * sizeof(Point2);
    step.undo = [this, data, before] { UndoGroup(*before, data->g); };
    step.redo = [this, data] {
        CommitPlacedPoints(data->rowsAfter);
        if (m_model.groupStore.nPointLists() > data->g)
            m_model.groupStore.truncate(data->g);
        if (!m_model.groupStore.appendGroup(data->members, data->mouse, data->camera))
            return; // out of memory: told by the store
        m_model.groupCount = data->g + 1;
        m_model.pendingPoints = data->pendingAfter;
        m_model.pendingMouse = data->pendingMouseAfter;
        Notify({ ModelChange::Kind::GroupAdded, data->g, data->shown, 0, data->members });
    };
    return step;
}

// --- face runs ---

std::shared_ptr<CEditController::MeshLooks> CEditController::LooksOfMesh() const
{
    auto looks = std::make_shared<MeshLooks>();
    const CSceneView* view = View();
    if (const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr) {
        looks->normals = mesh->Normals();
        looks->uv = mesh->TexCoords();
        looks->material = mesh->GetMaterial();
        looks->colour = mesh->GetColor();
        looks->texture = mesh->GetTexture();
        looks->faceLooks = FaceLookRuns(mesh->Faces());
        looks->cornerNormals = CornerNormals(mesh->Faces());
    }
    return looks;
}

void CEditController::RecordFaceRun(std::uint32_t firstFace, std::shared_ptr<MeshLooks> before)
{
    CSceneView* view = View();
    const std::shared_ptr<rm::MeshBuilder> mesh = view ? view->FinalMesh() : nullptr;
    if (m_replaying || !mesh)
        return;
    std::shared_ptr<MeshLooks> after = LooksOfMesh();
    after->firstFace = firstFace;
    after->faces.assign(mesh->Faces().begin() + firstFace, mesh->Faces().end());
    const std::span<const std::uint32_t> entries = m_model.faceMaterials.elements();
    after->faceMaterials.assign(entries.begin() + std::min<std::size_t>(firstFace, entries.size()), entries.end());

    const auto putLooks = [](rm::MeshBuilder& m, const MeshLooks& looks) {
        (void)m.SetMaterial(looks.material); // setters of a mesh cannot fail
        (void)m.SetColor(looks.colour);
        (void)m.SetTexture(looks.texture);
    };
    HistoryStep step;
    step.name = "Build Faces";
    step.kind = StepKind::FaceRun;
    step.bytes = before->Bytes() + after->Bytes();
    step.undo = [this, before, after, putLooks] {
        const std::shared_ptr<rm::MeshBuilder> m = View() ? View()->FinalMesh() : nullptr;
        if (!m)
            return;
        const std::vector<std::shared_ptr<rm::Face>>& faces = m->Faces();
        const std::size_t keep = std::min<std::size_t>(after->firstFace, faces.size());
        const auto count = static_cast<std::uint32_t>(faces.size() - keep);
        std::vector<std::shared_ptr<rm::Face>> kept(faces.begin(), faces.begin() + keep);
        PutCornerNormals(kept, before->cornerNormals);
        Rebuild(*m, { m->Vertices(), before->normals, before->uv, std::move(kept) });
        putLooks(*m, *before);
        PutFaceLooks(m->Faces(), before->faceLooks);
        m_model.faceMaterials.truncate(after->firstFace);
        Notify({ ModelChange::Kind::FacesRemoved, after->firstFace, count, 0, {} });
    };
    step.redo = [this, after, putLooks] {
        const std::shared_ptr<rm::MeshBuilder> m = View() ? View()->FinalMesh() : nullptr;
        if (!m)
            return;
        std::vector<std::shared_ptr<rm::Face>> faces = m->Faces();
        faces.insert(faces.end(), after->faces.begin(), after->faces.end());
        PutCornerNormals(faces, after->cornerNormals);
        Rebuild(*m, { m->Vertices(), after->normals, after->uv, std::move(faces) });
        putLooks(*m, *after);
        PutFaceLooks(m->Faces(), after->faceLooks);
        const std::uint32_t first = m_model.faceMaterials.count();
        if (m_model.faceMaterials.growByEmptyEnd(static_cast<std::uint32_t>(after->faceMaterials.size())))
            std::copy(after->faceMaterials.begin(), after->faceMaterials.end(), m_model.faceMaterials.items() + first);
        Notify({ ModelChange::Kind::FacesAdded, after->firstFace, static_cast<std::uint32_t>(after->faces.size()), 0, {} });
    };
    step.data = after;
    Record(std::move(step));
}

// --- materials ---

void CEditController::RecordFaceMaterial(std::uint32_t face, std::uint32_t entryBefore,
                                         const std::shared_ptr<rm::Face>& target, const FaceLooksBefore& before)
{
    auto old = std::make_shared<FaceLooks>(FaceLooks{ before.material, before.colour, before.texture });
    auto now = std::make_shared<FaceLooks>(FaceLooks{ target->GetMaterial(), target->GetColor(), target->GetTexture() });
    const std::uint32_t entryAfter = m_model.faceMaterials[face];
    // The face by its index: an undo of a later face run may have put a copy in its place.
    const auto put = [this, face](const FaceLooks& looks, std::uint32_t entry) {
        const std::shared_ptr<rm::MeshBuilder> mesh = View() ? View()->FinalMesh() : nullptr;
        const std::shared_ptr<rm::Face> target = mesh && face <= std::uint32_t(INT32_MAX) ? mesh->GetFace(int(face)) : nullptr;
        if (!target)
            return;
        (void)target->SetMaterial(looks.material); // setters of a face cannot fail
        (void)target->SetColor(looks.colour);
        (void)target->SetTexture(looks.texture);
        if (face < m_model.faceMaterials.count())
            m_model.faceMaterials[face] = entry;
        Notify({ ModelChange::Kind::FaceChanged, face, 1, 0, {} });
    };
    HistoryStep step;
    step.name = "Set Face Material";
    step.bytes = sizeof(HistoryStep) + 2 * sizeof(FaceLooks);
    step.undo = [put, old, entryBefore] { put(*old, entryBefore); };
    step.redo = [put, now, entryAfter] { put(*now, entryAfter); };
    Record(std::move(step));
}

void CEditController::RecordMaterialChange(const char* name, std::shared_ptr<std::vector<MaterialRecord>> tableBefore,
                                           const MaterialChoiceHandle& choiceBefore)
{
    auto before = std::static_pointer_cast<MaterialChoice>(choiceBefore);
    auto after = std::make_shared<MaterialChoice>(ChoiceOf(m_model));
    std::shared_ptr<std::vector<MaterialRecord>> tableAfter;
    if (tableBefore)
        tableAfter = std::make_shared<std::vector<MaterialRecord>>(m_model.materials);
    const auto put = [this](const MaterialChoice& choice, const std::shared_ptr<std::vector<MaterialRecord>>& table) {
        if (table) {
            m_model.materials = *table;
            Notify({ ModelChange::Kind::MaterialsReplaced, 0, std::uint32_t(m_model.materials.size()), 0, {} });
        }
        PutChoice(m_model, choice);
        Notify({ ModelChange::Kind::MaterialChoiceChanged });
    };
    HistoryStep step;
    step.name = name;
    step.bytes = 2 * sizeof(MaterialChoice) + (tableBefore ? 2 * tableBefore->capacity() * sizeof(MaterialRecord) : 0);
    step.undo = [put, before, tableBefore] { put(*before, tableBefore); };
    step.redo = [put, after, tableAfter] { put(*after, tableAfter); };
    Record(std::move(step));
}

CEditController::MaterialChoiceHandle CEditController::CurrentChoice() const
{
    return std::make_shared<MaterialChoice>(ChoiceOf(m_model));
}

// --- snapshots ---

std::shared_ptr<CEditController::Snapshot> CEditController::TakeSnapshot() const
{
    auto s = std::make_shared<Snapshot>();
    s->model = m_model;
    if (m_pointColour) {
        s->colour[0] = m_pointColour->red;
        s->colour[1] = m_pointColour->green;
        s->colour[2] = m_pointColour->blue;
    }
    const CSceneView* view = View();
    if (!view)
        return s;
    s->finalMesh = view->FinalMesh();
    if (view->SceneRoot() && s->finalMesh) {
        const auto& visuals = view->SceneRoot()->GetVisuals();
        s->meshInRoot = std::find(visuals.begin(), visuals.end(), s->finalMesh) != visuals.end();
    }
    s->markers = CollectMarkers(*view, m_model.pointCount());
    if ((s->markerRows = MarkerRows(*view)))
        s->rows = s->markerRows->GetRows();
    if (view->SceneGroup()) {
        s->groupVisuals = view->SceneGroup()->GetVisuals();
        s->groupChildren = view->SceneGroup()->GetChildren();
    }
    s->selectionMesh = view->SelectionMesh();
    s->objectCounter = view->ObjectCounter();
    return s;
}

void CEditController::RestoreSnapshot(Snapshot& s)
{
    m_model = std::move(s.model); // the snapshot is spent
    if (m_pointColour && (m_pointColour->red != s.colour[0] || m_pointColour->green != s.colour[1]
                             || m_pointColour->blue != s.colour[2]))
        m_pointColour->recolour(s.colour[0], s.colour[1], s.colour[2]);
    CSceneView* view = View();
    if (view && view->SceneRoot()) {
        const std::shared_ptr<rm::Frame>& root = view->SceneRoot();
        const std::shared_ptr<rm::MeshBuilder> current = view->FinalMesh();
        if (current != s.finalMesh && current) {
            (void)root->DeleteVisual(current); // absent: nothing to take out
            if (view->SceneGroup())
                (void)view->SceneGroup()->DeleteVisual(current);
        }
        if (const std::shared_ptr<rm::Frame>& group = view->SceneGroup()) {
            if (group->GetVisuals() != s.groupVisuals) {
                const auto visuals = group->GetVisuals();
                for (const auto& visual : visuals)
                    (void)group->DeleteVisual(visual); // one of the group's visuals
                for (const auto& visual : s.groupVisuals)
                    (void)group->AddVisual(visual);
            }
            if (group->GetChildren() != s.groupChildren) {
                const auto children = group->GetChildren();
                for (const auto& child : children)
                    (void)group->DeleteChild(child); // one of the group's children
                for (const auto& child : s.groupChildren)
                    (void)group->AddChild(child);
            }
        }
        if (current != s.finalMesh && s.finalMesh) {
            if (s.meshInRoot)
                (void)root->AddVisual(s.finalMesh);
            view->SetFinalMesh(s.finalMesh);
        }

        // The rows as they were, in the marker frame's rows of then.
        const std::shared_ptr<rm::MarkerSet> rows = MarkerRows(*view);
        if (rows != s.markerRows) {
            if (rows)
                (void)view->MarkerFrame()->DeleteVisual(rows); // it is the frame's
            if (s.markerRows)
                (void)view->MarkerFrame()->AddVisual(s.markerRows); // taken out above, or never in
        }
        if (s.markerRows)
            (void)s.markerRows->SetRows(std::move(s.rows)); // its own lists, of one length

        // Markers: take out those the snapshot does not have, put back those missing, name all.
        std::unordered_set<const rm::Visual*> wanted;
        for (const MarkerPlace& place : s.markers)
            wanted.insert(place.marker.get());
        std::unordered_set<const rm::Visual*> present;
        for (const auto& frame : { view->SceneRoot(), view->MarkerFrame() }) {
            if (!frame)
                continue;
            const auto visuals = frame->GetVisuals();
            for (const auto& visual : visuals) {
                if (!MarkedPointOf(*visual))
                    continue;
                if (wanted.count(visual.get()) == 0)
                    (void)frame->DeleteVisual(visual); // one of the frame's visuals
                else
                    present.insert(visual.get());
            }
        }
        for (std::size_t i = 0; i < s.markers.size(); ++i) {
            const MarkerPlace& place = s.markers[i];
            if (!place.marker || !place.frame)
                continue;
            if (MarkedPointOf(*place.marker) != i)
                MarkAsPoint(*place.marker, static_cast<std::uint32_t>(i));
            if (present.count(place.marker.get()) == 0)
                (void)place.frame->AddVisual(place.marker);
        }

        if (view->SelectionMesh() != s.selectionMesh) {
            if (view->SelectionMesh() && view->GridFrame())
                (void)view->GridFrame()->DeleteVisual(view->SelectionMesh()); // absent: nothing to take out
            if (s.selectionMesh && view->GridFrame())
                (void)view->GridFrame()->AddVisual(s.selectionMesh);
            view->SetSelectionMesh(s.selectionMesh);
        }
        view->SetObjectCounter(s.objectCounter);
    }
    if (m_status) {
        m_status->ShowEditMode(m_model.editMode);
        m_status->ShowPointSpacing(m_model.pointSpacing);
    }
    Notify({ ModelChange::Kind::ModelReplaced });
    Notify({ ModelChange::Kind::MaterialChoiceChanged });
}

namespace {

// The settings a step of a whole model leaves as they are (all but New): the edit mode, the point
// spacing and the limits shown when it is undone or redone go into the model it puts back, so an
// undo does not take back a mode or spacing chosen since. Select mode starts with no pending group,
// as choosing it does.
void KeepSettings(ModelStore& into, const ModelStore& shown)
{
    into.pointSpacing = shown.pointSpacing;
    into.spacingSliderPos = shown.spacingSliderPos;
    into.pointLimit = shown.pointLimit;
    into.pendingLimit = shown.pendingLimit;
    if (into.editMode != shown.editMode) {
        if (shown.editMode == kEditSelect)
            into.clearPending();
        into.editMode = shown.editMode;
    }
}

} // namespace

void CEditController::RecordSnapshotStep(std::shared_ptr<Snapshot> before, const char* name, SnapshotKind kind)
{
    if (m_replaying || !before)
        return;
    // The step keeps only the state that is not on show; the model and the scene are the other
    // one. Undo and redo each take what is on show and put the kept state back: the history is
    // last in, first out, so what is on show then is exactly what the step left, and an open of a
    // big model holds no second copy of it.
    HistoryStep step;
    step.name = name;
    step.bytes = before->Bytes() + sizeof(Snapshot) + ModelBytes(m_model) + m_model.pointCount() * sizeof(MarkerPlace);
    struct Other {
        std::shared_ptr<Snapshot> snapshot;
        // Another work's file and saved mark (whole-document steps): the ones of the work not
        // on show. Taken now, before the caller names the new work's file and marks it saved.
        std::string path;
        std::uint64_t savedMark = 0;
    };
    auto other = std::make_shared<Other>(Other{ std::move(before), m_documentPath, m_history.SavedMark() });
    const auto swap = [this, other, kind] {
        std::shared_ptr<Snapshot> shown = TakeSnapshot();
        if (kind != SnapshotKind::New)
            KeepSettings(other->snapshot->model, m_model);
        RestoreSnapshot(*other->snapshot);
        other->snapshot = std::move(shown);
        if (kind != SnapshotKind::Edit) {
            std::swap(m_documentPath, other->path);
            const std::uint64_t mark = m_history.SavedMark();
            m_history.SetSavedMark(other->savedMark);
            other->savedMark = mark;
        }
    };
    step.undo = swap;
    step.redo = swap;
    Record(std::move(step));
}
