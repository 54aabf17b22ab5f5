// The groups of the model. Group g is record g of each of three blocks: its point list, its mouse
// list (where each point was placed or picked) and the camera state when it was made. The lists
// have one reserved slot at the end that stays 0, so a group's members are entries 0 to count - 2.
#pragma once

#include "model/GrowableArray.h"

#include <span>

// Camera (and room for grid) state at the moment a group was made; the grid fields stay 0.
struct CamGridStats {
    float m_CamPosX = 0, m_CamPosY = 0, m_CamPosZ = 0;
    float m_CamRotX = 0, m_CamRotY = 0, m_CamRotZ = 0;
    float m_CamOrUpX = 0, m_CamOrUpY = 0, m_CamOrUpZ = 0;
    float m_CamOrDirX = 0, m_CamOrDirY = 0, m_CamOrDirZ = 0;
    float m_GridPosX = 0, m_GridPosY = 0, m_GridPosZ = 0;
    float m_GridRotX = 0, m_GridRotY = 0, m_GridRotZ = 0;
    float m_CamTheta = 0;
    float m_GridTheta = 0;
    bool operator==(const CamGridStats&) const = default;
};
static_assert(sizeof(CamGridStats) == 20 * sizeof(float));

class CQTZGROUPSTORE {
public:
    // Record counts of the three blocks; equal to the group count between edits.
    std::uint32_t nPointLists() const { return m_pointLists.count(); }
    std::uint32_t nMouseLists() const { return m_mouseLists.count(); }
    std::uint32_t nCameras() const { return m_cameras.count(); }

    // Records of group g; g must be below the matching count.
    CQTZULONGARRAY& pointList(std::uint32_t g) { return m_pointLists[g]; }
    const CQTZULONGARRAY& pointList(std::uint32_t g) const { return m_pointLists[g]; }
    CQTZMOUSEARRAY& mouseList(std::uint32_t g) { return m_mouseLists[g]; }
    const CQTZMOUSEARRAY& mouseList(std::uint32_t g) const { return m_mouseLists[g]; }
    CamGridStats& camera(std::uint32_t g) { return m_cameras[g]; }
    const CamGridStats& camera(std::uint32_t g) const { return m_cameras[g]; }

    // No groups.
    void clear();
    // Each append takes the header's block over; the header is left empty.
    bool appendPointList(CQTZULONGARRAY&& header);
    bool appendMouseList(CQTZMOUSEARRAY&& header);
    bool appendCamera(const CamGridStats& record);
    bool removePointList(std::uint32_t g);
    bool removeMouseList(std::uint32_t g);
    bool removeCamera(std::uint32_t g);

    // Makes a group of k members: point list and mouse list of k + 1 entries (the last stays 0),
    // then appends them with the camera record. All three records or none are added.
    bool appendGroup(std::span<const std::uint32_t> points, std::span<const Point2> mouse, const CamGridStats& camera);
    // Puts the three records of a group back at position g (at most the count); all or none.
    bool insertGroup(std::uint32_t g, const CQTZULONGARRAY& points, const CQTZMOUSEARRAY& mouse, const CamGridStats& camera);
    // Removes all three records of group g.
    bool removeGroup(std::uint32_t g);
    // Keeps the first n records of each block.
    void truncate(std::uint32_t n);

private:
    qtz::Array<CQTZULONGARRAY> m_pointLists;
    qtz::Array<CQTZMOUSEARRAY> m_mouseLists;
    qtz::Array<CamGridStats> m_cameras;
};
