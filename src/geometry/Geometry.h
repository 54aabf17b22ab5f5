// Vector and plane math for picking and for the mesh importers. Stateless: every operation takes
// its inputs by value and returns a new value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Same layout as the retained-mode vector, so arrays of them can be handed over unchanged.
struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Vertex record of the object file reader and the DirectX importer.
struct MeshVertex {
    Vector position;
    Vector normal;
    float u = 0.0f;
    float v = 0.0f;
};

// Normal of the plane through A, B, C: (A - B) x (C - B), not normalised.
Vector PlaneNormal(Vector a, Vector b, Vector c);
// Accumulated in double; callers round where they store the result.
double DotProduct(Vector a, Vector b);
Vector CrossProduct(Vector a, Vector b);
double VectorLength(Vector a);
// Divides by the length; a zero vector has no direction and gives non-finite components.
Vector Normalize(Vector a);
// Point where the line through p0 and p1 meets the plane N.X = d. t is not limited to [0, 1];
// the line must not be parallel to the plane.
Vector IntersectLinePlane(Vector n, Vector p0, Vector p1, float d);

// Per-vertex normals of an indexed triangle list: the normalised sum of the unit normals of the
// triangles that use the vertex (no area weighting); (0, 0, 1) where that sum is shorter than 0.1.
// Degenerate triangles and triangles with an index beyond the vertex array contribute nothing;
// a trailing partial triangle is ignored. Only the normal fields are written.
void ComputeVertexNormals(std::span<MeshVertex> vertices, std::span<const std::uint16_t> indices);
// The same for meshes of more than 65 536 vertices.
void ComputeVertexNormals(std::span<MeshVertex> vertices, std::span<const std::uint32_t> indices);
