// The committed points: point i is (x[i], y[i], z[i]) for i below `count`. The coordinate arrays
// grow in batches ahead of the commits, so they may be longer than the store's count; the slots
// beyond it are zero and hold no point.
#pragma once

#include "geometry/Geometry.h"
#include "model/GrowableArray.h"

class CQTZXYZARRAY {
public:
    CQTZFLOATARRAY x;
    CQTZFLOATARRAY y;
    CQTZFLOATARRAY z;

    // Number of points committed. Callers that set it directly keep it within capacity().
    std::int32_t count = 0;

    // The slots the arrays have (committed or not).
    std::uint32_t capacity() const { return x.count(); }

    // Empty store with empty (zero-element) coordinate arrays.
    void init();
    // Frees the coordinate arrays; the store is then empty.
    void release();
    // Grows all three arrays by n zeroed slots; on failure they are left as long as the shortest.
    bool growByEmptyEnd(std::uint32_t n);
    // Writes a point into a slot of the arrays; a slot the arrays do not have is left alone.
    bool setAt(std::uint32_t index, float px, float py, float pz);
    // Stores a point at `count` and counts it; false when the arrays have no free slot.
    bool commit(Vector p);
    Vector point(std::uint32_t index) const { return {x[index], y[index], z[index]}; }
};
