// Mesh: a fixed snapshot of a mesh builder's geometry (MeshBuilder::CreateMesh). Its looks
// (colour, quality, material, texture) can still be changed; it holds one group, group 0.
#pragma once

#include "platform/rm/Visual.h"

#include <memory>

namespace rm {

class MeshBuilder;

class Mesh : public Visual {
public:
    static std::shared_ptr<Mesh> Create(); // an empty mesh

    int GetGroupCount() const { return 1; }
    // Group operations; ERR_BADVALUE for a group other than 0.
    Result SetGroupColor(int group, Color color);
    Result SetGroupQuality(int group, Quality quality);
    Result SetGroupMaterial(int group, std::shared_ptr<Material> material);
    Result SetGroupTexture(int group, std::shared_ptr<Texture> texture);

private:
    friend class MeshBuilder;
};

} // namespace rm
