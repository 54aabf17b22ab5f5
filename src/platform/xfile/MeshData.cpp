/*
 * Reads a mesh object and its MeshNormals, MeshTextureCoords and MeshMaterialList children into a
 * MeshData, and writes a MeshData back through a DocumentBuilder as the same objects. ReadMesh
 * drives the reading: ArraySource::Open chooses, per object, whether arrays are copied or taken
 * from the document's own pages (TakeMesh only), Fill fetches each array, SizesRoom may reuse the
 * faces' layout memory, and SplitFaces turns the flat "count, indices" stream into sizes and
 * indices. AddMesh does the reverse, writing each array in the order SplitFaces reads it.
 */
#include "platform/xfile/MeshData.h"

#include "platform/xfile/DocumentData.h"

#include <algorithm>
#include <type_traits>

namespace xfile {

namespace {

// Yields the template name, followed by the object's name when it has one, such as "Mesh" or "Mesh
// body"; every error message starts with it.
std::string Describe(const DataObject& object)
{
    std::string text(object.TemplateName());
    if (!object.Name().empty())
        text += " " + std::string(object.Name());
    return text;
}

Status Missing(const DataObject& object, const char* member)
{
    return Status::Error(Describe(object) + ": no member " + member + " of the expected type");
}

// Splits "count, indices, count, indices, ..." into sizes and indices, each index below limit. The
// indices are gathered in place at the front of flat, which then becomes indices: a large mesh's
// index array is not copied again. sizes may come with room for faceCount sizes already (memory
// taken from the document), else it is made.
Status SplitFaces(const DataObject& object, MeshArray<uint32_t>& flat, size_t faceCount, size_t limit,
    const char* what, MeshArray<uint32_t>& sizes, MeshArray<uint32_t>& indices)
{
    // Reuse only when sizes holds exactly faceCount entries, as after SizesRoom adopted the layout
    // memory. Otherwise the reservation is capped by flat.size(), because each face takes at least
    // its count cell, so a huge claimed face count cannot force a huge reservation.
    const bool room = faceCount > 0 && sizes.size() == faceCount;
    if (!room) {
        sizes.clear();
        sizes.reserve(std::min(faceCount, flat.size()));
    }
    indices.clear();
    const size_t total = flat.size();
    uint32_t* values = flat.data();
    size_t pos = 0;
    size_t kept = 0;
    // Compaction in place: for flat = 3,0,1,2, 4,2,3,0,1, face 0 copies 0,1,2 to cells 0..2 (kept
    // 3, pos 4) and face 1 copies 2,3,0,1 to cells 3..6 (kept 7). Since kept stays behind pos by
    // at least one count cell per face, writes only overwrite cells already read.
    for (size_t f = 0; f < faceCount; ++f) {
        if (pos >= total)
            return Status::Error(Describe(object) + ": " + what + " list ends early");
        const uint32_t n = values[pos++];
        // Written as n > total - pos rather than pos + n > total so a huge n cannot overflow; pos
        // <= total here.
        if (n > total - pos)
            return Status::Error(Describe(object) + ": " + what + " " + std::to_string(f) + " runs past its list");
        uint32_t largest = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t index = values[pos + k];
            largest = std::max(largest, index);
            values[kept + k] = index;
        }
        // The largest index is tracked during the copy, so the second search only runs to name the
        // offending index in the error.
        if (n > 0 && largest >= limit) {
            const uint32_t* bad = std::find_if(values + kept, values + kept + n, [&](uint32_t i) { return i >= limit; });
            return Status::Error(Describe(object) + ": " + what + " " + std::to_string(f) + " uses index "
                + std::to_string(*bad) + " of " + std::to_string(limit));
        }
        pos += n;
        kept += n;
        if (room)
            sizes[f] = n;
        else
            sizes.push_back(n);
    }
    // Cells after the last face are dropped. flat is reset after the move so the caller can reuse
    // it; ReadMesh reuses it for the normal faces.
    flat.resize(kept);
    indices = std::move(flat);
    flat = MeshArray<uint32_t>();
    return Status::Ok();
}

// Fails unless the member holds exactly N reals.
template <size_t N>
bool CopyColor(const MemberRef& member, std::array<float, N>& out)
{
    std::vector<float> values;
    if (!member.CopyReals(values) || values.size() != N)
        return false;
    std::copy(values.begin(), values.end(), out.begin());
    return true;
}

// Returns an invalid DataObject when no valid child has that template; callers test IsValid.
DataObject FirstChild(const DataObject& object, std::string_view templateName)
{
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        const DataObject child = object.Child(i).object;
        if (child.IsValid() && child.Is(templateName))
            return child;
    }
    return {};
}

