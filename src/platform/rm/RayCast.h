// Ray casting against the faces of mesh visuals, shared by Frame::RayPick and Viewport::Pick.
#pragma once

#include "platform/rm/Pick.h"
#include "platform/rm/Types.h"

#include <vector>

namespace rm {

class Frame;

// Casts a world ray (unit direction) through the subtree of `root`; keeps, per visual and
// holding frame, the nearest hit with tMin <= t <= tMax, and sorts all hits nearest first.
void CastRay(const Frame& root, const Vector& origin, const Vector& direction, float tMin, float tMax,
             std::vector<PickHit>& hits);

} // namespace rm
