#include "edit/Picking.h"

#include "edit/EditController.h"
#include "model/ClipTexture.h"
#include "model/ModelStore.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/RM.h"
#include "view/SceneView.h"

#include <QLabel>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

rm::Vector ToRm(Vector v) { return {v.x, v.y, v.z}; }
Vector FromRm(const rm::Vector& v) { return {v.x, v.y, v.z}; }

bool IsFinite(Vector v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The camera position and the world point under (x, y) on the front plane.
bool CameraRay(const CSceneView& view, int x, int y, Vector& camera, Vector& onFront)
{
    const auto& viewport = view.Viewport();
    const auto cameraFrame = viewport ? viewport->GetCamera() : nullptr;
    if (!cameraFrame)
        return false;
    camera = FromRm(cameraFrame->GetPosition(nullptr));
    rm::Vector q;
    if (rm::Failed(viewport->InverseTransform(q, {float(x), float(y), 0.0f, 1.0f})))
        return false;
    onFront = FromRm(q);
    return true;
}

// Grid vertex `index` in world coordinates.
bool GridCorner(const CSceneView& view, int index, Vector& corner)
{
    rm::Vector local;
    if (rm::Failed(view.GridMesh()->GetVertex(index, local)))
        return false;
    corner = FromRm(view.GridFrame()->Transform(local));
    return true;
}

// Told for every refused click or drag: the message box takes the button's release, so a drag
// ends with it, and one event (a mirrored pair, say) tells once.
void ReportModelFull(PlacementTarget& target)
{
    if (target.toldFull)
        return;
    target.toldFull = true;
    if (target.status)
        target.status->TellModelFull(target.model.pointCount() >= target.model.pointLimit ? ModelLimit::Points
                                                                                       : ModelLimit::Group);
}

// The marker's corners around P and their normals, in vertex order; each triangle pairs a
// vertex with the normal of the same number, and the last four are the first four reversed.
// The name of the marker frame's rows (not a number: no point's marker mesh).
constexpr const char* kMarkerRowsName = "markerRows";

constexpr float kMarkerOffsets[4][3] = {
    {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.0f, 0.0f, 0.5f}, {0.0f, -0.5f, -0.5f}};
constexpr rm::Vector kMarkerNormals[4] = {
    {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-0.5345225f, 0.8017837f, 0.2672612f}, {-0.5f, 0.8320503f, 0.0f}};
constexpr std::uint32_t kMarkerTriangles[8][3] = {
    {0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {2, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 3, 1}};

// The point whose marker `hit` is: a row of the marker frame's rows, or a marker mesh of a point
// of the model hung in the scene root or the marker frame. Anything else (the final mesh, the
// grid, the selection box, kept or imported meshes, whatever their names) is no point.
std::optional<std::uint32_t> MarkedPoint(const CSceneView& view, const ModelStore& model, const rm::PickHit& hit)
{
    if (hit.visual && hit.visual->AsMarkerSet() && hit.frame == view.MarkerFrame()) {
        if (hit.row >= model.pointCount())
            return std::nullopt;
        return hit.row;
    }
    if (!hit.visual || !std::dynamic_pointer_cast<rm::MeshBuilder>(hit.visual))
        return std::nullopt;
    if (hit.frame != view.SceneRoot() && hit.frame != view.MarkerFrame())
        return std::nullopt;
    const std::optional<std::uint32_t> index = MarkedPointOf(*hit.visual);
    if (!index || *index >= model.pointCount())
        return std::nullopt;
    return index;
}

} // namespace

void MouseReadouts::Show(Vector p) const
{
    const auto show = [](QLabel* label, float value) {
        if (label)
            label->setText(QString::asprintf("%.6f", double(value)));
    };
    show(x, p.x);
    show(y, p.y);
    show(z, p.z);
}

std::optional<Vector> GridPlanePoint(const CSceneView& view, int x, int y)
{
    if (!view.GridMesh() || !view.GridFrame())
        return std::nullopt;
    Vector c, q;
    if (!CameraRay(view, x, y, c, q))
        return std::nullopt;
    Vector a, b, d;
    if (!GridCorner(view, 0, a) || !GridCorner(view, 8, b) || !GridCorner(view, 80, d))
        return std::nullopt;
    const Vector n = PlaneNormal(a, b, d);
    const float planeOffset = static_cast<float>(DotProduct(n, b));
    // A ray along the plane (or a grid without area) meets it nowhere.
    if (DotProduct(n, {q.x - c.x, q.y - c.y, q.z - c.z}) == 0.0)
        return std::nullopt;
    const Vector p = IntersectLinePlane(n, c, q, planeOffset);
    if (!IsFinite(p))
        return std::nullopt;
    return p;
}

std::optional<Vector> GridPointUnderMouse(const CSceneView& view, int x, int y, const MouseReadouts& readouts)
{
    const std::optional<Vector> p = GridPlanePoint(view, x, y);
    if (p)
        readouts.Show(*p);
    return p;
}

// The eight triangles as MeshBuilder::AddFaces takes them: a vertex and the normal of the same
// number at each corner.
constexpr auto kMarkerFaceData = [] {
    std::array<std::uint32_t, 8 * 7 + 1> data{};
    std::size_t at = 0;
    for (const auto& triangle : kMarkerTriangles) {
        data[at++] = 3;
        for (const std::uint32_t corner : triangle) {
            data[at++] = corner; // vertex
            data[at++] = corner; // normal
        }
    }
    data[at] = 0;
    return data;
}();

std::shared_ptr<rm::Material> MarkerMaterial()
{
    auto material = rm::Material::Create(1.0f);
    material->SetAmbient(1.0f, 1.0f, 1.0f);
    material->SetEmissive(1.0f, 1.0f, 1.0f);
    return material;
}

std::shared_ptr<rm::MeshBuilder> CreatePointMarker(Vector p, std::uint8_t red, std::uint8_t green,
                                                   std::uint8_t blue, const std::shared_ptr<rm::Material>& material)
{
    auto marker = rm::MeshBuilder::Create();
    if (!marker)
        return nullptr;
    rm::Vector vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {p.x + kMarkerOffsets[i][0], p.y + kMarkerOffsets[i][1], p.z + kMarkerOffsets[i][2]};
    // The looks first: the packed faces take them.
    // rm results ignored: a new builder takes any material and colour
    (void)marker->SetMaterial(material ? material : MarkerMaterial());
    (void)marker->SetColor(0xFF000000u | (rm::Color(red) << 16) | (rm::Color(green) << 8) | rm::Color(blue));
    if (rm::Failed(marker->AddFaces(vertices, kMarkerNormals, kMarkerFaceData)))
        return nullptr;
    return marker;
}

std::shared_ptr<rm::MarkerSet> CreateMarkerRows(std::vector<rm::Vector> places, std::uint8_t red,
                                                std::uint8_t green, std::uint8_t blue)
{
    rm::Vector corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {kMarkerOffsets[i][0], kMarkerOffsets[i][1], kMarkerOffsets[i][2]};
    std::array<rm::MarkerSet::Triangle, 8> triangles;
    for (std::size_t t = 0; t < triangles.size(); ++t)
        triangles[t] = {kMarkerTriangles[t][0], kMarkerTriangles[t][1], kMarkerTriangles[t][2]};
    auto rows = rm::MarkerSet::Create(corners, triangles); // the shape's corners are all named
    rows->SetName(kMarkerRowsName);
    (void)rows->SetMaterial(MarkerMaterial()); // any material is taken
    (void)rows->SetQuality(rm::RENDER_UNLITFLAT);
    (void)rows->SetRows(std::move(places), 0xFF000000u | (rm::Color(red) << 16) | (rm::Color(green) << 8) | rm::Color(blue));
    return rows;
}

std::shared_ptr<rm::MarkerSet> MarkerRows(const CSceneView& view)
{
    if (!view.MarkerFrame())
        return nullptr;
    for (const auto& visual : view.MarkerFrame()->GetVisuals())
        if (visual->AsMarkerSet())
            return std::static_pointer_cast<rm::MarkerSet>(visual);
    return nullptr;
}

std::shared_ptr<rm::MeshBuilder> LiftMarkerRow(CSceneView& view, std::uint32_t index)
{
    const std::shared_ptr<rm::MarkerSet> rows = MarkerRows(view);
    if (!rows || !rows->Shown(index))
        return nullptr;
    const rm::Vector& p = rows->Places()[index];
    const rm::Color c = rows->RowColors()[index];
    auto marker = CreatePointMarker({p.x, p.y, p.z}, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c),
                                    rows->GetMaterial());
    if (!marker)
        return nullptr;
    (void)marker->SetQuality(rm::RENDER_UNLITFLAT); // any quality is taken
    MarkAsPoint(*marker, index);
    (void)view.MarkerFrame()->AddVisual(marker); // a new marker is held by no frame yet
    (void)rows->SetShown(index, false);          // the row is there
    return marker;
}