// Writes the face count, then for each face its size and its indices. It indexes indices without
// bounds checks, so callers run FacesConsistent first.
void AppendFaces(BuildValues& values, const MeshArray<uint32_t>& sizes, const MeshArray<uint32_t>& indices)
{
    values.emplace_back(static_cast<uint32_t>(sizes.size()));
    size_t pos = 0;
    for (uint32_t n : sizes) {
        values.emplace_back(n);
        for (uint32_t k = 0; k < n; ++k)
            values.emplace_back(indices[pos++]);
    }
}

bool FacesConsistent(const MeshArray<uint32_t>& sizes, const MeshArray<uint32_t>& indices)
{
    size_t total = 0;
    for (uint32_t n : sizes)
        total += n;
    return total == indices.size();
}

} // namespace

// All four standard members are required. The texture filename is optional and comes from the
// first TextureFilename child; a child without a readable filename string is ignored.
Status ExtractMaterial(const DataObject& material, MeshMaterial& out)
{
    out = MeshMaterial{};
    out.name = std::string(material.Name());
    const StructRef data = material.Data();
    const auto power = data.Member("power").Real();
    if (!CopyColor(data.Member("faceColor"), out.faceColor) || !power
        || !CopyColor(data.Member("specularColor"), out.specularColor)
        || !CopyColor(data.Member("emissiveColor"), out.emissiveColor))
        return Status::Error(Describe(material) + ": not a Material of the standard form");
    out.power = static_cast<float>(*power);
    if (const DataObject texture = FirstChild(material, "TextureFilename"); texture.IsValid()) {
        if (const auto name = texture.Member("filename").String())
            out.textureFilename = std::string(*name);
    }
    return Status::Ok();
}

namespace {

// Where the arrays of a mesh come from: copies of the document's values, or, when taking, the
// document's own pages where they can be had.
class ArraySource {
public:
    explicit ArraySource(DocumentData* taking) : taking_(taking) {}

    // The object's data, and the object marked taken when its arrays may be taken: when nothing
    // else in the document names it (a referenced object may be read again, so it is copied).
    StructRef Open(const DataObject& object)
    {
        const StructRef data = object.Data();
        if (taking_ && data.IsValid()) {
            ObjectRecord& rec = taking_->objects[object.Index()];
            rec.taken = !rec.referenced;
        }
        takeThis_ = taking_ && data.IsValid() && taking_->objects[object.Index()].taken;
        return data;
    }

    template <class T>
    bool Fill(const MemberRef& member, MeshArray<T>& out) const
    {
        // Only runs of at least kRunCells cells are taken. Reals are taken as their 32-bit
        // patterns.
        constexpr bool reals = std::is_same_v<T, float>;
        uint32_t start = 0;
        size_t count = 0;
        if (takeThis_ && member.CellRange(reals, start, count) && count >= kRunCells) {
            // TakeCells yields null when the cells cannot be taken, and then the copy below is
            // used. Once taken, the block belongs to this call: when out cannot adopt it, it is
            // copied and freed here.
            if (uint32_t* cells = TakeCells(taking_->values, taking_->runs, start, count)) {
                T* const data = reinterpret_cast<T*>(cells);
                if (AdoptBlock(out, data, count))
                    return true;
                out.assign(data, data + count);
                LargeArrayAllocator<T>().deallocate(data, count);
                return true;
            }
        }
        if constexpr (reals)
            return member.CopyReals(out);
        else
            return member.CopyUInts(out);
    }

