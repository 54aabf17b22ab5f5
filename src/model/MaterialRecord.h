// One material of the material table, the editor's list, palette files and object files.
// Plain C++ (the palette reader is also built without Qt).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct MaterialRecord {
    // Diffuse colour; alpha 255 is opaque.
    std::uint8_t red = 255;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    float power = 1.0f;
    float specularRed = 0.0f;
    float specularGreen = 0.0f;
    float specularBlue = 0.0f;
    float emissiveRed = 0.0f;
    float emissiveGreen = 0.0f;
    float emissiveBlue = 0.0f;
    float ambientRed = 0.0f;
    float ambientGreen = 0.0f;
    float ambientBlue = 0.0f;
    // The stored lengths count the terminator; files carry exactly that many bytes of each text.
    std::uint32_t textureNameLength = 5;
    std::string textureName = "none";
    std::uint32_t nameLength = 8;
    std::string name = "default";

    // Set a text together with its stored length.
    void setName(std::string text)
    {
        name = std::move(text);
        nameLength = static_cast<std::uint32_t>(name.size() + 1);
    }
    void setTextureName(std::string text)
    {
        textureName = std::move(text);
        textureNameLength = static_cast<std::uint32_t>(textureName.size() + 1);
    }

    bool operator==(const MaterialRecord&) const = default;
};
