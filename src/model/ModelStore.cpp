/*
 * Holds the placed points in the point store's slots, with m_points counting them while
 * pointStore.count marks the committed prefix; writes keep slots past m_points at zero.
 * appendPoint grows the store in large steps and fills the next slot. recordPlacedPoint pairs that
 * with a pending member and drops the point if the member cannot be added. erasePoint and
 * insertPoint shift all three coordinate arrays together. bounds gathers the points and the kept
 * meshes' transformed vertices.
 */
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
    // Zeroes every point slot and brings both the point count and the committed count down to
    // zero.
    truncatePoints(0);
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
    // This only shrinks; both vectors are cut to the same length, so points and mouse positions
    // stay paired.
    if (n < pendingCount()) {
        pendingPoints.resize(n);
        pendingMouse.resize(n);
    }
}

void ModelStore::movePoint(std::uint32_t index, Vector p)
{
    if (index < m_points)
        (void)pointStore.setAt(index, p.x, p.y, p.z); // a point's slot exists
}

bool ModelStore::appendPoint(Vector p)
{
    if (pointStore.capacity() <= m_points) {
        // Grown by half again, so that a long run of clicks copies the arrays only now and then.
        const std::uint32_t more = std::max<std::uint32_t>(1024, pointStore.capacity() / 2);
        if (!pointStore.growByEmptyEnd(more) && !pointStore.growByEmptyEnd(1))
            return false;
    }
    (void)pointStore.setAt(m_points, p.x, p.y, p.z); // the slot was made above
    ++m_points;
    return true;
}

bool ModelStore::resetPoints(std::uint32_t n, std::uint32_t committed)
{
    // A store with room is reused after zeroing. Otherwise a new store of n slots is built aside
    // and moved in only on success, so a failure leaves the points untouched.
    if (pointStore.capacity() >= n) {
        truncatePoints(0); // zeros where points were: the slots are fresh again
    } else {
        CQTZXYZARRAY store;
        store.init();
        if (!store.growByEmptyEnd(n))
            return false;
        pointStore = std::move(store);
    }
    m_points = n;
    // Committed is capped at n: resetPoints(5, 9) commits 5.
    pointStore.count = static_cast<std::int32_t>(std::min(committed, n));
    return true;
}

bool ModelStore::setPoints(std::span<const Vector> points)
{
    const auto n = static_cast<std::uint32_t>(points.size());
    if (!resetPoints(n, n))
        return false;
    for (std::uint32_t i = 0; i < n; ++i)
        movePoint(i, points[i]);
    return true;
}

void ModelStore::truncatePoints(std::uint32_t n)
{
    // The slots beyond the points hold zeros, as the store's fresh slots do.
    for (std::uint32_t i = n; i < m_points; ++i)
        (void)pointStore.setAt(i, 0.0f, 0.0f, 0.0f); // i is below the point count
    m_points = std::min(m_points, n);
    if (pointStore.count > static_cast<std::int32_t>(m_points))
        pointStore.count = static_cast<std::int32_t>(m_points);
}

void ModelStore::erasePoint(std::uint32_t index)
{
    if (index >= m_points)
        return;
    (void)pointStore.x.removeAt(index); // index is below the point count
    (void)pointStore.y.removeAt(index);
    (void)pointStore.z.removeAt(index);
    // Only a point inside the committed prefix lowers the committed count; a placed-only point
    // leaves it.
    if (static_cast<std::int32_t>(index) < pointStore.count)
        --pointStore.count;
    --m_points;
}

bool ModelStore::insertPoint(std::uint32_t index, Vector p, bool committed)
{
    if (index > m_points)
        return false;
    if (!pointStore.x.insertAt(index, p.x))
        return false;
    // Each failed insert removes the coordinates already inserted, so x, y and z keep the same
    // length.
    if (!pointStore.y.insertAt(index, p.y)) {
        (void)pointStore.x.removeAt(index); // just put in
        return false;
    }
    if (!pointStore.z.insertAt(index, p.z)) {
        (void)pointStore.x.removeAt(index); // just put in
        (void)pointStore.y.removeAt(index);
        return false;
    }
    ++m_points;
    if (committed)
        ++pointStore.count;
    return true;
}

std::uint32_t ModelStore::commitPoints(std::uint32_t upTo)
{
    // A negative store count counts as zero. With count 3, seven points and upTo 5, the count
    // becomes 5 and 2 is returned; upTo 2 returns 0 and never lowers the count.
    const auto before = static_cast<std::uint32_t>(std::max(0, pointStore.count));
    const std::uint32_t rows = std::min(upTo, m_points);
    if (rows <= before)
        return 0;
    pointStore.count = static_cast<std::int32_t>(rows);
    return rows - before;
}

bool ModelStore::appendPending(std::uint32_t pointIndex, Point2 mouse)
{
    if (pendingFull())
        return false;
    try {
        pendingPoints.push_back(pointIndex);
        pendingMouse.push_back(mouse);
    } catch (const std::bad_alloc&) {
        // Cutting to pendingMouse.size() drops a point index that was pushed without its mouse
        // position.
        truncatePending(static_cast<std::uint32_t>(pendingMouse.size()));
        return false;
    }
    // A success re-arms the full notice, so the next refusal is reported again.
    m_fullReported = false;
    return true;
}

bool ModelStore::recordPlacedPoint(Vector p, Point2 mouse)
{
    if (!canPlacePoint())
        return false;
    if (!appendPoint(p))
        return false;
    if (!appendPending(pointCount() - 1, mouse)) {
        // The pending member failed, so the point just appended is dropped.
        truncatePoints(pointCount() - 1);
        return false;
    }
    return true;
}

bool ModelStore::firstFullRefusal()
{
    // Sets the flag and returns its old value negated: true only on the first call since a
    // successful addition cleared it.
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
        // Non-finite coordinates are skipped, so one NaN or infinity cannot spoil the box.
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
    for (std::uint32_t i = 0; i < m_points; ++i)
        take(point(i));
    for (const auto& scene : kept) {
        for (const KeptMesh& part : scene->meshes) {
            // Kept vertices are placed by their frame chain, as FlattenScene places them.
            const Matrix16 world = WorldTransform(*scene, part.frame);
            for (const MeshVertex& v : part.mesh.vertices)
                take(ApplyMatrix(world, v.position, 1.0f));
        }
    }
    return any;
}

