// The meshes built from numbers fixed in the program: the grid plane points are placed on, the
// camera marker, the small reference cube and the large box of the material preview.
#pragma once

#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Geometry in the form MeshBuilder::AddFaces takes: per face its corner count and that many
// (vertex, normal) index pairs, then a single 0.
struct BuiltinMeshData {
    std::vector<rm::Vector> vertices;
    std::vector<rm::Vector> normals;
    std::vector<std::uint32_t> faceData;
};

// The cube of half size `half`: vertex k has x, y, z = +half where bits 2, 1, 0 of k are set.
BuiltinMeshData CubeData(float half);
// The 9 x 9 grid of spacing 10 in the plane z = 0, each cell drawn from both sides.
BuiltinMeshData GridData();
// The camera marker: body, lens and viewfinder, 33 vertices and 46 triangles.
BuiltinMeshData CameraMarkerData();

// Texture coordinates of the cube's and the box's eight vertices.
inline constexpr float kCubeTextureU[8] = {0.01215f, 0.01215f, 0.01215f, 0.01215f,
                                           0.467794f, 0.467794f, 0.467794f, 0.467794f};
inline constexpr float kCubeTextureV[8] = {-0.008693f, -0.31127f, -0.31127f, -0.008693f,
                                           -0.008693f, -0.31127f, -0.31127f, -0.008693f};

// Fills an empty builder with the cube of half size 0.1, blue and unlit.
bool MakeCube(rm::MeshBuilder* builder);
// Fills an empty builder with the box of half size 5.5 (the material preview).
bool MakeTexturedBox(rm::MeshBuilder* builder);
// A new camera marker with its white emissive material.
std::shared_ptr<rm::MeshBuilder> MakeCameraMarker();
// A new black grid with its red emissive material.
std::shared_ptr<rm::MeshBuilder> MakeGrid();

// Gives vertex i the coordinates (u[i], v[i]) for i < n. rm::ERR_BADVALUE, and nothing changed,
// without a builder, for a negative n, or when the builder or a table has fewer than n entries.
rm::Result ApplyTextureCoordinates(rm::MeshBuilder* builder, int n, std::span<const float> u,
                                   std::span<const float> v);
