/*
 * Keeps three parallel blocks whose record g together forms group g. The per-block append and
 * remove methods touch one block each. The group methods check all three counts and, when a later
 * block fails, undo the earlier steps so the blocks keep equal lengths. BuildList shapes new lists
 * with the reserved trailing zero slot before appendGroup hands them over.
 */
#include "model/GroupStore.h"

#include <algorithm>

namespace {

// A group list as the builders make it: init, allocate(0), growByEmptyEnd(k + 1), then the k
// members through setAt, which leaves the reserved last slot 0.
template <typename List, typename T>
bool BuildList(List& list, std::span<const T> members)
{
    list.init();
    // Three members give 4 entries; setAt fills entries 0 to 2 and leaves entry 3 zero.
    if (!list.allocate(0) || !list.growByEmptyEnd(static_cast<std::uint32_t>(members.size()) + 1))
        return false;
    for (std::uint32_t i = 0; i < members.size(); ++i)
        list.setAt(i, members[i]);
    return true;
}

} // namespace

void CQTZGROUPSTORE::clear()
{
    m_pointLists.init();
    m_mouseLists.init();
    m_cameras.init();
}

bool CQTZGROUPSTORE::appendPointList(CQTZULONGARRAY&& header)
{
    return m_pointLists.grow(std::move(header));
}

bool CQTZGROUPSTORE::appendMouseList(CQTZMOUSEARRAY&& header)
{
    return m_mouseLists.grow(std::move(header));
}

bool CQTZGROUPSTORE::appendCamera(const CamGridStats& record)
{
    return m_cameras.grow(record);
}

bool CQTZGROUPSTORE::removePointList(std::uint32_t g)
{
    return m_pointLists.removeAt(g);
}

bool CQTZGROUPSTORE::removeMouseList(std::uint32_t g)
{
    return m_mouseLists.removeAt(g);
}

bool CQTZGROUPSTORE::removeCamera(std::uint32_t g)
{
    return m_cameras.removeAt(g);
}

bool CQTZGROUPSTORE::appendGroup(std::span<const std::uint32_t> points, std::span<const Point2> mouse,
                                 const CamGridStats& camera)
{
    const std::size_t k = std::min(points.size(), mouse.size());
    // k + 1 must fit in 32 bits for growByEmptyEnd, so a k at the limit is refused as out of
    // memory.
    if (k >= std::numeric_limits<std::uint32_t>::max()) {
        qtz::ReportOutOfMemory(qtz::kOutOfMemoryText);
        return false;
    }
    CQTZULONGARRAY pointList;
    CQTZMOUSEARRAY mouseList;
    // Only the first k entries of each span are used, so surplus points or mouse entries are
    // dropped.
    if (!BuildList(pointList, points.first(k)) || !BuildList(mouseList, mouse.first(k)))
        return false;

    // Rollback truncates both blocks to the point-list count taken here, which relies on the
    // blocks having equal lengths before the call.
    const std::uint32_t before = nPointLists();
    if (appendPointList(std::move(pointList))) {
        if (appendMouseList(std::move(mouseList))) {
            if (appendCamera(camera))
                return true;
            m_mouseLists.truncate(before);
        }
        m_pointLists.truncate(before);
    }
    return false;
}

bool CQTZGROUPSTORE::removeGroup(std::uint32_t g)
{
    if (g >= nPointLists() || g >= nMouseLists() || g >= nCameras())
        return false;
    // The point list is removed first whatever follows; the && below stops at a failed mouse-list
    // removal, so the result is true only when all three removals succeed.
    const bool removed = removePointList(g);
    return removeMouseList(g) && removeCamera(g) && removed;
}

void CQTZGROUPSTORE::truncate(std::uint32_t n)
{
    m_pointLists.truncate(n);
    m_mouseLists.truncate(n);
    m_cameras.truncate(n);
}

bool CQTZGROUPSTORE::insertGroup(std::uint32_t g, const CQTZULONGARRAY& points, const CQTZMOUSEARRAY& mouse,
                                 const CamGridStats& camera)
{
    // A g equal to the counts appends the group at the end.
    if (g > nPointLists() || g > nMouseLists() || g > nCameras())
        return false;
    if (!m_pointLists.insertAt(g, points))
        return false;
    // Each failure removes the records already inserted at g, so the blocks stay aligned.
    if (!m_mouseLists.insertAt(g, mouse)) {
        (void)m_pointLists.removeAt(g);
        return false;
    }
    if (!m_cameras.insertAt(g, camera)) {
        (void)m_pointLists.removeAt(g);
        (void)m_mouseLists.removeAt(g);
        return false;
    }
    return true;
}
