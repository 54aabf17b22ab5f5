// Light: type and colour. A light shines from the frame it is attached to: directional lights
// along that frame's z axis, point lights from its origin.
#pragma once

#include "platform/rm/Material.h"
#include "platform/rm/Object.h"
#include "platform/rm/Types.h"

#include <memory>

namespace rm {

class Light : public Object {
public:
    static std::shared_ptr<Light> Create(LightType type, float r, float g, float b);

    LightType GetType() const { return m_type; }
    void SetType(LightType type) { m_type = type; }
    ColorRGB GetColor() const { return m_color; }
    void SetColorRGB(float r, float g, float b) { m_color = {r, g, b}; }

private:
    LightType m_type = LightType::Directional;
    ColorRGB m_color{1, 1, 1};
};

} // namespace rm
