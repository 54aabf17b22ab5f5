// DirectX (.x) import: the file's frames and meshes as plain data (the import image), read whole
// before anything reaches the scene or the model. Plain C++, no Qt, so the reader can be fuzzed.
#pragma once

#include "files/FileResult.h"
#include "files/MeshImage.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xfile {
class Document;
}

inline constexpr std::size_t kNoFrame = static_cast<std::size_t>(-1);
using Matrix16 = std::array<float, 16>; // row by row, row vectors (v * M)
inline constexpr Matrix16 kIdentity16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ImportedFrame {
    std::string name;
    std::size_t parent = kNoFrame; // frames come after their parents
    Matrix16 transform = kIdentity16; // as the file gives it
};

struct ImportedMesh {
    // Faces keep their own vertex counts (faces of fewer than three are dropped with their
    // material entry); faceMaterials index the mesh's own materials, kNoMaterial for a mesh
    // without a material list.
    MeshImage mesh;
    std::size_t frame = kNoFrame; // the frame holding it, kNoFrame at top level
};

struct XImportImage {
    std::vector<ImportedFrame> frames;
    std::vector<ImportedMesh> meshes; // file order
    std::string sourceFolder;         // where the file was read from: textures are looked for there too

    // A file without frames fills the model with its first mesh.
    bool FillsModel() const { return frames.empty() && !meshes.empty(); }
};

// Reads a whole .x file (text, binary or compressed). All or nothing.
FileResult ParseXImport(std::string_view bytes, XImportImage& image);
// The same, from a document already read. Its meshes' arrays are taken out of it, not copied
// (xfile::TakeMesh): the document cannot be written afterwards.
FileResult ImportOfDocument(xfile::Document& doc, XImportImage& image);

// a * b: first a, then b (row vectors).
Matrix16 MatrixProduct(const Matrix16& a, const Matrix16& b);
// v * m for a point (w = 1) or a direction (w = 0).
Vector ApplyMatrix(const Matrix16& m, Vector v, float w);

// The transform of a frame in the file's own sense: its matrix times those of its parents.
Matrix16 WorldTransform(const XImportImage& image, std::size_t frame);
// Every mesh with its frames' transforms applied to positions and normals, as one mesh; the
// materials of all meshes follow one another.
MeshImage FlattenImport(const XImportImage& image);
