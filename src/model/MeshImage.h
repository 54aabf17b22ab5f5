// A mesh as plain data, between files and the retained-mode final mesh: vertex i is point i,
// faces are lists of vertex indices, and every face names its material in `materials` (or none).
// Plain C++, no Qt: the file readers that fill it are fuzzed.
#pragma once

#include "geometry/Geometry.h"
#include "model/MaterialRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The per-face entry of a face without a material; written to files as 4294967295 (-1).
inline constexpr std::uint32_t kNoMaterial = 0xFFFFFFFFu;

// Lists of indices (the corners of faces), packed: all indices in one array and where each list
// starts in another, so that a model of a million faces costs two arrays, not a million. Read
// like a vector of vectors: faces[k] is face k's indices, and a range-for gives each in turn.
class FaceList {
public:
    using Face = std::span<const std::uint32_t>;

    FaceList() = default;
    FaceList(std::initializer_list<std::initializer_list<std::uint32_t>> faces)
    {
        for (const auto& face : faces)
            push_back(face);
    }

    std::size_t size() const { return m_start.empty() ? 0 : m_start.size() - 1; }
    bool empty() const { return size() == 0; }
    std::size_t IndexCount() const { return m_indices.size(); }
    void reserve(std::size_t faces, std::size_t indices = 0)
    {
        m_start.reserve(faces + 1);
        m_indices.reserve(indices);
    }
    void clear()
    {
        m_start.clear();
        m_indices.clear();
    }

    Face operator[](std::size_t k) const { return {m_indices.data() + m_start[k], m_start[k + 1] - m_start[k]}; }
    std::span<std::uint32_t> operator[](std::size_t k) { return {m_indices.data() + m_start[k], m_start[k + 1] - m_start[k]}; }
    Face front() const { return (*this)[0]; }
    Face back() const { return (*this)[size() - 1]; }

    void push_back(Face face) { emplace_back(face.begin(), face.end()); }
    void push_back(std::initializer_list<std::uint32_t> face) { emplace_back(face.begin(), face.end()); }
    template <class It>
    void emplace_back(It first, It last)
    {
        if (m_start.empty())
            m_start.push_back(0);
        m_indices.insert(m_indices.end(), first, last);
        m_start.push_back(m_indices.size());
    }
    // A face with no indices yet; `AppendToLast` gives it some.
    void AddEmpty() { emplace_back(static_cast<const std::uint32_t*>(nullptr), static_cast<const std::uint32_t*>(nullptr)); }
    void AppendToLast(std::uint32_t index)
    {
        m_indices.push_back(index);
        m_start.back() = m_indices.size();
    }

    class const_iterator {
    public:
        using value_type = Face;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const FaceList* list, std::size_t k) : m_list(list), m_k(k) {}
        Face operator*() const { return (*m_list)[m_k]; }
        const_iterator& operator++()
        {
            ++m_k;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_k;
            return was;
        }
        bool operator==(const const_iterator& other) const { return m_k == other.m_k; }

    private:
        const FaceList* m_list = nullptr;
        std::size_t m_k = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const FaceList& a, const FaceList& b)
    {
        return a.size() == b.size() && a.m_indices == b.m_indices && (a.empty() || a.m_start == b.m_start);
    }

private:
    std::vector<std::size_t> m_start; // face k: m_indices[m_start[k] .. m_start[k + 1]); empty when no face
    std::vector<std::uint32_t> m_indices;
};

struct MeshImage {
    std::string name;
    std::vector<MeshVertex> vertices;
    bool hasNormals = false;       // the vertices' normals are given, not to be computed
    bool hasTextureCoords = false; // the vertices' u, v are given
    FaceList faces;
    std::vector<std::uint32_t> faceMaterials; // one entry per face: an index into materials, or any
                                              // other value (kNoMaterial) for a face without one
    std::vector<MaterialRecord> materials;
    // Normals given per face corner (a DirectX file's MeshNormals with its own face indices, or
    // sharp corners): when faceNormals has one list per face, corner c of face k is lit with
    // cornerNormals[faceNormals[k][c]] instead of its vertex's normal. Both empty otherwise.
    std::vector<Vector> cornerNormals;
    FaceList faceNormals;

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

// The meshes a document keeps beside its model (a file's frames and meshes, the meshes Set To
// Frame finished), as plain data: frames with their transforms, meshes held by a frame or at top
// level. A DirectX file's contents are read into one.
inline constexpr std::size_t kNoFrame = static_cast<std::size_t>(-1);
using Matrix16 = std::array<float, 16>; // row by row, row vectors (v * M)
inline constexpr Matrix16 kIdentity16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct KeptFrame {
    std::string name;
    std::size_t parent = kNoFrame;    // frames come after their parents
    Matrix16 transform = kIdentity16; // relative to the parent, as a file gives it
};

struct KeptMesh {
    // Faces keep their own vertex counts; faceMaterials index the mesh's own materials,
    // kNoMaterial for a face without one.
    MeshImage mesh;
    std::size_t frame = kNoFrame; // the frame holding it, kNoFrame at top level
};

struct SceneImage {
    std::vector<KeptFrame> frames;
    std::vector<KeptMesh> meshes; // file order
    std::string sourceFolder;     // where the file was read from: textures are looked for there too

    bool empty() const { return meshes.empty(); }
    // A file without frames fills the model with its first mesh.
    bool FillsModel() const { return frames.empty() && !meshes.empty(); }
};

// The scenes a document keeps; each is shared and never changed once kept.
using KeptScenes = std::vector<std::shared_ptr<const SceneImage>>;

// a * b: first a, then b (row vectors).
Matrix16 MatrixProduct(const Matrix16& a, const Matrix16& b);
// v * m for a point (w = 1) or a direction (w = 0).
Vector ApplyMatrix(const Matrix16& m, Vector v, float w);

// The transform of a frame in the file's own sense: its matrix times those of its parents.
Matrix16 WorldTransform(const SceneImage& image, std::size_t frame);
// Every mesh with its frames' transforms applied to positions and normals, as one mesh; the
// materials of all meshes follow one another.
MeshImage FlattenScene(const SceneImage& image);
// A mesh where a transform puts it.
struct PlacedMesh {
    const MeshImage* mesh = nullptr;
    Matrix16 world = kIdentity16;
};
// The meshes as one, as FlattenScene makes it.
MeshImage FlattenMeshes(std::span<const PlacedMesh> parts);
