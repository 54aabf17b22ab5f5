#include "model/ModelStore.h"

#include "model/ClipTexture.h"
#include "model/StartValues.h"

#include <new>
#include <utility>

ModelStore::ModelStore()
{
    pointStore.init();
    groupStore.clear();
    faceMaterials.init();
    faceMaterials.allocate(0);
}

void ModelStore::setDialogStartValues()
{
    placed.clear();
    clearPending();
    groupCount = 0;
    pointSpacing = start::kPointSpacing;
    spacingSliderPos = start::kSpacingSliderPos;
    lastPlaced = {};
    editMode = kEditDraw;
    backMaterialIndex = -1;
    frontMaterialIndex = -1;
}

void ModelStore::clearPending()
{
    pendingPoints.clear();
    pendingMouse.clear();
}

void ModelStore::truncatePending(std::uint32_t n)
{
    if (n < pendingCount()) {
        pendingPoints.resize(n);
        pendingMouse.resize(n);
    }
}

void ModelStore::movePoint(std::uint32_t index, Vector p)
{
    if (index < placed.size())
        placed[index] = p;
    if (pointStore.count > 0 && index < static_cast<std::uint32_t>(pointStore.count))
        (void)pointStore.setAt(index, p.x, p.y, p.z); // a committed row exists
}

bool ModelStore::appendPending(std::uint32_t pointIndex, Point2 mouse)
{
    if (pendingFull())
        return false;
    try {
        pendingPoints.push_back(pointIndex);
        pendingMouse.push_back(mouse);
    } catch (const std::bad_alloc&) {
        truncatePending(static_cast<std::uint32_t>(pendingMouse.size()));
        return false;
    }
    m_fullReported = false;
    return true;
}

bool ModelStore::recordPlacedPoint(Vector p, Point2 mouse)
{
    if (!canPlacePoint())
        return false;
    try {
        placed.push_back(p);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!appendPending(pointCount() - 1, mouse)) {
        placed.pop_back();
        return false;
    }
    return true;
}

bool ModelStore::firstFullRefusal()
{
    return !std::exchange(m_fullReported, true);
}
