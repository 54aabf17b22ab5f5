#include "platform/rm/Visual.h"

#include <algorithm>
#include <atomic>

namespace rm {

std::uint64_t Visual::NextStamp()
{
    static std::atomic<std::uint64_t> stamp{0};
    return ++stamp;
}

Result Visual::SetQuality(Quality quality)
{
    if (quality != m_quality) {
        m_quality = quality;
        Touch();
    }
    return OK;
}

Result Visual::SetColor(Color color)
{
    m_color = color;
    for (const auto& face : m_faces)
        face->m_color = color;
    Touch();
    return OK;
}

Result Visual::SetColorRGB(float r, float g, float b) { return SetColor(CreateColorRGB(r, g, b)); }

Result Visual::SetMaterial(std::shared_ptr<Material> material)
{
    m_material = std::move(material);
    for (const auto& face : m_faces)
        face->m_material = m_material;
    Touch();
    return OK;
}

Result Visual::SetTexture(std::shared_ptr<Texture> texture)
{
    m_texture = std::move(texture);
    for (const auto& face : m_faces)
        face->m_texture = m_texture;
    Touch();
    return OK;
}

Result Visual::GetBox(Box& box) const
{
    if (m_vertices.empty()) {
        box = {};
        return ERR_BADVALUE;
    }
    box.min = box.max = m_vertices.front();
    for (const Vector& v : m_vertices) {
        box.min = {std::min(box.min.x, v.x), std::min(box.min.y, v.y), std::min(box.min.z, v.z)};
        box.max = {std::max(box.max.x, v.x), std::max(box.max.y, v.y), std::max(box.max.z, v.z)};
    }
    return OK;
}

void Visual::AdoptFace(const std::shared_ptr<Face>& face)
{
    face->m_owner = SharedAs<Visual>();
    m_faces.push_back(face);
}

void Visual::ReleaseFaces()
{
    for (const auto& face : m_faces)
        face->m_owner.reset();
    m_faces.clear();
}

} // namespace rm
