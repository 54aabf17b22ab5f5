/*
 * Casts a world ray through a frame subtree and collects, for each visual and holding frame, the
 * nearest face hit. CastRay clears the list, starts from the root's parent world matrix, and
 * CastFrame walks the frames recursively. For each frame it brings the ray into local coordinates
 * with a rigid inverse, so hit distances need no conversion. Each visual is screened by its box
 * with RayMeetsBox, then its faces are split into triangles and tested with HitTriangle. Marker
 * sets go through CastRows, which gives one hit per row. At the end, hits are stable-sorted
 * nearest first.
 */
#include "platform/rm/RayCast.h"

#include "platform/rm/Frame.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/Visual.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace rm {
namespace {

// The growth of a visual's kept box before the exact test of its faces.
constexpr float kBoxGrowth = 1e-4f;

// The shared_from_this casts drop const so the hit can hold owning pointers to the visual and
// frame. The position uses the world origin and direction: t is the same in both spaces.
PickHit HitOf(const Visual& visual, const Frame& frame, int face, float t, const Vector& origin, const Vector& direction)
{
    PickHit hit;
    hit.visual = std::const_pointer_cast<Visual>(std::static_pointer_cast<const Visual>(visual.shared_from_this()));
    hit.frame = std::const_pointer_cast<Frame>(std::static_pointer_cast<const Frame>(frame.shared_from_this()));
    hit.faceIndex = face;
    hit.distance = t;
    // For example, origin (0,0,0), direction (0,0,1) and t = 5 give the position (0,0,5).
    hit.position = VectorAdd(origin, VectorScale(direction, t));
    return hit;
}

// Distance along the ray to triangle (a, b, c), seen from either side.
std::optional<float> HitTriangle(const Vector& o, const Vector& d, const Vector& a, const Vector& b,
                                 const Vector& c)
{
    const Vector e1 = VectorSubtract(b, a);
    const Vector e2 = VectorSubtract(c, a);
    const Vector p = VectorCrossProduct(d, e2);
    const float det = VectorDotProduct(e1, p);
    // A determinant near zero means the ray runs parallel to the triangle's plane. Its sign is not
    // checked, so back faces hit too.
    if (std::fabs(det) < 1e-12f)
        return std::nullopt;
    const float inv = 1.0f / det;
    const Vector s = VectorSubtract(o, a);
    // u and v are barycentric weights of b and c. A point is outside the triangle when either is
    // negative or their sum exceeds 1.
    const float u = VectorDotProduct(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return std::nullopt;
    const Vector q = VectorCrossProduct(s, e1);
    const float v = VectorDotProduct(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return std::nullopt;
    // The returned t may be negative or beyond tMax; callers filter it against their range.
    return VectorDotProduct(e2, q) * inv;
}


// Each row of a marker set is tested as a mesh of its corners would be, and hit on its own, in
// row order: the hits a frame of one marker mesh per row would give.
void CastRows(const MarkerSet& set, const Frame& frame, const Vector& o, const Vector& d, const Vector& origin,
              const Vector& direction, float tMin, float tMax, std::vector<PickHit>& hits)
{
    std::vector<std::uint32_t> rows;
    // The rows near the ray are only candidates; each one is still checked against its own box
    // below.
    set.RowsNearRay(o, d, tMin, tMax, rows);
    const auto& corners = set.Corners();
    // This scratch is reused for every row, so there is one allocation per call.
    std::vector<Vector> at(corners.size());
    for (const std::uint32_t r : rows) {
        if (!RayMeetsBox(o, d, set.RowBox(r), tMin, tMax, kBoxGrowth))
            continue;
        const Vector& p = set.Places()[r];
        for (std::size_t c = 0; c < corners.size(); ++c)
            at[c] = {p.x + corners[c].x, p.y + corners[c].y, p.z + corners[c].z};
        // Starting best at tMax drops hits beyond the range. Because the test is <=, a later face
        // at an equal t replaces an earlier one.
        float best = tMax;
        int bestFace = -1;
        for (std::size_t f = 0; f < set.Triangles().size(); ++f) {
            const auto& tri = set.Triangles()[f];
            const auto t = HitTriangle(o, d, at[tri[0]], at[tri[1]], at[tri[2]]);
            if (t && *t >= tMin && *t <= best) {
                best = *t;
                bestFace = static_cast<int>(f);
            }
        }
        if (bestFace >= 0) {
            hits.push_back(HitOf(set, frame, bestFace, best, origin, direction));
            hits.back().row = r;
        }
    }
}

void CastFrame(const Frame& frame, const Matrix& parentWorld, const Vector& origin, const Vector& direction,
               float tMin, float tMax, std::vector<PickHit>& hits)
{
    // The frame's own transform is applied before its parent's; the result becomes the parent
    // matrix for the children.
    const Matrix world = MatrixMultiply(frame.GetTransform(), parentWorld);
    const Matrix toLocal = RigidInverse(world);
    // A rigid transform keeps lengths, so t is the same in local and world coordinates.
    const Vector o = TransformPoint(origin, toLocal);
    const Vector d = TransformDirection(direction, toLocal);

    // A frame of many visuals finds those near the ray through its index, in the same order.
    std::vector<const Visual*> near;
    // When the frame has no index, near stays unused and every visual in the frame is tested.
    const bool indexed = frame.VisualsNearRay(o, d, tMin, tMax, near);
    const auto& all = frame.GetVisuals();
    const std::size_t count = indexed ? near.size() : all.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Visual* visual = indexed ? near[k] : all[k].get();
        if (const MarkerSet* set = visual->AsMarkerSet()) {
            CastRows(*set, frame, o, d, origin, direction, tMin, tMax, hits);
            continue;
        }
        const auto& vertices = visual->Vertices();
        const auto faceCount = static_cast<std::size_t>(visual->GetFaceCount());
        Box box;
        // Most visuals are small markers the ray passes by: their kept box says so at once.
        if (Failed(visual->GetBox(box)) || !RayMeetsBox(o, d, box, tMin, tMax, kBoxGrowth))
            continue;
        float best = tMax;
        int bestFace = -1;
        for (std::size_t f = 0; f < faceCount; ++f) {
            const auto corners = visual->FaceAt(f).Corners();
            if (corners.size() < 3)
                continue;
            const std::uint32_t first = corners[0].vertex;
            if (first >= vertices.size())
                continue;
            // Each face is split into a fan from corner 0. A triangle naming an out-of-range
            // vertex is skipped, and the hit records the face index, not the triangle.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                const std::uint32_t i1 = corners[k].vertex, i2 = corners[k + 1].vertex;
                if (i1 >= vertices.size() || i2 >= vertices.size())
                    continue;
                const auto t = HitTriangle(o, d, vertices[first], vertices[i1], vertices[i2]);
                if (t && *t >= tMin && *t <= best) {
                    best = *t;
                    bestFace = static_cast<int>(f);
                }
            }
        }
        if (bestFace >= 0)
            hits.push_back(HitOf(*visual, frame, bestFace, best, origin, direction));
    }
    for (const auto& child : frame.GetChildren())
        CastFrame(*child, world, origin, direction, tMin, tMax, hits);
}

} // namespace

