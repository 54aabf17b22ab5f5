// The in-memory image of an object file (.qzm): everything the file holds, read whole before
// any of it reaches the model. Plain C++, no Qt.
#pragma once

#include "files/MeshImage.h"
#include "model/GroupStore.h"

#include <cstdint>
#include <vector>

// The camera record's fields in file order (Up before Dir, as the record holds them).
inline constexpr float CamGridStats::*kCameraFields[20] = {
    &CamGridStats::m_CamPosX,   &CamGridStats::m_CamPosY,   &CamGridStats::m_CamPosZ,   &CamGridStats::m_CamRotX,
    &CamGridStats::m_CamRotY,   &CamGridStats::m_CamRotZ,   &CamGridStats::m_CamOrUpX,  &CamGridStats::m_CamOrUpY,
    &CamGridStats::m_CamOrUpZ,  &CamGridStats::m_CamOrDirX, &CamGridStats::m_CamOrDirY, &CamGridStats::m_CamOrDirZ,
    &CamGridStats::m_GridPosX,  &CamGridStats::m_GridPosY,  &CamGridStats::m_GridPosZ,  &CamGridStats::m_GridRotX,
    &CamGridStats::m_GridRotY,  &CamGridStats::m_GridRotZ,  &CamGridStats::m_CamTheta,  &CamGridStats::m_GridTheta};

struct ObjectFileGroup {
    CamGridStats camera;
    std::uint32_t pointsEmptyEnd = 0;
    std::vector<std::uint32_t> points; // member point indices, without the trailing spare entry
    std::uint32_t mouseEmptyEnd = 0;
    std::vector<Point2> mouse;         // where each member was placed, client pixels
};

struct ObjectFileImage {
    MeshImage mesh; // vertex i is point i; faceMaterials is the model's per-face material list
    std::vector<ObjectFileGroup> groups;
};
