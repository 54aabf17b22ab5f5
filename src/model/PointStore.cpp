/*
 * Keeps points as three parallel float arrays plus a committed count. growByEmptyEnd adds slots to
 * all three axes, setAt writes any slot below capacity(), and commit writes at `count` and then
 * advances it. The arrays therefore have to be grown before points can be committed.
 */
#include "model/PointStore.h"

#include <algorithm>

void CQTZXYZARRAY::init()
{
    count = 0;
    for (CQTZFLOATARRAY* axis : {&x, &y, &z}) {
        axis->init();
        axis->allocate(0);
    }
}

void CQTZXYZARRAY::release()
{
    count = 0;
    x.release();
    y.release();
    z.release();
}

bool CQTZXYZARRAY::growByEmptyEnd(std::uint32_t n)
{
    // The `&&` stops at the first axis that fails, so the axes after it are not grown at all.
    if (x.growByEmptyEnd(n) && y.growByEmptyEnd(n) && z.growByEmptyEnd(n))
        return true;
    // Keep the three axes the same length so that every slot below capacity() has all three.
    const std::uint32_t shortest = std::min({x.count(), y.count(), z.count()});
    x.truncate(shortest);
    y.truncate(shortest);
    z.truncate(shortest);
    return false;
}

bool CQTZXYZARRAY::setAt(std::uint32_t index, float px, float py, float pz)
{
    if (index >= capacity())
        return false;
    x[index] = px;
    y[index] = py;
    z[index] = pz;
    return true;
}

bool CQTZXYZARRAY::commit(Vector p)
{
    // A negative count, or a count that has reached capacity(), refuses the commit and leaves
    // count as it is. For example, count 5 with capacity 5 returns false until the arrays grow.
    if (count < 0 || !setAt(static_cast<std::uint32_t>(count), p.x, p.y, p.z))
        return false;
    ++count;
    return true;
}
