#include "model/ModelStore.h"

#include "model/ClipTexture.h"
#include "model/StartValues.h"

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
    pointCount = 0;
    pendingCount = 0;
    groupCount = 0;
    pointSpacing = start::kPointSpacing;
    spacingSliderPos = start::kSpacingSliderPos;
    lastPlaced = {};
    editMode = kEditDraw;
    backMaterialIndex = -1;
    frontMaterialIndex = -1;
}

bool ModelStore::appendPending(std::uint32_t pointIndex, Point2 mouse)
{
    if (pendingFull())
        return false;
    pendingPoints[pendingCount] = pointIndex;
    pendingMouse[pendingCount] = mouse;
    ++pendingCount;
    m_fullReported = false;
    return true;
}

bool ModelStore::recordPlacedPoint(CClipTexture& placement, Vector p, Point2 mouse)
{
    if (!canPlacePoint())
        return false;
    placement.storePlacement(pointCount, p);
    appendPending(pointCount, mouse);
    ++pointCount;
    return true;
}

bool ModelStore::firstFullRefusal()
{
    return !std::exchange(m_fullReported, true);
}
