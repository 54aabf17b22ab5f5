// Result of a pick: the visual hit, the frame that holds it, the face and where it was hit.
#pragma once

#include "platform/rm/Types.h"

#include <cstdint>
#include <memory>

namespace rm {

class Frame;
class Visual;

struct PickHit {
    std::shared_ptr<Visual> visual;
    std::shared_ptr<Frame> frame; // the frame whose visual list holds `visual`
    int faceIndex = -1;           // of a marker set: the triangle of the row's shape
    std::uint32_t row = 0;        // of a marker set: the row hit
    Vector position;              // world coordinates of the hit
    float distance = 0;           // along the ray from its origin, in world units
};

} // namespace rm
