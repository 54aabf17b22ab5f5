// A mesh as plain data, between files and the retained-mode final mesh: vertex i is point i,
// faces are lists of vertex indices, and every face names its material in `materials` (or none).
// Plain C++, no Qt: the file readers that fill it are fuzzed.
#pragma once

#include "geometry/Geometry.h"
#include "model/MaterialRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// The per-face entry of a face without a material; written to files as 4294967295 (-1).
inline constexpr std::uint32_t kNoMaterial = 0xFFFFFFFFu;

struct MeshImage {
    std::string name;
    std::vector<MeshVertex> vertices;
    bool hasNormals = false;       // the vertices' normals are given, not to be computed
    bool hasTextureCoords = false; // the vertices' u, v are given
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<std::uint32_t> faceMaterials; // one entry per face: an index into materials, or any
                                              // other value (kNoMaterial) for a face without one
    std::vector<MaterialRecord> materials;
    // Normals given per face corner (a DirectX file's MeshNormals with its own face indices, or
    // sharp corners): when faceNormals has one list per face, corner c of face k is lit with
    // cornerNormals[faceNormals[k][c]] instead of its vertex's normal. Both empty otherwise.
    std::vector<Vector> cornerNormals;
    std::vector<std::vector<std::uint32_t>> faceNormals;

    bool HasCornerNormals() const { return !faces.empty() && faceNormals.size() == faces.size(); }

    // The material of face f, or nullptr.
    const MaterialRecord* FaceMaterial(std::size_t f) const
    {
        const std::uint32_t m = f < faceMaterials.size() ? faceMaterials[f] : kNoMaterial;
        return m < materials.size() ? &materials[m] : nullptr;
    }
};

// Every face of three or more vertices cut into triangles (first, i - 1, i), for normals.
std::vector<std::uint32_t> TriangleList(const MeshImage& mesh);
// Fills the vertices' normals from their triangles (see ComputeVertexNormals).
void ComputeNormals(MeshImage& mesh);
