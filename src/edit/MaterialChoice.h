// The front and back choices of the material page as one value, for the edits that keep, restore
// or forget them (the history, a new model).
#pragma once

#include "model/ModelStore.h"

#include <cstdint>
#include <string>

// What MaterialChoice{} holds is no choice: no material, colour or texture on either side.
struct MaterialChoice {
    ColourF frontColour;
    ColourF backColour;
    std::int32_t sidedness = kSidednessUnset;
    std::string frontTextureName;
    std::string backTextureName;
    std::int32_t frontMaterialIndex = -1;
    std::int32_t backMaterialIndex = -1;
};

inline MaterialChoice ChoiceOf(const ModelStore& m)
{
    return { m.frontColour, m.backColour, m.sidedness, m.frontTextureName, m.backTextureName, m.frontMaterialIndex,
        m.backMaterialIndex };
}

inline void PutChoice(ModelStore& m, const MaterialChoice& c)
{
    m.frontColour = c.frontColour;
    m.backColour = c.backColour;
    m.sidedness = c.sidedness;
    m.frontTextureName = c.frontTextureName;
    m.backTextureName = c.backTextureName;
    m.frontMaterialIndex = c.frontMaterialIndex;
    m.backMaterialIndex = c.backMaterialIndex;
}