namespace {
// The high half of a marker's app data says that the low half is a point number.
constexpr std::uint64_t kPointMark = std::uint64_t{0x706F696E} << 32;
} // namespace

void MarkAsPoint(rm::Object& marker, std::uint32_t index)
{
    marker.SetAppData(kPointMark | index);
    marker.SetName(std::to_string(index));
}

std::optional<std::uint32_t> MarkedPointOf(const rm::Object& visual)
{
    const std::uint64_t data = visual.GetAppData();
    if ((data & ~std::uint64_t{0xFFFFFFFF}) != kPointMark)
        return std::nullopt;
    return static_cast<std::uint32_t>(data);
}

PlaceResult AddPoint(PlacementTarget& target, Vector p, Point2 mouse)
{
    CSceneView& view = target.view;
    ModelStore& model = target.model;
    if (!view.SceneRoot() || !view.FinalMesh())
        return PlaceResult::Ignored;
    // Checked first, so that a full model gets no marker and no final-mesh vertex either.
    if (!model.canPlacePoint()) {
        ReportModelFull(target);
        return PlaceResult::Full;
    }
    const CClipTexture& colour = target.pointColour;
    auto marker = CreatePointMarker(p, colour.red, colour.green, colour.blue);
    if (!marker)
        return PlaceResult::Ignored;
    const std::uint32_t index = model.pointCount();
    // The model first: without memory for one more point nothing else changes either.
    if (!model.recordPlacedPoint(p, mouse)) {
        ReportModelFull(target);
        return PlaceResult::Full;
    }
    // rm result ignored: valid marker and scene; a refused call leaves the marker as it was
    (void)view.SceneRoot()->AddVisual(marker);
    (void)marker->SetQuality(rm::RENDER_UNLITFLAT);
    view.FinalMesh()->AddVertex(p.x, p.y, p.z);
    view.FinalMesh()->AddNormal(1.0f, 1.0f, 0.0f);
    MarkAsPoint(*marker, index);
    return PlaceResult::Placed;
}