    // Room for the sizes of a mesh's faces: the memory of the faces' layouts in the document, one
    // entry each, when it can be taken; else sizes stays empty. After Fill of the faces (whose
    // values are found through those layouts).
    void SizesRoom(const MemberRef& faces, MeshArray<uint32_t>& sizes) const
    {
        // The face layouts hold one entry per face, so the adopted block has exactly faceCount
        // cells, and SplitFaces then writes sizes over it. When adoption fails, the block is freed
        // and sizes stays empty, so SplitFaces builds its own.
        uint32_t first = 0;
        size_t count = 0;
        sizes.clear();
        if (!takeThis_ || !faces.ElementLayoutRange(first, count) || count < kRunCells)
            return;
        if (uint32_t* cells = TakeCells(taking_->layout, taking_->layoutRuns, first, count); cells && !AdoptBlock(sizes, cells, count))
            LargeArrayAllocator<uint32_t>().deallocate(cells, count);
    }

private:
    DocumentData* taking_;
    bool takeThis_ = false;
};

Status ReadMesh(const DataObject& mesh, MeshData& out, DocumentData* taking)
{
    // out is reset first, so nothing from an earlier mesh survives. positions must hold three
    // floats per vertex: 8 vertices give 24.
    out = MeshData{};
    out.name = std::string(mesh.Name());
    ArraySource source(taking);
    const StructRef data = source.Open(mesh);
    const MemberRef vertices = data.Member("vertices");
    if (!source.Fill(vertices, out.positions) || out.positions.size() != 3 * vertices.Count())
        return Missing(mesh, "vertices");
    MeshArray<uint32_t> flat;
    const MemberRef faces = data.Member("faces");
    if (!source.Fill(faces, flat))
        return Missing(mesh, "faces");
    source.SizesRoom(faces, out.faceSizes);
    // Face indices are bounded by the vertex count, and the number of faces comes from the
    // member's element count.
    if (Status s = SplitFaces(mesh, flat, faces.Count(), out.VertexCount(), "face", out.faceSizes, out.faceIndices); !s)
        return s;

    // The normals child is optional. Its faces index the normals, so they are bounded by
    // NormalCount rather than by the vertex count.
    if (const DataObject normals = FirstChild(mesh, "MeshNormals"); normals.IsValid()) {
        const StructRef n = source.Open(normals);
        const MemberRef vectors = n.Member("normals");
        const MemberRef normalFaces = n.Member("faceNormals");
        if (!source.Fill(vectors, out.normals) || out.normals.size() != 3 * vectors.Count())
            return Missing(normals, "normals");
        if (!source.Fill(normalFaces, flat))
            return Missing(normals, "faceNormals");
        source.SizesRoom(normalFaces, out.normalFaceSizes);
        if (Status s = SplitFaces(normals, flat, normalFaces.Count(), out.NormalCount(), "normal face",
                out.normalFaceSizes, out.normalFaceIndices); !s)
            return s;
        out.hasNormals = true;
    }

    if (const DataObject coords = FirstChild(mesh, "MeshTextureCoords"); coords.IsValid()) {
        const MemberRef uv = source.Open(coords).Member("textureCoords");
        if (!source.Fill(uv, out.textureCoords) || out.textureCoords.size() != 2 * uv.Count())
            return Missing(coords, "textureCoords");
        out.hasTextureCoords = true;
    }

    // nMaterials must read as an unsigned integer. Only children with the Material template become
    // materials; other children are skipped, but a malformed Material fails the whole mesh.
    if (const DataObject list = FirstChild(mesh, "MeshMaterialList"); list.IsValid()) {
        const StructRef listData = source.Open(list);
        const auto count = listData.Member("nMaterials").UInt();
        if (!count || !source.Fill(listData.Member("faceIndexes"), out.faceMaterials))
            return Missing(list, "faceIndexes");
        out.materialCount = *count;
        for (size_t i = 0; i < list.ChildCount(); ++i) {
            const DataObject child = list.Child(i).object;
            if (!child.IsValid() || !child.Is("Material"))
                continue;
            MeshMaterial material;
            if (Status s = ExtractMaterial(child, material); !s)
                return s;
            out.materials.push_back(std::move(material));
        }
        out.hasMaterialList = true;
    }
    return Status::Ok();
}

} // namespace

Status ExtractMesh(const DataObject& mesh, MeshData& out)
{
    return ReadMesh(mesh, out, nullptr);
}

Status TakeMesh(Document& doc, const DataObject& mesh, MeshData& out)
{
    // ReadMesh indexes the document's object records by mesh.Index(), so the object must be the
    // one this document holds at that index.
    if (!mesh.IsValid() || mesh.Index() >= doc.ObjectCount() || !(doc.ObjectAt(mesh.Index()) == mesh)) {
        out = MeshData{};
        return Status::Error("the mesh is not an object of this document");
    }
    Status s = ReadMesh(mesh, out, &doc.Data());
    // On failure out is reset, discarding any arrays already taken, so a caller never sees a
    // partial mesh.
    if (!s)
        out = MeshData{};
    return s;
}

