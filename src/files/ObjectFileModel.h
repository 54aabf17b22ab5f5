// Moving an object file image into the model's stores and back. Plain C++ (no Qt, no scene):
// the final mesh is built from the image by MeshConversion.h.
#pragma once

#include "files/FileResult.h"
#include "files/ObjectFileImage.h"
#include "model/PointStore.h"

#include <vector>

// The parts of the model an object file holds, besides the final mesh.
struct ObjectFileStores {
    CQTZXYZARRAY& points;
    CQTZGROUPSTORE& groups;
    std::vector<MaterialRecord>& materials;
    CQTZULONGARRAY& faceMaterials;
};

// Replaces the point store (point i = vertex i), the group store, the material table and the
// per-face material list with the image's. All or nothing: when memory runs out part way, the
// stores are as they were.
FileResult PutImageIntoStores(const ObjectFileImage& image, ObjectFileStores stores);

// The groups of a group store, as the writer takes them: each list without its spare last entry.
std::vector<ObjectFileGroup> GroupsOf(const CQTZGROUPSTORE& groups);
// The per-face material list for f faces: entry k, or 0 where the list is shorter.
std::vector<std::uint32_t> FaceMaterialsOf(const CQTZULONGARRAY& list, std::size_t faces);

// The model part of a DirectX import whose file has no frames: the points become the mesh's
// vertices, the groups (which name the old points) are emptied, the mesh's materials are
// appended to the table from index b = its old count, and face f's entry becomes b + its material
// (kNoMaterial without one). All or nothing, as above.
FileResult PutImportedMeshIntoStores(const MeshImage& mesh, ObjectFileStores stores);
