#include "geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void ExpectVector(Vector actual, Vector expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

std::vector<MeshVertex> Vertices(std::initializer_list<Vector> positions)
{
    std::vector<MeshVertex> vertices;
    for (const Vector& p : positions)
        vertices.push_back({p, {7.0f, 7.0f, 7.0f}, 0.25f, 0.75f});
    return vertices;
}

} // namespace

TEST(PlaneNormal, GridCornersGiveUnnormalisedNormalTowardsZ)
{
    ExpectVector(PlaneNormal({-40, 40, 0}, {40, 40, 0}, {40, -40, 0}), {0, 0, 6400});
}

TEST(PlaneNormal, EdgesRunFromTheMiddlePoint)
{
    const Vector a{1, 0, 0}, b{0, 0, 0}, c{0, 1, 1};
    const Vector n = PlaneNormal(a, b, c);
    ExpectVector(n, {0, -1, 1});
    EXPECT_DOUBLE_EQ(DotProduct(n, a), 0.0);
    EXPECT_DOUBLE_EQ(DotProduct(n, c), 0.0);
    // Swapping the outer points turns the normal round.
    ExpectVector(PlaneNormal(c, b, a), {0, 1, -1});
}

TEST(PlaneNormal, CollinearPointsGiveZero)
{
    ExpectVector(PlaneNormal({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), {0, 0, 0});
}

TEST(VectorMath, DotAccumulatesInDouble)
{
    // In float, 1e8 + 1 - 1e8 loses the 1.
    EXPECT_DOUBLE_EQ(DotProduct({1e8f, 1.0f, -1e8f}, {1, 1, 1}), 1.0);
    EXPECT_DOUBLE_EQ(VectorLength({3, 4, 12}), 13.0);
    ExpectVector(Normalize({0, 3, 4}), {0, 0.6f, 0.8f});
    ExpectVector(CrossProduct({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
}

TEST(IntersectLinePlane, CameraRayMeetsGridAtEightyOne)
{
    const Vector n{0, 0, 6400};
    const Vector p = IntersectLinePlane(n, {0, 0, -81}, {0.1f, 0.2f, -80}, 0.0f);
    ExpectVector(p, {8.1f, 16.2f, 0});
}

TEST(IntersectLinePlane, IntersectionMayLieBehindTheFirstPoint)
{
    // Plane z = 5 with d taken from the normal as the picking code does.
    const Vector n = PlaneNormal({-1, 1, 5}, {1, 1, 5}, {1, -1, 5});
    const float d = static_cast<float>(DotProduct(n, {1, 1, 5}));
    ExpectVector(IntersectLinePlane(n, {2, 0, 10}, {2, 0, 20}, d), {2, 0, 5});
    ExpectVector(IntersectLinePlane(n, {0, 0, 0}, {1, 1, 1}, d), {5, 5, 5});
}

TEST(ComputeVertexNormals, SingleTriangleFacesZ)
{
    auto vertices = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::uint16_t indices[] = {0, 1, 2};
    ComputeVertexNormals(vertices, indices);
    for (const MeshVertex& v : vertices) {
        ExpectVector(v.normal, {0, 0, 1});
        EXPECT_EQ(v.u, 0.25f);
        EXPECT_EQ(v.v, 0.75f);
    }
    ExpectVector(vertices[1].position, {1, 0, 0});
}

TEST(ComputeVertexNormals, UnusedAndCancellingVerticesFallBackToZ)
{
    // Vertices 0-2 carry two triangles of opposite winding; vertex 3 is in no triangle.
    auto vertices = Vertices({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}});
    const std::uint16_t indices[] = {0, 1, 2, 2, 1, 0};
    ComputeVertexNormals(vertices, indices);
    for (const MeshVertex& v : vertices)
        ExpectVector(v.normal, {0, 0, 1});
}

TEST(ComputeVertexNormals, NoAreaWeighting)
{
    // Vertex 0 is shared by a huge triangle facing +z and a tiny one facing +x:
    // both count as unit normals, so the result is the diagonal.
    auto vertices = Vertices({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0.01f, 0}, {0, 0, 0.01f}});
    const std::uint16_t indices[] = {0, 1, 2, 0, 3, 4};
    ComputeVertexNormals(vertices, indices);
    const float h = static_cast<float>(1.0 / std::sqrt(2.0));
    ExpectVector(vertices[0].normal, {h, 0, h});
    ExpectVector(vertices[1].normal, {0, 0, 1});
    ExpectVector(vertices[3].normal, {1, 0, 0});
}

TEST(ComputeVertexNormals, DegenerateTrianglesAddNothingAndGiveNoNaN)
{
    // Triangle 0-1-2 is sound and faces +x; 0-1-1 has two equal corners, 0-1-3 three collinear
    // ones and 4-4-4 a single point. A fallback normal from them would tilt vertices 0 and 1.
    auto vertices = Vertices({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, 0}, {4, 4, 4}});
    const std::uint16_t indices[] = {0, 1, 1, 0, 1, 2, 0, 1, 3, 4, 4, 4};
    ComputeVertexNormals(vertices, indices);
    for (const MeshVertex& v : vertices)
        EXPECT_FALSE(std::isnan(v.normal.x) || std::isnan(v.normal.y) || std::isnan(v.normal.z));
    for (int i : {0, 1, 2})
        ExpectVector(vertices[i].normal, {1, 0, 0});
    ExpectVector(vertices[3].normal, {0, 0, 1});
    ExpectVector(vertices[4].normal, {0, 0, 1});
}

TEST(ComputeVertexNormals, IndicesBeyondTheVerticesAreSkipped)
{
    auto vertices = Vertices({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const std::uint16_t indices[] = {0, 1, 9, 0, 1, 2, 0};
    ComputeVertexNormals(vertices, indices);
    for (const MeshVertex& v : vertices)
        ExpectVector(v.normal, {1, 0, 0});
}
