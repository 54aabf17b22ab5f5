#include "files/DirectXFile.h"

#include "files/ObjectFile.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "platform/ui/Modal.h"
#include "platform/xfile/AtomicFile.h"
#include "platform/xfile/DocumentBuilder.h"
#include "platform/xfile/MeshData.h"
#include "platform/xfile/XFileWriter.h"

#include <algorithm>

namespace {

// The file's matrix turned into the scene's coordinates: these five elements change sign.
Matrix16 SceneTransform(Matrix16 m)
{
    for (const int i : {2, 6, 8, 9, 14})
        m[i] = -m[i];
    return m;
}

xfile::MeshData MeshDataOf(const MeshImage& image)
{
    xfile::MeshData data;
    data.name = image.name;
    for (const MeshVertex& v : image.vertices) {
        data.positions.insert(data.positions.end(), {v.position.x, v.position.y, v.position.z});
        data.normals.insert(data.normals.end(), {v.normal.x, v.normal.y, v.normal.z});
        data.textureCoords.insert(data.textureCoords.end(), {v.u, v.v});
    }
    for (const std::vector<std::uint32_t>& face : image.faces) {
        data.faceSizes.push_back(static_cast<std::uint32_t>(face.size()));
        data.faceIndices.insert(data.faceIndices.end(), face.begin(), face.end());
    }
    data.hasNormals = image.hasNormals && !image.vertices.empty();
    data.hasTextureCoords = image.hasTextureCoords && !image.vertices.empty();
    data.hasMaterialList = !image.materials.empty();
    if (data.hasMaterialList) {
        // Faces without a material take an added plain white one: every face must have an entry.
        std::vector<MaterialRecord> records = image.materials;
        const bool needsPlain = image.faceMaterials.size() < image.faces.size() ||
                                std::any_of(image.faceMaterials.begin(), image.faceMaterials.end(),
                                            [&](std::uint32_t m) { return m >= image.materials.size(); });
        if (needsPlain) {
            MaterialRecord plain;
            plain.red = plain.green = plain.blue = 255;
            records.push_back(plain);
        }
        for (std::size_t f = 0; f < image.faces.size(); ++f) {
            const std::uint32_t m = f < image.faceMaterials.size() ? image.faceMaterials[f] : kNoMaterial;
            data.faceMaterials.push_back(m < image.materials.size() ? m : static_cast<std::uint32_t>(image.materials.size()));
        }
        for (const MaterialRecord& r : records) {
            xfile::MeshMaterial m;
            m.faceColor = {r.red / 255.0f, r.green / 255.0f, r.blue / 255.0f, r.alpha / 255.0f};
            m.power = r.power;
            m.specularColor = {r.specularRed, r.specularGreen, r.specularBlue};
            m.emissiveColor = {r.emissiveRed, r.emissiveGreen, r.emissiveBlue};
            if (r.textureName != "none")
                m.textureFilename = r.textureName;
            data.materials.push_back(std::move(m));
        }
        data.materialCount = static_cast<std::uint32_t>(data.materials.size());
    }
    return data;
}

void DebugLine(const char* line)
{
    ui::DebugOutput(QString::fromLatin1(line));
}

} // namespace

FileResult ReadXImport(const std::string& path, XImportImage& image)
{
    image = {};
    std::string bytes;
    if (FileResult r = ReadWholeFile(path, bytes); !r)
        return r;
    FileResult r = ParseXImport(bytes, image);
    if (!r)
        r.message = path + ": " + r.message;
    return r;
}

std::shared_ptr<rm::Texture> LoadTextureFile(const std::string& name)
{
    return rm::Texture::Load(QString::fromStdString(name));
}

std::vector<std::shared_ptr<rm::MeshBuilder>> AddImportToScene(const XImportImage& image,
                                                               const std::shared_ptr<rm::Frame>& parent,
                                                               const TextureLoader& loadTexture)
{
    std::vector<std::shared_ptr<rm::Frame>> frames;
    for (const ImportedFrame& f : image.frames) {
        const std::shared_ptr<rm::Frame>& holder = f.parent == kNoFrame ? parent : frames[f.parent];
        auto frame = rm::Frame::Create(holder);
        frame->SetName(f.name);
        // Frames are rigid here: the rows give the orientation, the last row the position.
        const Matrix16 m = SceneTransform(f.transform);
        (void)frame->SetOrientation(holder, m[8], m[9], m[10], m[4], m[5], m[6]);
        (void)frame->SetPosition(holder, m[12], m[13], m[14]);
        frames.push_back(std::move(frame));
    }
    std::vector<std::shared_ptr<rm::MeshBuilder>> meshes;
    for (const ImportedMesh& part : image.meshes) {
        auto mesh = BuildMesh(part.mesh, loadTexture);
        (void)(part.frame == kNoFrame ? parent : frames[part.frame])->AddVisual(mesh);
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

FileResult EncodeXFile(const MeshImage& mesh, bool binary, std::string& bytes)
{
    xfile::DocumentBuilder builder;
    for (const char* name : {"Vector", "MeshFace", "Mesh", "MeshNormals", "Coords2d", "MeshTextureCoords", "ColorRGBA",
                             "ColorRGB", "Material", "TextureFilename", "MeshMaterialList"})
        (void)builder.AddFileTemplate(name);
    if (const xfile::Status s = xfile::AddMesh(builder, MeshDataOf(mesh)); !s)
        return FileResult::Failure(s.Message());
    const xfile::Status s =
        xfile::WriteXFile(builder.Finish(), {binary ? xfile::Encoding::Binary : xfile::Encoding::Text, 32, nullptr}, bytes);
    return s ? FileResult::Success() : FileResult::Failure(s.Message());
}

FileResult ExportXFile(const std::string& path, const MeshImage& mesh, bool binary)
{
    std::string bytes;
    if (FileResult r = EncodeXFile(mesh, binary, bytes); !r)
        return r;
    if (const std::string error = xfile::WriteFileAtomically(path, bytes); !error.empty())
        return FileResult::Failure(error);
    return FileResult::Success();
}

FileResult ExportFinalMesh(const std::string& path, rm::MeshBuilder& finalMesh, bool binary)
{
    finalMesh.SetName("FinalMesh");
    FileResult r = ExportXFile(path, SnapshotMeshWithLooks(finalMesh), binary);
    DebugLine(r ? "Save mesh test passed.\n" : "\nSave mesh test failed.\n");
    return r;
}