// Yields nullopt unless frameMatrix holds exactly 16 reals.
std::optional<std::array<float, 16>> FrameTransform(const DataObject& frameTransformMatrix)
{
    std::vector<float> values;
    if (!frameTransformMatrix.Member("frameMatrix").CopyReals(values) || values.size() != 16)
        return std::nullopt;
    std::array<float, 16> out{};
    std::copy(values.begin(), values.end(), out.begin());
    return out;
}

Status AddMesh(DocumentBuilder& builder, const MeshData& mesh, uint32_t parent, uint32_t* created)
{
    // Both checks run before anything is added, so a mesh with inconsistent arrays adds no objects
    // at all.
    if (mesh.positions.size() % 3 != 0 || !FacesConsistent(mesh.faceSizes, mesh.faceIndices))
        return Status::Error("mesh " + mesh.name + ": inconsistent arrays");
    BuildValues values;
    // The reservation counts the vertex count, the face count, each face's size and every index,
    // which is exactly what the Mesh object gets.
    values.reserve(2 + mesh.positions.size() + mesh.faceSizes.size() + mesh.faceIndices.size());
    values.emplace_back(static_cast<uint32_t>(mesh.VertexCount()));
    for (float v : mesh.positions)
        values.emplace_back(v);
    AppendFaces(values, mesh.faceSizes, mesh.faceIndices);
    uint32_t meshId = 0;
    // The Mesh object's values are its vertex count, its positions and then the face stream from
    // AppendFaces.
    if (Status s = builder.AddObject("Mesh", mesh.name, values, parent, &meshId); !s)
        return s;

    if (mesh.hasNormals) {
        // A mesh with no normal faces of its own writes the mesh's faces as the normal faces.
        const bool ownFaces = !mesh.normalFaceSizes.empty();
        if (ownFaces && !FacesConsistent(mesh.normalFaceSizes, mesh.normalFaceIndices))
            return Status::Error("mesh " + mesh.name + ": inconsistent normal faces");
        values.clear();
        values.emplace_back(static_cast<uint32_t>(mesh.NormalCount()));
        for (float v : mesh.normals)
            values.emplace_back(v);
        AppendFaces(values, ownFaces ? mesh.normalFaceSizes : mesh.faceSizes, ownFaces ? mesh.normalFaceIndices : mesh.faceIndices);
        if (Status s = builder.AddObject("MeshNormals", "", values, meshId); !s)
            return s;
    }
    if (mesh.hasTextureCoords) {
        values.clear();
        values.emplace_back(static_cast<uint32_t>(mesh.TextureCoordCount()));
        for (float v : mesh.textureCoords)
            values.emplace_back(v);
        if (Status s = builder.AddObject("MeshTextureCoords", "", values, meshId); !s)
            return s;
    }
    if (mesh.hasMaterialList) {
        values.clear();
        // The list's values are nMaterials, the number of face indexes and then each face's
        // material.
        values.emplace_back(mesh.materialCount);
        values.emplace_back(static_cast<uint32_t>(mesh.faceMaterials.size()));
        for (uint32_t m : mesh.faceMaterials)
            values.emplace_back(m);
        uint32_t listId = 0;
        if (Status s = builder.AddObject("MeshMaterialList", "", values, meshId, &listId); !s)
            return s;
        // Each Material gets faceColor, power, specularColor and emissiveColor in that order, the
        // same members ExtractMaterial reads. A TextureFilename child is added only for a
        // non-empty name.
        for (const MeshMaterial& material : mesh.materials) {
            values.clear();
            for (float v : material.faceColor)
                values.emplace_back(v);
            values.emplace_back(material.power);
            for (float v : material.specularColor)
                values.emplace_back(v);
            for (float v : material.emissiveColor)
                values.emplace_back(v);
            uint32_t materialId = 0;
            if (Status s = builder.AddObject("Material", material.name, values, listId, &materialId); !s)
                return s;
            if (!material.textureFilename.empty()) {
                if (Status s = builder.AddObject("TextureFilename", "", {BuildValue(material.textureFilename)}, materialId); !s)
                    return s;
            }
        }
    }
    // created is written only on success. When a later AddObject fails, objects already added are
    // not removed here.
    if (created)
        *created = meshId;
    return Status::Ok();
}

} // namespace xfile
