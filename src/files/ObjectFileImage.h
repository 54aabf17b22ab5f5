// The in-memory image of an object file (.qzm): everything the file holds, read whole before
// any of it reaches the model. Plain C++, no Qt.
#pragma once

#include "model/MeshImage.h"
#include "model/GroupStore.h"

#include <cstddef>
#include <cstdint>
#include <string>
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

// What a file held that the reader could not take as it stood. The open goes on without it (or
// mended); the user is told once.
struct ObjectFileLosses {
    std::size_t groupsMended = 0;     // groups whose mouse positions were padded or trimmed to their points
    std::size_t membersDropped = 0;   // group members naming a point the file does not have
    std::size_t groupsMissing = 0;    // groups the file announces but does not hold
    std::size_t facesDropped = 0;     // faces of fewer than three corners
    std::size_t objectsSkipped = 0;   // objects the reader could not place

    bool Any() const { return groupsMended + membersDropped + groupsMissing + facesDropped + objectsSkipped > 0; }
    // One line per kind, each with its count ("2 objects the reader could not place were skipped").
    std::vector<std::string> Lines() const;
};

struct ObjectFileImage {
    MeshImage mesh; // vertex i is point i; faceMaterials is the model's per-face material list
    std::vector<ObjectFileGroup> groups;
    ObjectFileLosses losses; // what reading left out or mended
    std::string sourceFolder; // where the file was read from: textures are looked for there too
};
