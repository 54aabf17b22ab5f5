/*
 * A mesh has only group 0, so each group setter passes group 0 to the matching setter for the
 * whole visual.
 */
#include "platform/rm/Mesh.h"

namespace rm {

std::shared_ptr<Mesh> Mesh::Create() { return std::shared_ptr<Mesh>(new Mesh()); }

Result Mesh::SetGroupColor(int group, Color color)
{
    // Any other group, including a negative one, gives ERR_BADVALUE and changes nothing.
    return group == 0 ? SetColor(color) : ERR_BADVALUE;
}

Result Mesh::SetGroupQuality(int group, Quality quality)
{
    return group == 0 ? SetQuality(quality) : ERR_BADVALUE;
}

Result Mesh::SetGroupMaterial(int group, std::shared_ptr<Material> material)
{
    return group == 0 ? SetMaterial(std::move(material)) : ERR_BADVALUE;
}

Result Mesh::SetGroupTexture(int group, std::shared_ptr<Texture> texture)
{
    return group == 0 ? SetTexture(std::move(texture)) : ERR_BADVALUE;
}

} // namespace rm
