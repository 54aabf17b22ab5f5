// Material: specular power and specular, emissive and ambient colours (components 0..1).
#pragma once

#include "platform/rm/Object.h"

#include <memory>

namespace rm {

struct ColorRGB {
    float r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const ColorRGB&, const ColorRGB&) = default;
};

class Material : public Object {
public:
    static std::shared_ptr<Material> Create(float power);

    void SetPower(float power) { m_power = power; }
    float GetPower() const { return m_power; }
    void SetSpecular(float r, float g, float b) { m_specular = {r, g, b}; }
    ColorRGB GetSpecular() const { return m_specular; }
    void SetEmissive(float r, float g, float b) { m_emissive = {r, g, b}; }
    ColorRGB GetEmissive() const { return m_emissive; }
    // Reflectance of the scene's ambient light; the face colour is used until this is set.
    void SetAmbient(float r, float g, float b)
    {
        m_ambient = {r, g, b};
        m_hasAmbient = true;
    }
    ColorRGB GetAmbient() const { return m_ambient; }
    bool HasAmbient() const { return m_hasAmbient; }

private:
    float m_power = 0;
    ColorRGB m_specular;
    ColorRGB m_emissive;
    ColorRGB m_ambient;
    bool m_hasAmbient = false;
};

} // namespace rm
