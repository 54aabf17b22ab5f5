/*
 * Joins the object file's byte format to the model and the debug output. Loading gets the file's
 * bytes through ReadFileBytes (mapped when the size is known, else read whole), parses them into
 * an image between two progress stages, and records the file's folder so that BuildModelMesh can
 * find textures beside it. PutObjectFileIntoModel then builds the mesh before it replaces the
 * stores. Saving snapshots the model into an image and hands it to SaveObjectFileImage, and
 * FlatImageOfModel merges the kept scenes for exports that have no frames.
 */
#include "files/ObjectFile.h"

#include "files/MeshConversion.h"
#include "files/ObjectFileFormat.h"
#include "files/TextureSearch.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "platform/xfile/MappedFile.h"
#include "platform/ui/Modal.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

void DebugLine(std::string_view line)
{
    // The explicit size means the view needs no terminating null.
    ui::DebugOutput(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

std::shared_ptr<rm::Texture> LoadTexture(const std::string& name)
{
    return rm::Texture::Load(QString::fromStdString(name));
}

} // namespace

FileResult ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        return FileResult::Failure("cannot open " + path + ": " + std::strerror(errno));
    // One read of the whole size where the size is known (a regular file); a stream that cannot
    // tell its size is read to its end.
    std::error_code error;
    // When the size cannot be told, `error` is set and the else branch starts from empty bytes and
    // reads to the end.
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), error);
    // The guard keeps resize from throwing when a reported size is larger than a string can hold.
    if (!error && size < bytes.max_size()) {
        bytes.resize(static_cast<std::size_t>(size));
        file.read(bytes.data(), static_cast<std::streamsize>(size));
        // Trims to the bytes actually read, so a file shorter than its reported size leaves no
        // zero-filled tail.
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        if (file.bad())
            return FileResult::Failure("cannot read " + path);
        if (file.peek() == std::char_traits<char>::eof())
            return FileResult::Success();
        file.clear(); // it grew while we read: take the rest as well
    } else {
        bytes.clear();
    }
    bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad())
        return FileResult::Failure("cannot read " + path);
    return FileResult::Success();
}

FileResult ReadFileBytes(const std::string& path, const std::function<FileResult(std::string_view)>& read)
{
    std::error_code error;
    // Either call can set `error`. An empty file, a non-regular file or any error takes the
    // ReadWholeFile path instead of mapping.
    const bool sized = std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0;
    if (sized && !error) {
        xfile::MappedFile file;
        if (const xfile::Status opened = file.Open(path); !opened)
            return FileResult::Failure(opened.Message());
        FileResult result = FileResult::Success();
        // The callback always reports Ok to the mapped file. The caller's own result, including
        // Cancelled, is carried out through `result`.
        const xfile::Status loaded = file.Read([&](std::string_view bytes) {
            result = read(bytes);
            return xfile::Status::Ok();
        });
        // Checked before `loaded`, so a file shortened during the read gets the message that names
        // that cause.
        if (file.Shrank())
            return FileResult::Failure("cannot read " + path + ": it was shortened while it was read");
        if (!loaded)
            return FileResult::Failure(loaded.Message());
        return result;
    }
    // Empty, or a file that cannot tell its size: read to its end.
    std::string bytes;
    if (FileResult r = ReadWholeFile(path, bytes); !r)
        return r;
    return read(bytes);
}

ObjectFileImage ImageOfModel(const rm::MeshBuilder& finalMesh, const std::vector<MaterialRecord>& materials,
                             const CQTZULONGARRAY& faceMaterials, const CQTZGROUPSTORE& groups)
{
    ObjectFileImage image;
    image.mesh = SnapshotMesh(finalMesh);
    image.mesh.materials = materials;
    image.mesh.faceMaterials = FaceMaterialsOf(faceMaterials, image.mesh.faces.size());
    image.groups = GroupsOf(groups);
    return image;
}

MeshImage FlatImageOfModel(const rm::MeshBuilder& finalMesh, const std::vector<MaterialRecord>& materials,
                           const CQTZULONGARRAY& faceMaterials, const KeptScenes& kept)
{
    MeshImage model = SnapshotMesh(finalMesh);
    model.materials = materials;
    model.faceMaterials = FaceMaterialsOf(faceMaterials, model.faces.size());
    // Normals are computed before flattening, so the model's part carries normals like the kept
    // meshes do.
    if (!model.hasNormals && !model.vertices.empty())
        ComputeNormals(model);
    if (kept.empty())
        return model;
    // The model goes first and is left in place. Each kept mesh is placed by the world transform
    // of its scene and frame.
    std::vector<PlacedMesh> parts{{&model, kIdentity16}};
    for (const auto& scene : kept)
        for (const KeptMesh& part : scene->meshes)
            parts.push_back({&part.mesh, WorldTransform(*scene, part.frame)});
    return FlattenMeshes(parts);
}

FileResult SaveObjectFile(const std::string& path, const rm::MeshBuilder& finalMesh,
                          const std::vector<MaterialRecord>& materials, const CQTZULONGARRAY& faceMaterials,
                          const CQTZGROUPSTORE& groups)
{
    return SaveObjectFileImage(path, ImageOfModel(finalMesh, materials, faceMaterials, groups), DebugLine);
}

FileResult LoadObjectFile(const std::string& path, ObjectFileImage& image, const OpenProgressReport& progress)
{
    image = {};
    FileResult result = ReadFileBytes(path, [&](std::string_view bytes) {
        // The first stage (0 to kOpenRead) is reported once the bytes are in hand. A stop here
        // skips parsing altogether.
        if (!OpenStage(&progress, 0.0, kOpenRead).Done())
            return FileResult::Cancelled();
        return ParseObjectFile(bytes, image);
    });
    // A stop at the second stage throws away a parse that succeeded, so a cancelled load also
    // leaves `image` empty.
    if (result && !OpenStage(&progress, kOpenRead, kOpenParsed).Done()) {
        image = {};
        result = FileResult::Cancelled();
    }
    if (result)
        image.sourceFolder = std::filesystem::path(path).parent_path().string();
    // The line is written for every outcome. A cancel also writes the failed line.
    DebugLine(result ? "Save File test passed.\n" : "\nSave File failed.\n");
    return result;
}

std::shared_ptr<rm::MeshBuilder> BuildModelMesh(const ObjectFileImage& image, OpenStage* stage)
{
    return BuildMesh(image.mesh, FindingTextureLoader(image.sourceFolder, LoadTexture), stage);
}

std::shared_ptr<rm::MeshBuilder> PutObjectFileIntoModel(const ObjectFileImage& image, ObjectFileStores stores,
                                                        FileResult* result)
{
    // The mesh first: the stores change only when everything else is there.
    std::shared_ptr<rm::MeshBuilder> mesh = BuildModelMesh(image);
    // The stores are touched only once a mesh exists. If putting the image into them fails, the
    // mesh is dropped, so the caller gets nullptr together with the failure.
    FileResult r = mesh ? PutImageIntoStores(image, stores) : FileResult::Failure("out of memory while building the model");
    if (!r)
        mesh.reset();
    if (result)
        *result = std::move(r);
    return mesh;
}
