/*
 * Vector helpers on float vectors that do their arithmetic in double and round to float only when
 * storing. Smooth vertex normals come from indexed triangle lists with 16-bit or 32-bit indices,
 * and both sizes go through one template.
 */
#include "geometry/Geometry.h"

#include <cmath>
#include <vector>

namespace {

// Products of floats are exact in double, so each component is rounded once, when stored.
Vector Cross(double ux, double uy, double uz, double vx, double vy, double vz)
{
    return {static_cast<float>(uy * vz - uz * vy),
            static_cast<float>(uz * vx - ux * vz),
            static_cast<float>(ux * vy - uy * vx)};
}

Vector Minus(Vector a, Vector b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

} // namespace

Vector PlaneNormal(Vector a, Vector b, Vector c)
{
    // (a−b)×(c−b): swapping a and c turns the normal to the other side.
    return CrossProduct(Minus(a, b), Minus(c, b));
}

double DotProduct(Vector a, Vector b)
{
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

Vector CrossProduct(Vector a, Vector b)
{
    return Cross(a.x, a.y, a.z, b.x, b.y, b.z);
}

double VectorLength(Vector a)
{
    return std::sqrt(DotProduct(a, a));
}

Vector Normalize(Vector a)
{
    const double length = VectorLength(a);
    return {static_cast<float>(a.x / length), static_cast<float>(a.y / length), static_cast<float>(a.z / length)};
}

// The plane is n·x = d and the line runs through p0 and p1. t is (d − n·p0)/(n·(p1−p0)), where t=0
// is p0 and t=1 is p1. With n=(0,0,1), d=2, p0=(0,0,0) and p1=(0,0,4), along=4, t=0.5 and the
// result is (0,0,2). t is rounded to float before use.
Vector IntersectLinePlane(Vector n, Vector p0, Vector p1, float d)
{
    const double dx = static_cast<double>(p1.x) - p0.x;
    const double dy = static_cast<double>(p1.y) - p0.y;
    const double dz = static_cast<double>(p1.z) - p0.z;
    const double along = static_cast<double>(n.x) * dx + static_cast<double>(n.y) * dy + static_cast<double>(n.z) * dz;
    const float t = static_cast<float>((d - DotProduct(n, p0)) / along);
    return {static_cast<float>(p0.x + t * dx), static_cast<float>(p0.y + t * dy), static_cast<float>(p0.z + t * dz)};
}

namespace {

template <typename Index>
void AccumulateVertexNormals(std::span<MeshVertex> vertices, std::span<const Index> indices)
{
    std::vector<Vector> sums(vertices.size());
    // Reads indices three at a time. One or two indices left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Index a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A triangle with an index past the vertices is skipped, not read out of range.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size())
            continue;
        const Vector e1 = Minus(vertices[b].position, vertices[a].position);
        // (b−a)×(c−b) points the same way as (b−a)×(c−a), so the normal follows the winding a→b→c.
        const Vector e2 = Minus(vertices[c].position, vertices[b].position);
        const Vector cross = CrossProduct(e1, e2);
        const double length = VectorLength(cross);
        // A triangle without area has no direction to give.
        if (!(length > 0.0) || !std::isfinite(length))
            continue;
        // Unit length gives every triangle an equal vote, whatever its area.
        const Vector unit = Normalize(cross);
        for (const Index v : {a, b, c}) {
            sums[v].x += unit.x;
            sums[v].y += unit.y;
            sums[v].z += unit.z;
        }
    }
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        Vector sum = sums[v];
        // A vertex used by no triangle, or whose triangles cancel (two opposite faces sum to 0),
        // gets (0,0,1) in place of a direction it does not have.
        if (VectorLength(sum) < 0.1)
            sum = {0.0f, 0.0f, 1.0f};
        vertices[v].normal = Normalize(sum);
    }
}

} // namespace

void ComputeVertexNormals(std::span<MeshVertex> vertices, std::span<const std::uint16_t> indices)
{
    AccumulateVertexNormals(vertices, indices);
}

void ComputeVertexNormals(std::span<MeshVertex> vertices, std::span<const std::uint32_t> indices)
{
    AccumulateVertexNormals(vertices, indices);
}
