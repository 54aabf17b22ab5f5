// Face: a polygon of a mesh, a list of (vertex index, normal index) pairs into its mesh's
// vertex and normal arrays, drawn in the order given (clockwise seen from the front), with its
// own colour, material and texture.
#pragma once

#include "platform/rm/Material.h"
#include "platform/rm/Object.h"
#include "platform/rm/Texture.h"
#include "platform/rm/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rm {

class Visual;

struct FaceCorner {
    std::uint32_t vertex = 0;
    std::uint32_t normal = 0;
};

// A face's corners: up to four kept inside the face itself (triangles and quads, nearly every
// face, need no memory of their own), more on the heap. Reads like a vector.
class FaceCorners {
public:
    using value_type = FaceCorner;
    using iterator = FaceCorner*;
    using const_iterator = const FaceCorner*;

    FaceCorners() = default;
    FaceCorners(const FaceCorners& other) { Assign(other); }
    FaceCorners& operator=(const FaceCorners& other)
    {
        if (this != &other) {
            clear();
            Assign(other);
        }
        return *this;
    }
    ~FaceCorners()
    {
        if (m_data != m_inline)
            delete[] m_data;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const FaceCorner& operator[](std::size_t i) const { return m_data[i]; }
    FaceCorner& operator[](std::size_t i) { return m_data[i]; }
    const FaceCorner* begin() const { return m_data; }
    const FaceCorner* end() const { return m_data + m_size; }
    FaceCorner* begin() { return m_data; }
    FaceCorner* end() { return m_data + m_size; }
    const FaceCorner* data() const { return m_data; }
    const FaceCorner& front() const { return m_data[0]; }
    const FaceCorner& back() const { return m_data[m_size - 1]; }

    void reserve(std::size_t n)
    {
        if (n <= m_capacity)
            return;
        auto* grown = new FaceCorner[n];
        for (std::uint32_t i = 0; i < m_size; ++i)
            grown[i] = m_data[i];
        if (m_data != m_inline)
            delete[] m_data;
        m_data = grown;
        m_capacity = static_cast<std::uint32_t>(n);
    }
    void push_back(const FaceCorner& corner)
    {
        if (m_size == m_capacity)
            reserve(std::size_t(m_capacity) * 2);
        m_data[m_size++] = corner;
    }
    void clear() { m_size = 0; }

private:
    static constexpr std::uint32_t kInline = 4;
    void Assign(const FaceCorners& other)
    {
        reserve(other.m_size);
        for (std::uint32_t i = 0; i < other.m_size; ++i)
            m_data[i] = other.m_data[i];
        m_size = other.m_size;
    }

    FaceCorner m_inline[kInline];
    FaceCorner* m_data = m_inline;
    std::uint32_t m_size = 0, m_capacity = kInline;
};

// Unit normal of a polygon from its corners (the sum of its fan's cross products, so that
// collinear first corners do no harm); (0, 0, 0) for fewer than three corners or a corner
// naming no vertex.
Vector PolygonNormal(const FaceCorner* corners, std::size_t count, const std::vector<Vector>& vertices);

class Face : public Object {
public:
    static std::shared_ptr<Face> Create();

    // Appends a corner. Once the face belongs to a mesh, both indices must exist there
    // (ERR_BADVALUE otherwise, nothing changed); a face not yet added is checked when it is added.
    Result AddVertexAndNormalIndexed(std::uint32_t vertex, std::uint32_t normal);
    int GetVertexCount() const { return static_cast<int>(m_corners.size()); }
    const FaceCorners& Corners() const { return m_corners; }
    // Turns the face round: its corners in the other order, the first staying first, so that its
    // front becomes its back. Doing it twice gives the face back as it was.
    void Reverse();
    // Vertex index of corner i, or -1 when there is no such corner.
    int GetVertexIndex(int corner) const;
    // Position and normal of corner i, read from the mesh the face belongs to.
    Result GetVertex(int corner, Vector& position, Vector& normal) const;
    // Geometric normal of the face (unit, from its first three corners); (0, 0, 0) when it has
    // fewer than three or does not belong to a mesh.
    Vector GetNormal() const;

    Result SetColor(Color color);
    Result SetColorRGB(float r, float g, float b); // alpha 255
    Color GetColor() const { return m_color; }
    Result SetMaterial(std::shared_ptr<Material> material); // nullptr removes it
    const std::shared_ptr<Material>& GetMaterial() const { return m_material; }
    Result SetTexture(std::shared_ptr<Texture> texture); // nullptr removes it
    const std::shared_ptr<Texture>& GetTexture() const { return m_texture; }

    // The mesh builder or mesh this face belongs to, or nullptr.
    std::shared_ptr<Visual> GetOwner() const { return m_owner.lock(); }

private:
    friend class Visual;
    friend class MeshBuilder;
    void Touch() const;

    FaceCorners m_corners;
    Color m_color = 0xFFFFFFFF;
    std::shared_ptr<Material> m_material;
    std::shared_ptr<Texture> m_texture;
    std::weak_ptr<Visual> m_owner;
};

} // namespace rm