bool RayMeetsBox(const Vector& o, const Vector& d, const Box& box, float tMin, float tMax, float grow, float slack)
{
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        // The pad grows with the box's coordinates: with grow 1e-4, lo -10 and hi 10, the pad is
        // 1e-4 * 21 = 0.0021.
        const float pad = grow * (1.0f + std::fabs(lo[axis]) + std::fabs(hi[axis]));
        const float a = lo[axis] - pad, b = hi[axis] + pad;
        // A ray parallel to this slab meets the box only if its origin already lies within the
        // slab.
        if (std::fabs(ds[axis]) < 1e-12f) {
            if (os[axis] < a || os[axis] > b)
                return false;
            continue;
        }
        const float inv = 1.0f / ds[axis];
        float t0 = (a - os[axis]) * inv, t1 = (b - os[axis]) * inv;
        // With a negative direction component the far plane gives the smaller t, so the two are
        // swapped.
        if (t0 > t1)
            std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        // For example, slack 1e-3 and tMax 99 give a tolerance of 0.1 past the far end.
        const float give = slack > 0.0f ? slack * (1.0f + std::fabs(tMax)) : 0.0f;
        if (tMin > tMax + give)
            return false;
    }
    return true;
}

void CastRay(const Frame& root, const Vector& origin, const Vector& direction, float tMin, float tMax,
             std::vector<PickHit>& hits)
{
    hits.clear();
    const auto parent = root.GetParent();
    // When the root has no parent, a default-constructed Matrix is used.
    const Matrix parentWorld = parent ? parent->GetWorldTransform() : Matrix{};
    CastFrame(root, parentWorld, origin, direction, tMin, tMax, hits);
    // Stable sorting keeps traversal order among hits at equal distance.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
}

} // namespace rm
