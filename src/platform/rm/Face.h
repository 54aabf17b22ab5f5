// Face: a polygon of a mesh, a list of (vertex index, normal index) pairs into its mesh's
// vertex and normal arrays, drawn in the order given (clockwise seen from the front), with its
// own colour, material and texture.
#pragma once

#include "platform/rm/Material.h"
#include "platform/rm/Object.h"
#include "platform/rm/Texture.h"
#include "platform/rm/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rm {

class Visual;

struct FaceCorner {
    std::uint32_t vertex = 0;
    std::uint32_t normal = 0;
};

class Face : public Object {
public:
    static std::shared_ptr<Face> Create();

    // Appends a corner. Once the face belongs to a mesh, both indices must exist there
    // (ERR_BADVALUE otherwise, nothing changed); a face not yet added is checked when it is added.
    Result AddVertexAndNormalIndexed(std::uint32_t vertex, std::uint32_t normal);
    int GetVertexCount() const { return static_cast<int>(m_corners.size()); }
    const std::vector<FaceCorner>& Corners() const { return m_corners; }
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

    std::vector<FaceCorner> m_corners;
    Color m_color = 0xFFFFFFFF;
    std::shared_ptr<Material> m_material;
    std::shared_ptr<Texture> m_texture;
    std::weak_ptr<Visual> m_owner;
};

} // namespace rm
