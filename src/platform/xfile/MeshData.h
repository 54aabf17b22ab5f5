#pragma once

#include "platform/xfile/Document.h"
#include "platform/xfile/DocumentBuilder.h"
#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/Status.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xfile {

// Arrays of a mesh: large ones live in huge pages where the system offers them.
template <class T>
using MeshArray = std::vector<T, LargeArrayAllocator<T>>;

// A Material object: face colour (RGBA), power, specular and emissive colours, and the file name
// of its first TextureFilename child.
struct MeshMaterial {
    std::string name;
    std::array<float, 4> faceColor{};
    float power = 0;
    std::array<float, 3> specularColor{};
    std::array<float, 3> emissiveColor{};
    std::string textureFilename;
};

// A Mesh object with the children that describe its surface, as plain arrays.
struct MeshData {
    std::string name;
    MeshArray<float> positions;          // x, y, z per vertex
    MeshArray<uint32_t> faceSizes;       // vertices of each face
    MeshArray<uint32_t> faceIndices;     // the faces' vertex indices, face after face

    bool hasNormals = false;               // from the first MeshNormals child
    MeshArray<float> normals;            // x, y, z per normal
    MeshArray<uint32_t> normalFaceSizes;
    MeshArray<uint32_t> normalFaceIndices;

    bool hasTextureCoords = false;         // from the first MeshTextureCoords child
    MeshArray<float> textureCoords;      // u, v per entry

    bool hasMaterialList = false;          // from the first MeshMaterialList child
    uint32_t materialCount = 0;            // its nMaterials
    MeshArray<uint32_t> faceMaterials;   // its faceIndexes
    std::vector<MeshMaterial> materials;   // its Material children, given in place or referenced

    size_t VertexCount() const { return positions.size() / 3; }
    size_t FaceCount() const { return faceSizes.size(); }
    size_t NormalCount() const { return normals.size() / 3; }
    size_t TextureCoordCount() const { return textureCoords.size() / 2; }
};

// Reads a Mesh object and its MeshNormals, MeshTextureCoords and MeshMaterialList children. Face
// indices are checked against the vertex (and normal) counts, so users may index with them.
Status ExtractMesh(const DataObject& mesh, MeshData& out);
// The same, but the mesh's long arrays are taken out of doc instead of copied where they can be:
// their memory becomes the mesh's as it is. The Mesh object and the children it reads are taken
// then (DataObject::IsTaken: no data, and the document can no longer be written), except those that
// other objects name by reference, which are copied as ExtractMesh does. Also after a failure.
Status TakeMesh(Document& doc, const DataObject& mesh, MeshData& out);
Status ExtractMaterial(const DataObject& material, MeshMaterial& out);
// The 16 floats of a FrameTransformMatrix, row by row.
std::optional<std::array<float, 16>> FrameTransform(const DataObject& frameTransformMatrix);

// Adds a Mesh with MeshNormals (when it has normals; the mesh's faces when it has no normal faces),
// MeshTextureCoords (when it has coordinates) and MeshMaterialList with its Materials (when it has
// a material list), using the standard templates.
Status AddMesh(DocumentBuilder& builder, const MeshData& mesh, uint32_t parent = kTopLevel, uint32_t* created = nullptr);

} // namespace xfile
