#include "files/XImport.h"

#include "platform/xfile/MeshData.h"
#include "platform/xfile/XFileReader.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t ToByte(float component)
{
    // A byte from a float is the float times 255, cut to an integer.
    return static_cast<std::uint8_t>(std::clamp(std::isfinite(component) ? component : 0.0f, 0.0f, 1.0f) * 255.0f);
}

MaterialRecord RecordOf(const xfile::MeshMaterial& m)
{
    MaterialRecord r;
    r.red = ToByte(m.faceColor[0]);
    r.green = ToByte(m.faceColor[1]);
    r.blue = ToByte(m.faceColor[2]);
    r.alpha = ToByte(m.faceColor[3]);
    r.power = m.power;
    r.specularRed = m.specularColor[0], r.specularGreen = m.specularColor[1], r.specularBlue = m.specularColor[2];
    r.emissiveRed = m.emissiveColor[0], r.emissiveGreen = m.emissiveColor[1], r.emissiveBlue = m.emissiveColor[2];
    r.ambientRed = m.faceColor[0], r.ambientGreen = m.faceColor[1], r.ambientBlue = m.faceColor[2];
    r.setTextureName(m.textureFilename);
    if (m.textureFilename.empty())
        r.textureNameLength = 0;
    // The Material object's name is the material's name (our exports write it).
    r.setName(m.name);
    if (m.name.empty())
        r.nameLength = 0;
    return r;
}

// The file's normals as it gives them: MeshNormals names a normal for every face corner. Each
// vertex also takes the normal of its first corner (for exports that hold one per vertex).
// Without usable normals they are computed, and a corner whose face turns away from its vertex's
// computed normal (a face and its reverse share the vertex) is lit by its own face's normal.
void TakeNormals(const xfile::MeshData& data, MeshImage& image)
{
    const std::size_t n = image.vertices.size();
    bool perCorner = data.hasNormals && data.normalFaceSizes.size() == data.FaceCount() && data.NormalCount() > 0;
    for (std::size_t f = 0; perCorner && f < data.FaceCount(); ++f)
        perCorner = data.normalFaceSizes[f] == data.faceSizes[f];
    // Exporters mostly name normal v at every corner of vertex v (the normal faces are the faces):
    // then each corner's normal is its vertex's, and one normal per vertex says it all. A vertex
    // that no face uses keeps no normal, as below.
    if (perCorner && std::equal(data.normalFaceIndices.begin(), data.normalFaceIndices.end(), data.faceIndices.begin(),
                                data.faceIndices.end())) {
        std::size_t at = 0;
        for (std::size_t f = 0; f < data.FaceCount(); ++f) {
            const std::uint32_t size = data.faceSizes[f];
            if (size >= 3) {
                for (std::uint32_t c = 0; c < size; ++c) {
                    const std::uint32_t v = data.faceIndices[at + c];
                    image.vertices[v].normal = {data.normals[3 * v], data.normals[3 * v + 1], data.normals[3 * v + 2]};
                }
            }
            at += size;
        }
        image.hasNormals = true;
        return;
    }
    if (perCorner) {
        image.cornerNormals.reserve(data.NormalCount());
        for (std::size_t i = 0; i < data.NormalCount(); ++i)
            image.cornerNormals.push_back({data.normals[3 * i], data.normals[3 * i + 1], data.normals[3 * i + 2]});
        std::vector<bool> given(n, false);
        image.faceNormals.reserve(data.FaceCount(), data.normalFaceIndices.size());
        std::size_t at = 0;
        for (std::size_t f = 0; f < data.FaceCount(); ++f) {
            const std::uint32_t size = data.faceSizes[f];
            if (size >= 3) {
                image.faceNormals.emplace_back(data.normalFaceIndices.begin() + static_cast<std::ptrdiff_t>(at),
                                               data.normalFaceIndices.begin() + static_cast<std::ptrdiff_t>(at + size));
                for (std::uint32_t c = 0; c < size; ++c) {
                    const std::uint32_t v = data.faceIndices[at + c];
                    if (!given[v]) {
                        given[v] = true;
                        image.vertices[v].normal = image.cornerNormals[data.normalFaceIndices[at + c]];
                    }
                }
            }
            at += size;
        }
        image.hasNormals = true;
        return;
    }
    // Older files: one normal per vertex, normal i for vertex i.
    if (data.hasNormals && data.NormalCount() == n && n > 0) {
        for (std::size_t i = 0; i < n; ++i)
            image.vertices[i].normal = {data.normals[3 * i], data.normals[3 * i + 1], data.normals[3 * i + 2]};
        image.hasNormals = true;
        return;
    }
    ComputeNormals(image);
    // Newell's sum: the face's normal for any polygon, however its corners lie.
    const auto newell = [&](const FaceList::Face face) {
        Vector normal{};
        for (std::size_t c = 0; c < face.size(); ++c) {
            const Vector& p = image.vertices[face[c]].position;
            const Vector& q = image.vertices[face[(c + 1) % face.size()]].position;
            normal.x += (p.y - q.y) * (p.z + q.z);
            normal.y += (p.z - q.z) * (p.x + q.x);
            normal.z += (p.x - q.x) * (p.y + q.y);
        }
        return normal;
    };
    const auto turnsAway = [&](const Vector& normal, std::uint32_t v) {
        return VectorLength(normal) > 0.0 && DotProduct(image.vertices[v].normal, normal) <= 0.0;
    };
    // Mostly no corner turns away: then nothing more is made.
    const bool turned = std::any_of(image.faces.begin(), image.faces.end(), [&](const FaceList::Face face) {
        const Vector normal = newell(face);
        return std::any_of(face.begin(), face.end(), [&](std::uint32_t v) { return turnsAway(normal, v); });
    });
    if (!turned)
        return;
    FaceList faceNormals;
    faceNormals.reserve(image.faces.size(), image.faces.IndexCount());
    std::vector<Vector> cornerNormals;
    for (const FaceList::Face face : image.faces) {
        faceNormals.AddEmpty();
        const Vector normal = newell(face);
        for (const std::uint32_t v : face) {
            if (turnsAway(normal, v)) {
                faceNormals.AppendToLast(static_cast<std::uint32_t>(n + cornerNormals.size()));
                cornerNormals.push_back(Normalize(normal));
            } else {
                faceNormals.AppendToLast(v);
            }
        }
    }
    image.cornerNormals.reserve(n + cornerNormals.size());
    for (const MeshVertex& v : image.vertices)
        image.cornerNormals.push_back(v.normal);
    image.cornerNormals.insert(image.cornerNormals.end(), cornerNormals.begin(), cornerNormals.end());
    image.faceNormals = std::move(faceNormals);
}

