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

// Whether the ray o + t d meets `box` for some t in [tMin, tMax]. The box is grown on each axis by
// `grow` times (1 + the magnitudes of its ends), so that hits on its faces are kept; `slack`
// times (1 + |tMax|) is given at the far end.
bool RayMeetsBox(const Vector& o, const Vector& d, const Box& box, float tMin, float tMax, float grow,
                 float slack = 0.0f);

} // namespace rm
