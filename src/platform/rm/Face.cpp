/*
 * Keeps a face's corners and its colour, material and texture, and tells the owning mesh of every
 * change through Touch or TouchFace. Corner indices are checked against the owner's vertex and
 * normal arrays while it exists, and reads go through the weak owner pointer, failing or giving
 * zero once the owner is gone.
 */
#include "platform/rm/Face.h"

#include <algorithm>

#include "platform/rm/Visual.h"

namespace rm {

std::shared_ptr<Face> Face::Create() { return std::make_shared<Face>(); }

void Face::Touch() const
{
    if (auto owner = m_owner.lock())
        owner->Touch();
}

Result Face::AddVertexAndNormalIndexed(std::uint32_t vertex, std::uint32_t normal)
{
    // Without an owner no index can be checked, so any pair is accepted here.
    if (auto owner = m_owner.lock()) {
        if (vertex >= owner->m_vertices.size() || normal >= owner->m_normals.size())
            return ERR_BADVALUE;
    }
    m_corners.push_back({vertex, normal});
    // The owner is told which face changed, not just that something did.
    if (auto owner = m_owner.lock())
        owner->TouchFace(*this);
    return OK;
}

void Face::Reverse()
{
    // With fewer than two corners the order cannot change, and the owner is not told.
    if (m_corners.size() < 2)
        return;
    // Corner 0 stays put and the rest run backwards: corners 0, 1, 2, 3 become 0, 3, 2, 1.
    std::reverse(m_corners.begin() + 1, m_corners.end());
    Touch();
}

int Face::GetVertexIndex(int corner) const
{
    if (corner < 0 || corner >= GetVertexCount())
        return -1;
    return static_cast<int>(m_corners[corner].vertex);
}

Result Face::GetVertex(int corner, Vector& position, Vector& normal) const
{
    const auto owner = m_owner.lock();
    if (!owner)
        return ERR_BADOBJECT;
    if (corner < 0 || corner >= GetVertexCount())
        return ERR_BADVALUE;
    const FaceCorner& c = m_corners[corner];
    // Indices appended before the face had an owner may not exist in its arrays, so they are
    // checked again here.
    if (c.vertex >= owner->m_vertices.size() || c.normal >= owner->m_normals.size())
        return ERR_BADVALUE;
    position = owner->m_vertices[c.vertex];
    normal = owner->m_normals[c.normal];
    return OK;
}

Vector PolygonNormal(const FaceCorner* corners, std::size_t count, const std::vector<Vector>& v)
{
    if (count < 3)
        return {};
    // Every corner is checked before any is read, so one bad index gives (0, 0, 0) rather than a
    // partial sum.
    for (std::size_t i = 0; i < count; ++i)
        if (corners[i].vertex >= v.size())
            return {};
    Vector sum;
    const Vector& a = v[corners[0].vertex];
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const Vector& b = v[corners[i].vertex];
        const Vector& c = v[corners[i + 1].vertex];
        // Fan triangle (a, b, c) adds (b − a) × (c − b): for (0,0,0), (1,0,0), (1,1,0) that is
        // (1,0,0) × (0,1,0) = (0,0,1), which normalizes to itself.
        sum = VectorAdd(sum, VectorCrossProduct(VectorSubtract(b, a), VectorSubtract(c, b)));
    }
    return VectorNormalize(sum);
}

Vector Face::GetNormal() const
{
    const auto owner = m_owner.lock();
    if (!owner)
        return {};
    // All corners take part, not only the first three.
    return PolygonNormal(m_corners.data(), m_corners.size(), owner->m_vertices);
}

Result Face::SetColor(Color color)
{
    m_color = color;
    Touch();
    return OK;
}

Result Face::SetColorRGB(float r, float g, float b) { return SetColor(CreateColorRGB(r, g, b)); }

Result Face::SetMaterial(std::shared_ptr<Material> material)
{
    // A null pointer clears the material; the owner is told either way.
    m_material = std::move(material);
    Touch();
    return OK;
}

Result Face::SetTexture(std::shared_ptr<Texture> texture)
{
    m_texture = std::move(texture);
    Touch();
    return OK;
}

} // namespace rm