MeshImage ImageOf(const xfile::MeshData& data)
{
    MeshImage image;
    image.name = data.name;
    const std::size_t n = data.VertexCount();
    image.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        image.vertices[i].position = {data.positions[3 * i], data.positions[3 * i + 1], data.positions[3 * i + 2]};
    if (data.hasTextureCoords && data.TextureCoordCount() == n) {
        for (std::size_t i = 0; i < n; ++i) {
            image.vertices[i].u = data.textureCoords[2 * i];
            image.vertices[i].v = data.textureCoords[2 * i + 1];
        }
        image.hasTextureCoords = true;
    }
    if (data.hasMaterialList) {
        for (const xfile::MeshMaterial& m : data.materials)
            image.materials.push_back(RecordOf(m));
    }
    // The per-face index counts only when the list has one per face and more than one material.
    const bool perFace = data.hasMaterialList && data.materialCount != 1 && data.faceMaterials.size() == data.FaceCount();
    image.faces.reserve(data.FaceCount(), data.faceIndices.size());
    image.faceMaterials.reserve(data.FaceCount());
    std::size_t at = 0;
    for (std::size_t f = 0; f < data.FaceCount(); ++f) {
        const std::uint32_t size = data.faceSizes[f];
        if (size >= 3) {
            image.faces.emplace_back(data.faceIndices.begin() + static_cast<std::ptrdiff_t>(at),
                                     data.faceIndices.begin() + static_cast<std::ptrdiff_t>(at + size));
            std::uint32_t m = kNoMaterial;
            if (data.hasMaterialList)
                m = perFace ? data.faceMaterials[f] : 0u;
            image.faceMaterials.push_back(m < image.materials.size() ? m : kNoMaterial);
        }
        at += size;
    }
    TakeNormals(data, image);
    return image;
}

class ImportReader {
public:
    ImportReader(xfile::Document& doc, XImportImage& image) : doc_(doc), image_(image) {}

    xfile::Status Object(const xfile::DataObject& object, std::size_t frame)
    {
        if (object.Is("Mesh")) {
            xfile::MeshData data;
            if (xfile::Status s = xfile::TakeMesh(doc_, object, data); !s)
                return s;
            image_.meshes.push_back({ImageOf(data), frame});
            return xfile::Status::Ok();
        }
        if (object.Is("Frame")) {
            const std::size_t index = image_.frames.size();
            image_.frames.push_back({std::string(object.Name()), frame, kIdentity16});
            for (std::size_t i = 0; i < object.ChildCount(); ++i) {
                const xfile::ChildRef child = object.Child(i);
                if (!child.object.IsValid())
                    continue;
                if (child.object.Is("FrameTransformMatrix")) {
                    const auto matrix = xfile::FrameTransform(child.object);
                    if (!matrix)
                        return xfile::Status::Error("frame " + std::string(object.Name()) + " has a broken transform");
                    image_.frames[index].transform = *matrix;
                } else if (child.isReference && child.object.Is("Frame")) {
                    continue; // a frame named by reference could hold itself: frames are read in place only
                } else if (xfile::Status s = Object(child.object, index); !s) {
                    return s;
                }
            }
        }
        return xfile::Status::Ok(); // anything else is passed over
    }

private:
    xfile::Document& doc_;
    XImportImage& image_;
};

} // namespace

FileResult ParseXImport(std::string_view bytes, XImportImage& image)
{
    xfile::Document doc;
    if (const xfile::Status s = xfile::ReadXFile(bytes, doc); !s) {
        image = {};
        return FileResult::Failure(s.Message());
    }
    return ImportOfDocument(doc, image);
}

FileResult ImportOfDocument(xfile::Document& doc, XImportImage& image)
{
    image = {};
    XImportImage read;
    ImportReader reader(doc, read);
    for (std::size_t i = 0; i < doc.TopLevelCount(); ++i) {
        if (const xfile::Status s = reader.Object(doc.TopLevel(i), kNoFrame); !s)
            return FileResult::Failure(s.Message());
    }
    image = std::move(read);
    return FileResult::Success();
}
