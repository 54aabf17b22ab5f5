/*
 * Finds where the pointer snaps on screen: model points, then edge midpoints of the final mesh,
 * then the nearest crossing of the scene's grid. SnapProjection maps world positions to viewport
 * pixels. SnapIndex projects every point and edge midpoint through it and counting-sorts them into
 * reach-sized screen cells, so a query only scans the cells next to it. SnapFinder keeps one index
 * and rebuilds it only when the projection, point count, mesh or its change or face count differ
 * from the last build. Mark then draws a diamond at the chosen position in a frame under the scene
 * root.
 */
#include "edit/Snapping.h"

#include "model/ModelStore.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Viewport.h"
#include "platform/rm/Visual.h"
#include "view/SceneView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

Vector FromRm(const rm::Vector& v) { return {v.x, v.y, v.z}; }

Vector Add(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector Sub(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector Scaled(Vector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Summed in double so the grid's determinant loses less to rounding when the steps are long or
// nearly parallel.
double Dot(Vector a, Vector b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

bool Finite(Vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Grid vertex 0 is the corner of the first row and column; vertex 1 is the next along the row
// and vertex 9 the next down the column (a 9 x 9 picture).
constexpr int kGridNextAcross = 1;
constexpr int kGridNextDown = 9;

// The mark's colour: none of the point colours' start values, and bright on the black view.
constexpr rm::Color kMarkColour = 0xFFFFD700u;
// Half the size of the mark's diamond, in world units: round a point marker (about one unit).
constexpr float kMarkRadius = 1.5f;

} // namespace

// Applies the three rows as a world-to-camera affine map, then divides by depth: camera (2, 1, 10)
// with scale 100 and centre (320, 240) gives x = 340 and y = 230, since screen y grows downward.
bool SnapProjection::ToScreen(Vector p, float& x, float& y, float& depth) const
{
    const float cx = rows[0][0] * p.x + rows[0][1] * p.y + rows[0][2] * p.z + rows[0][3];
    const float cy = rows[1][0] * p.x + rows[1][1] * p.y + rows[1][2] * p.z + rows[1][3];
    const float cz = rows[2][0] * p.x + rows[2][1] * p.y + rows[2][2] * p.z + rows[2][3];
    // Written negated so a NaN depth is refused along with anything nearer than the front plane.
    if (!(cz >= front))
        return false;
    x = centreX + cx / cz * scale;
    y = centreY - cy / cz * scale;
    depth = cz;
    return std::isfinite(x) && std::isfinite(y);
}

// Builds the three rows from where InverseTransform sends the world origin and unit axes, which
// holds only while that transform is affine; gives nullopt without a camera or with an empty
// viewport.
std::optional<SnapProjection> SnapProjection::Of(const rm::Viewport& viewport)
{
    const auto camera = viewport.GetCamera();
    if (!camera || viewport.GetWidth() <= 0 || viewport.GetHeight() <= 0)
        return std::nullopt;
    SnapProjection projection;
    // The camera's transform is rigid (or at least affine): its columns are where the world's
    // origin and axes go.
    const Vector o = FromRm(camera->InverseTransform({0, 0, 0}));
    const Vector ex = Sub(FromRm(camera->InverseTransform({1, 0, 0})), o);
    const Vector ey = Sub(FromRm(camera->InverseTransform({0, 1, 0})), o);
    const Vector ez = Sub(FromRm(camera->InverseTransform({0, 0, 1})), o);
    const Vector columns[4] = {ex, ey, ez, o};
    for (int c = 0; c < 4; ++c) {
        projection.rows[0][c] = columns[c].x;
        projection.rows[1][c] = columns[c].y;
        projection.rows[2][c] = columns[c].z;
    }
    // With a 640 x 480 viewport, front 1 and field 0.5, half is 240 and scale is 480 pixels per
    // unit of x/z.
    const float half = std::min(viewport.GetWidth(), viewport.GetHeight()) / 2.0f;
    projection.scale = viewport.GetFront() / viewport.GetField() * half;
    projection.left = float(viewport.GetX());
    projection.top = float(viewport.GetY());
    projection.width = float(viewport.GetWidth());
    projection.height = float(viewport.GetHeight());
    projection.centreX = projection.left + projection.width / 2.0f;
    projection.centreY = projection.top + projection.height / 2.0f;
    projection.front = viewport.GetFront();
    return projection;
}

// Solves the 2 x 2 normal equations for the steps along across and down by Cramer's rule and
// rounds each: across (2,0,0), down (0,0,3), offset (5,7,4) gives a = round(2.5) = 3 and b =
// round(1.33) = 1, so origin + (6,0,3); the off-plane 7 drops out.
Vector SnapGrid::NearestCrossing(Vector p) const
{
    // p - origin = a * across + b * down, solved in the plane (the steps need not be square).
    const Vector d = Sub(p, origin);
    const double aa = Dot(across, across), ab = Dot(across, down), bb = Dot(down, down);
    const double da = Dot(d, across), db = Dot(d, down);
    const double det = aa * bb - ab * ab;
    // Parallel or zero-length steps, or a NaN determinant, leave no plane to solve in, so the
    // origin is returned.
    if (!(std::fabs(det) > 0.0))
        return origin;
    const double a = std::round((da * bb - db * ab) / det);
    const double b = std::round((db * aa - da * ab) / det);
    return Add(origin, Add(Scaled(across, float(a)), Scaled(down, float(b))));
}

// Reads grid vertices 0, 1 and 9 and moves them into world space with the grid frame's transform;
// any missing vertex or non-finite result gives no grid.
std::optional<SnapGrid> SnapGrid::Of(const CSceneView& view)
{
    const auto& mesh = view.GridMesh();
    const auto& frame = view.GridFrame();
    if (!mesh || !frame)
        return std::nullopt;
    rm::Vector v0, v1, v9;
    if (rm::Failed(mesh->GetVertex(0, v0)) || rm::Failed(mesh->GetVertex(kGridNextAcross, v1))
        || rm::Failed(mesh->GetVertex(kGridNextDown, v9)))
        return std::nullopt;
    SnapGrid grid;
    grid.origin = FromRm(frame->Transform(v0));
    grid.across = Sub(FromRm(frame->Transform(v1)), grid.origin);
    grid.down = Sub(FromRm(frame->Transform(v9)), grid.origin);
    if (!Finite(grid.origin) || !Finite(grid.across) || !Finite(grid.down))
        return std::nullopt;
    return grid;
}

// None, and any kind the switch does not list, gives an empty string.
std::string SnapTarget::Describe() const
{
    switch (kind) {
    case SnapKind::Point:
        return "point " + std::to_string(point);
    case SnapKind::EdgeMidpoint:
        return "edge " + std::to_string(edgeFrom) + "-" + std::to_string(edgeTo);
    case SnapKind::Grid:
        return "grid";
    case SnapKind::None:
        break;
    }
    return {};
}

// The shift by one reach puts the band just left of or above the viewport in cell 0; clamping
// sends anything farther into the edge cells. With reach 10 and left 0, x = -5 maps to column 0
// and x = 25 to column 3.
int SnapIndex::Cell(float x, float y) const
{
    const int c = std::clamp(int((x - m_projection.left + kSnapReachPixels) / kSnapReachPixels), 0, m_columns - 1);
    const int r = std::clamp(int((y - m_projection.top + kSnapReachPixels) / kSnapReachPixels), 0, m_rows - 1);
    return r * m_columns + c;
}

// After counting, starts[c] is the first slot of cell c and its last entry is the total; items
// keep their input order within a cell.
void SnapIndex::Bucket(std::vector<Item>& items, std::vector<Item>& sorted, std::vector<std::uint32_t>& starts) const
{
    // A counting sort by cell: two passes, no comparisons.
    starts.assign(std::size_t(m_columns) * m_rows + 1, 0);
    for (const Item& item : items)
        ++starts[Cell(item.x, item.y) + 1];
    for (std::size_t c = 1; c < starts.size(); ++c)
        starts[c] += starts[c - 1];
    sorted.resize(items.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const Item& item : items)
        sorted[next[Cell(item.x, item.y)]++] = item;
    items.clear(); // its memory is kept for the next build: fresh pages cost more than the work
}

void SnapIndex::Build(const SnapProjection& projection, const ModelStore& model, const rm::Visual* mesh)
{
    m_projection = projection;
    // One cell of the reach's size per side, and one more on each side for what lies just
    // outside the viewport but within reach of its edge.
    m_columns = std::max(1, int(std::ceil(projection.width / kSnapReachPixels)) + 2);
    m_rows = std::max(1, int(std::ceil(projection.height / kSnapReachPixels)) + 2);
    // Items projected outside this reach-widened rectangle are dropped, so every kept item falls
    // in a real cell rather than a clamped one.
    const float minX = projection.left - kSnapReachPixels, maxX = projection.left + projection.width + kSnapReachPixels;
    const float minY = projection.top - kSnapReachPixels, maxY = projection.top + projection.height + kSnapReachPixels;
    const auto onScreen = [&](Vector p, Item& item) {
        return projection.ToScreen(p, item.x, item.y, item.depth) && item.x >= minX && item.x <= maxX
               && item.y >= minY && item.y <= maxY;
    };

    // Only the pointer is kept: the model must outlive the index and be unchanged when Find reads
    // positions from it.
    m_model = &model;
    // Points and edges share one scratch vector, which Bucket empties after each use.
    std::vector<Item>& items = m_scratch;
    const std::uint32_t count = model.pointCount();
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Item item;
        item.from = item.to = i;
        if (onScreen(model.point(i), item))
            items.push_back(item);
    }
    Bucket(items, m_points, m_pointStarts);

    if (mesh) {
        const int faces = mesh->GetFaceCount();
        // Four edges per face is only a starting guess; push_back grows beyond it.
        items.reserve(std::size_t(faces) * 4);
        for (int f = 0; f < faces; ++f) {
            const rm::FaceRecord face = mesh->FaceAt(std::size_t(f));
            for (std::uint32_t k = 0; k < face.count; ++k) {
                std::uint32_t a = face.corners[k].vertex;
                // The last corner pairs with the first, closing the face's loop.
                std::uint32_t b = face.corners[k + 1 < face.count ? k + 1 : 0].vertex;
                // Degenerate edges and corners naming no model point are skipped.
                if (a == b || a >= count || b >= count)
                    continue;
                // An edge of two faces is met twice; both entries name it from its lower end
                // and are equally near, so either answers.
                if (a > b)
                    std::swap(a, b);
                Item item;
                item.from = a;
                item.to = b;
                if (onScreen(Scaled(Add(model.point(a), model.point(b)), 0.5f), item))
                    items.push_back(item);
            }
        }
    }
    Bucket(items, m_edges, m_edgeStarts);
}

// Because cells are one reach wide, anything within reach of the query lies in its own cell or one
// of the eight around it, so only those are scanned.
std::optional<SnapIndex::Item> SnapIndex::Nearest(const std::vector<Item>& items,
                                                  const std::vector<std::uint32_t>& starts, float x, float y) const
{
    // A zero column count would make the division below undefined.
    if (items.empty() || m_columns == 0)
        return std::nullopt;
    const int cell = Cell(x, y);
    const int c0 = cell % m_columns, r0 = cell / m_columns;
    const float reach2 = kSnapReachPixels * kSnapReachPixels;
    const Item* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int r = std::max(0, r0 - 1); r <= std::min(m_rows - 1, r0 + 1); ++r)
        for (int c = std::max(0, c0 - 1); c <= std::min(m_columns - 1, c0 + 1); ++c) {
            const int k = r * m_columns + c;
            for (std::uint32_t i = starts[k]; i < starts[k + 1]; ++i) {
                const Item& item = items[i];
                const float dx = item.x - x, dy = item.y - y;
                const float d = dx * dx + dy * dy;
                if (d > reach2)
                    continue;
                // The nearest on the screen; of equals the nearer to the camera, then the lower number.
                if (!best || d < bestDistance || (d == bestDistance && (item.depth < best->depth ||
                        (item.depth == best->depth && (item.from < best->from ||
                            (item.from == best->from && item.to < best->to)))))) {
                    best = &item;
                    bestDistance = d;
                }
            }
        }
    if (!best)
        return std::nullopt;
    return *best;
}

// Points win over edges and edges over the grid; a grid crossing is tried only with a finite plane
// position, and with nothing found the kind stays as default-constructed.
SnapTarget SnapIndex::Find(float x, float y, const std::optional<SnapGrid>& grid, std::optional<Vector> onPlane) const
{
    SnapTarget target;
    if (const auto point = Nearest(m_points, m_pointStarts, x, y)) {
        target.kind = SnapKind::Point;
        target.point = point->from;
        target.position = m_model->point(point->from);
        return target;
    }
    if (const auto edge = Nearest(m_edges, m_edgeStarts, x, y)) {
        target.kind = SnapKind::EdgeMidpoint;
        target.edgeFrom = edge->from;
        target.edgeTo = edge->to;
        target.position = Scaled(Add(m_model->point(edge->from), m_model->point(edge->to)), 0.5f);
        return target;
    }
    if (grid && onPlane && Finite(*onPlane)) {
        const Vector crossing = grid->NearestCrossing(*onPlane);
        if (Finite(crossing)) {
            target.kind = SnapKind::Grid;
            target.position = crossing;
        }
    }
    return target;
}

// Builds a new index for each call, unlike SnapFinder, which reuses its own.
SnapTarget FindSnapTarget(const SnapProjection& projection, const ModelStore& model, const rm::Visual* mesh,
                          const std::optional<SnapGrid>& grid, float x, float y, std::optional<Vector> onPlane)
{
    SnapIndex index;
    index.Build(projection, model, mesh);
    return index.Find(x, y, grid, onPlane);
}

SnapFinder::SnapFinder() = default;
SnapFinder::~SnapFinder() = default;

// The grid is read again on each call, while the index is rebuilt only when the key differs from
// the last build.
SnapTarget SnapFinder::Find(const CSceneView& view, const ModelStore& model, int x, int y, std::optional<Vector> onPlane)
{
    if (!view.Viewport())
        return {};
    const std::optional<SnapProjection> projection = SnapProjection::Of(*view.Viewport());
    if (!projection)
        return {};
    const rm::Visual* mesh = view.FinalMesh().get();
    const Key key{*projection, model.pointCount(), mesh, mesh ? mesh->ChangeCount() : 0,
                  mesh ? mesh->GetFaceCount() : 0};
    if (!m_key || !(*m_key == key)) {
        m_index.Build(*projection, model, mesh);
        m_key = key;
    }
    return m_index.Find(float(x), float(y), SnapGrid::Of(view), onPlane);
}

bool SnapFinder::MarkShown() const { return m_markShown; }

// m_markShown records whether the frame holds the mark, so AddVisual and DeleteVisual each happen
// once per change of state.
void SnapFinder::Mark(CSceneView& view, const SnapTarget& target)
{
    const std::shared_ptr<rm::Frame>& root = view.SceneRoot();
    const bool show = root && target.kind != SnapKind::None;
    // A new scene (or none) takes the old mark's frame with it.
    if (m_markFrame && (!root || m_markFrame->GetParent() != root)) {
        if (const auto parent = m_markFrame->GetParent())
            (void)parent->DeleteChild(m_markFrame); // it is the parent's child
        m_markFrame.reset();
        m_markShown = false;
    }
    if (!show) {
        if (m_markFrame && m_markShown)
            (void)m_markFrame->DeleteVisual(m_mark); // the frame holds it while shown
        m_markShown = false;
        return;
    }
    if (!m_mark) {
        // A diamond (octahedron) drawn from both sides, unlit in the mark's colour.
        const std::array<rm::Vector, 6> corners{{{kMarkRadius, 0, 0}, {-kMarkRadius, 0, 0}, {0, kMarkRadius, 0},
                                                 {0, -kMarkRadius, 0}, {0, 0, kMarkRadius}, {0, 0, -kMarkRadius}}};
        // Every corner names normal 0, the only normal, and the mesh is given an unlit flat
        // quality.
        const std::array<rm::Vector, 1> normals{{{0, 0, -1}}};
        const std::uint32_t triangles[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                               {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
        std::vector<std::uint32_t> data;
        // The face list is a corner count, then vertex and normal pairs, so the first face reads
        // 3, 0, 0, 2, 0, 4, 0; the second pass reverses each winding so the back sides draw, and a
        // trailing 0 ends the list.
        for (int side = 0; side < 2; ++side)
            for (const auto& t : triangles) {
                data.push_back(3);
                for (int k = 0; k < 3; ++k) {
                    data.push_back(side == 0 ? t[k] : t[2 - k]);
                    data.push_back(0);
                }
            }
        data.push_back(0);
        m_mark = rm::MeshBuilder::Create();
        auto material = rm::Material::Create(1.0f);
        material->SetEmissive(1.0f, 1.0f, 1.0f);
        (void)m_mark->SetMaterial(material);   // a new builder takes any material and colour
        (void)m_mark->SetColor(kMarkColour);
        (void)m_mark->SetQuality(rm::RENDER_UNLITFLAT);
        (void)m_mark->AddFaces(corners, normals, data); // the data names only corners it has
    }
    // The mark's frame is created under the root only once and is kept while the scene stays the
    // same.
    if (!m_markFrame)
        m_markFrame = rm::Frame::Create(root);
    (void)m_markFrame->SetPosition(nullptr, target.position.x, target.position.y, target.position.z); // any finite place
    if (!m_markShown)
        (void)m_markFrame->AddVisual(m_mark); // a new visual for the frame
    m_markShown = true;
}
