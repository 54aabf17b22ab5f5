/*
 * Moves an ObjectFileImage into the model's stores and takes groups and face materials back out
 * for the writer. PutImageIntoStores and PutImportedMeshIntoStores build every new store in locals
 * first. They assign through the references held in ObjectFileStores only after all the builds
 * succeed, so an out-of-memory return leaves the caller's stores as they were. GroupsOf and
 * FaceMaterialsOf go the other way: they cut each group list's spare last entry and pad the face
 * list to the face count.
 */
#include "files/ObjectFileModel.h"

#include <algorithm>
#include <utility>

namespace {

const char kOutOfMemory[] = "there is not enough memory to hold the model";

// The point store for a mesh: point i = vertex i.
bool PointsOf(const MeshImage& mesh, CQTZXYZARRAY& points)
{
    // init comes first so a mesh with no vertices still gives a store with count 0; the grow call
    // is skipped for n = 0.
    points.init();
    const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
    if (n > 0 && !points.growByEmptyEnd(n))
        return false;
    for (std::uint32_t i = 0; i < n; ++i)
        (void)points.setAt(i, mesh.vertices[i].position.x, mesh.vertices[i].position.y, mesh.vertices[i].position.z);
    points.count = static_cast<std::int32_t>(n);
    return true;
}

// The per-face list: entry f = base + the face's material, kNoMaterial stays; a face the image
// gives no entry has no material (not material 0, which may not exist).
bool FaceListOf(const MeshImage& mesh, std::uint32_t base, CQTZULONGARRAY& list)
{
    if (!mesh.faces.empty() && !list.allocate(static_cast<std::uint32_t>(mesh.faces.size())))
        return false;
    for (std::size_t k = 0; k < mesh.faces.size(); ++k) {
        // Worked example: base 3, faceMaterials {1, kNoMaterial} and three faces give entries 4,
        // kNoMaterial, kNoMaterial.
        const std::uint32_t m = k < mesh.faceMaterials.size() ? mesh.faceMaterials[k] : kNoMaterial;
        list[static_cast<std::uint32_t>(k)] = m == kNoMaterial ? kNoMaterial : base + m;
    }
    return true;
}

} // namespace

FileResult PutImageIntoStores(const ObjectFileImage& image, ObjectFileStores stores)
{
    const FileResult outOfMemory = FileResult::Failure(kOutOfMemory);
    const MeshImage& mesh = image.mesh;

    CQTZXYZARRAY points;
    if (!PointsOf(mesh, points))
        return outOfMemory;

    CQTZGROUPSTORE groups;
    // Groups are appended in image order, so group g of the store is image.groups[g].
    for (const ObjectFileGroup& group : image.groups) {
        if (!groups.appendGroup(group.points, group.mouse, group.camera))
            return outOfMemory;
    }

    // The file's entries are kept as they are, -1 and all.
    CQTZULONGARRAY faceMaterials;
    if (!FaceListOf(mesh, 0, faceMaterials))
        return outOfMemory;

    std::vector<MaterialRecord> materials = mesh.materials;

    // The stores are references, so these assignments replace the caller's data, and they are
    // reached only after every build above succeeded.
    stores.points = std::move(points);
    stores.groups = std::move(groups);
    stores.materials = std::move(materials);
    stores.faceMaterials = std::move(faceMaterials);
    return FileResult::Success();
}

std::vector<ObjectFileGroup> GroupsOf(const CQTZGROUPSTORE& groups)
{
    std::vector<ObjectFileGroup> out;
    // Only groups present in all three lists are taken: 3 point lists, 3 mouse lists and 2 cameras
    // give two groups.
    const std::uint32_t count = std::min({groups.nPointLists(), groups.nMouseLists(), groups.nCameras()});
    for (std::uint32_t g = 0; g < count; ++g) {
        const CQTZULONGARRAY& points = groups.pointList(g);
        const CQTZMOUSEARRAY& mouse = groups.mouseList(g);
        ObjectFileGroup group;
        group.camera = groups.camera(g);
        group.pointsEmptyEnd = points.dwEmptyEnd();
        group.mouseEmptyEnd = mouse.dwEmptyEnd();
        // intCount = count - 1, and 0 for a list that has not even the spare entry.
        const std::span<const std::uint32_t> p = points.elements();
        const std::span<const Point2> m = mouse.elements();
        group.points.assign(p.begin(), p.end() - (p.empty() ? 0 : 1));
        group.mouse.assign(m.begin(), m.end() - (m.empty() ? 0 : 1));
        out.push_back(std::move(group));
    }
    return out;
}

std::vector<std::uint32_t> FaceMaterialsOf(const CQTZULONGARRAY& list, std::size_t faces)
{
    // Entries default to 0: a list of 2 entries for 4 faces gives {e0, e1, 0, 0}, and a longer
    // list is cut at the face count.
    std::vector<std::uint32_t> out(faces, 0u);
    for (std::size_t k = 0; k < faces && k < list.count(); ++k)
        out[k] = list[static_cast<std::uint32_t>(k)];
    return out;
}

FileResult PutImportedMeshIntoStores(const MeshImage& mesh, ObjectFileStores stores)
{
    CQTZXYZARRAY points;
    CQTZULONGARRAY faceMaterials;
    // base is read before the material table is replaced, so the new face entries are offset by
    // the old table size.
    const auto base = static_cast<std::uint32_t>(stores.materials.size());
    if (!PointsOf(mesh, points) || !FaceListOf(mesh, base, faceMaterials))
        return FileResult::Failure(kOutOfMemory);
    std::vector<MaterialRecord> materials = stores.materials;
    // The old materials keep their indices and the mesh's follow them, which is what base accounts
    // for.
    materials.insert(materials.end(), mesh.materials.begin(), mesh.materials.end());

    stores.points = std::move(points);
    stores.groups.clear();
    stores.materials = std::move(materials);
    stores.faceMaterials = std::move(faceMaterials);
    return FileResult::Success();
}
