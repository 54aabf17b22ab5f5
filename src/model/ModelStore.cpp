#include "model/ModelStore.h"

#include "model/ClipTexture.h"
#include "model/StartValues.h"

#include <algorithm>
#include <cmath>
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

bool ModelStore::hasKeptMeshes() const
{
    for (const auto& scene : kept)
        for (const KeptMesh& part : scene->meshes)
            if (!part.mesh.vertices.empty())
                return true;
    return false;
}

bool ModelStore::bounds(Vector& min, Vector& max) const
{
    bool any = false;
    const auto take = [&](const Vector& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        if (!any) {
            min = max = p;
            any = true;
            return;
        }
        min = { std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z) };
        max = { std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z) };
    };
    for (const Vector& p : placed)
        take(p);
    for (const auto& scene : kept) {
        for (const KeptMesh& part : scene->meshes) {
            const Matrix16 world = WorldTransform(*scene, part.frame);
            for (const MeshVertex& v : part.mesh.vertices)
                take(ApplyMatrix(world, v.position, 1.0f));
        }
    }
    return any;
}

