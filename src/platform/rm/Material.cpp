/*
 * Factories for materials and lights: each creates the object with make_shared and then sets the
 * given power, or the type and colour, through its setters.
 */
#include "platform/rm/Light.h"
#include "platform/rm/Material.h"

namespace rm {

std::shared_ptr<Material> Material::Create(float power)
{
    auto material = std::make_shared<Material>();
    material->SetPower(power);
    return material;
}

std::shared_ptr<Light> Light::Create(LightType type, float r, float g, float b)
{
    auto light = std::make_shared<Light>();
    light->SetType(type);
    light->SetColorRGB(r, g, b);
    return light;
}

} // namespace rm
