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
    r.setName({});
    r.nameLength = 0;
    return r;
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
    // Normals are used when there is one per vertex, normal i for vertex i.
    if (data.hasNormals && data.NormalCount() == n && n > 0) {
        for (std::size_t i = 0; i < n; ++i)
            image.vertices[i].normal = {data.normals[3 * i], data.normals[3 * i + 1], data.normals[3 * i + 2]};
        image.hasNormals = true;
    } else {
        ComputeNormals(image);
    }
    return image;
}

class ImportReader {
public:
    explicit ImportReader(XImportImage& image) : image_(image) {}

    xfile::Status Object(const xfile::DataObject& object, std::size_t frame)
    {
        if (object.Is("Mesh")) {
            xfile::MeshData data;
            if (xfile::Status s = xfile::ExtractMesh(object, data); !s)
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
    XImportImage& image_;
};

Matrix16 Multiply(const Matrix16& a, const Matrix16& b)
{
    Matrix16 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

Vector Apply(const Matrix16& m, Vector v, float w)
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + w * m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + w * m[14]};
}

} // namespace

FileResult ParseXImport(std::string_view bytes, XImportImage& image)
{
    image = {};
    xfile::Document doc;
    if (const xfile::Status s = xfile::ReadXFile(bytes, doc); !s)
        return FileResult::Failure(s.Message());
    XImportImage read;
    ImportReader reader(read);
    for (std::size_t i = 0; i < doc.TopLevelCount(); ++i) {
        if (const xfile::Status s = reader.Object(doc.TopLevel(i), kNoFrame); !s)
            return FileResult::Failure(s.Message());
    }
    image = std::move(read);
    return FileResult::Success();
}

Matrix16 WorldTransform(const XImportImage& image, std::size_t frame)
{
    Matrix16 world = kIdentity16;
    // Parents come before their children, so this walk ends.
    for (std::size_t f = frame; f != kNoFrame && f < image.frames.size(); f = image.frames[f].parent)
        world = Multiply(world, image.frames[f].transform);
    return world;
}

MeshImage FlattenImport(const XImportImage& image)
{
    MeshImage all;
    all.name = "FinalMesh";
    all.hasNormals = true;
    all.hasTextureCoords = !image.meshes.empty();
    for (const ImportedMesh& part : image.meshes) {
        const Matrix16 world = WorldTransform(image, part.frame);
        const auto base = static_cast<std::uint32_t>(all.vertices.size());
        const auto materialBase = static_cast<std::uint32_t>(all.materials.size());
        for (MeshVertex v : part.mesh.vertices) {
            v.position = Apply(world, v.position, 1.0f);
            const Vector normal = Apply(world, v.normal, 0.0f);
            v.normal = VectorLength(normal) > 0.0 ? Normalize(normal) : v.normal;
            all.vertices.push_back(v);
        }
        all.hasTextureCoords = all.hasTextureCoords && part.mesh.hasTextureCoords;
        for (std::size_t f = 0; f < part.mesh.faces.size(); ++f) {
            std::vector<std::uint32_t> face = part.mesh.faces[f];
            for (std::uint32_t& v : face)
                v += base;
            all.faces.push_back(std::move(face));
            const std::uint32_t m = part.mesh.faceMaterials[f];
            all.faceMaterials.push_back(m == kNoMaterial ? kNoMaterial : materialBase + m);
        }
        all.materials.insert(all.materials.end(), part.mesh.materials.begin(), part.mesh.materials.end());
    }
    return all;
}