PlaceResult PlacePoint(PlacementTarget& target, bool buttonDown, Vector p, Point2 mouse)
{
    if (!buttonDown || !(target.view.ViewSpacing() > 0.0f))
        return PlaceResult::Ignored;
    ModelStore& model = target.model;
    const float spacing = model.pointSpacing;
    bool accepted = true;
    if (spacing > 0.0f) {
        const Vector& last = model.lastPlaced;
        const float step = std::max({std::fabs(p.x - last.x), std::fabs(p.y - last.y), std::fabs(p.z - last.z)});
        accepted = step >= spacing;
    }
    PlaceResult result = PlaceResult::TooClose;
    if (accepted) {
        result = AddPoint(target, p, mouse);
        // The spacing counts from points that were really placed.
        if (result == PlaceResult::Placed && spacing > 0.0f)
            model.lastPlaced = p;
    }
    target.view.RenderFrame();
    return result;
}

PickResult PickPoint(PlacementTarget& target, int x, int y)
{
    PickResult result;
    Vector c, q;
    if (!CameraRay(target.view, x, y, c, q))
        return result;
    const auto scene = target.view.Viewport()->GetCamera()->GetScene();
    std::vector<rm::PickHit> hits;
    const rm::Vector direction{q.x - c.x, q.y - c.y, q.z - c.z};
    if (rm::Failed(scene->RayPick(nullptr, ToRm(c), direction, hits)))
        return result;
    // Only point markers are picked: the nearest one along the ray, whatever lies in front of it
    // (the grid, the model's own faces, kept or imported meshes).
    ModelStore& model = target.model;
    std::shared_ptr<rm::MeshBuilder> mesh;
    std::uint32_t index = 0;
    for (const rm::PickHit& hit : hits) {
        if (const auto point = MarkedPoint(target.view, model, hit)) {
            // A row becomes a mesh of its own: the selection and its edits work on one mesh.
            mesh = hit.visual->AsMarkerSet() ? LiftMarkerRow(target.view, *point)
                                             : std::static_pointer_cast<rm::MeshBuilder>(hit.visual);
            index = *point;
            break;
        }
    }
    if (!mesh)
        return result;

    model.selectedMarker = mesh;
    model.selectedPoint = static_cast<std::int32_t>(index);
    result.selected = true;
    result.point = model.selectedPoint;
    result.added = model.appendPending(static_cast<std::uint32_t>(model.selectedPoint), {x, y});
    if (!result.added)
        ReportModelFull(target);
    return result;
}

void DragSelectionMesh(CSceneView& view, Vector& lastDrag, Vector g)
{
    if (!(view.ViewSpacing() > 0.0f) || !view.SelectionMesh() || !view.GridFrame())
        return;
    // The world step, seen in the coordinates of the frame that holds the mesh.
    const rm::Vector origin = view.GridFrame()->InverseTransform({0.0f, 0.0f, 0.0f});
    const rm::Vector moved = view.GridFrame()->InverseTransform({g.x - lastDrag.x, g.y - lastDrag.y, g.z - lastDrag.z});
    // rm result ignored: valid marker and scene; a refused call leaves the marker as it was
    (void)view.SelectionMesh()->Translate(moved.x - origin.x, moved.y - origin.y, moved.z - origin.z);
    lastDrag = g;
}
