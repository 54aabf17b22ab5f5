/*
 * Implements the convert command and two helpers that other commands reuse. ReadInput fills an
 * ObjectFileImage: imported models and .x files are flattened into image.mesh, and a .qzm file is
 * parsed whole. WriteOutput then picks a writer from OUT's lowercased suffix. For libassimp
 * formats, AssimpScene builds an aiScene with one mesh per material, and ExportWithAssimp writes
 * it into a temporary folder before renaming the files beside OUT. RunConvertCommand checks the
 * suffixes and options before any file is read, so WriteOutput only ever sees a suffix it accepts.
 */
#include "files/ConvertCommand.h"

#include "files/DirectXFile.h"
#include "files/ModelImport.h"
#include "files/ObjectFile.h"
#include "files/ObjectFileFormat.h"
#include "files/XImport.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Suffix(const std::string& path)
{
    // Lowercasing the extension makes ".OBJ" and ".obj" select the same format.
    std::string s = fs::path(path).extension().string();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// libassimp's exporter ids by suffix, and whether the format needs triangles.
struct AssimpFormat {
    const char* id;
    bool triangles;
};
// A true flag makes AssimpScene fan-split every polygon into triangles before export.
const std::map<std::string, AssimpFormat> kAssimpFormats = {
    {".obj", {"obj", false}}, {".stl", {"stl", true}}, {".ply", {"ply", false}},
    {".gltf", {"gltf2", true}}, {".glb", {"glb2", true}}};

FileResult ReadInput(const std::string& path, ObjectFileImage& image)
{
    const std::string suffix = Suffix(path);
    // Model kinds are checked first, so an .obj or any other libassimp-readable file takes the
    // import path, and only the remaining inputs are limited to .qzm or .x.
    const ModelFileKind kind = KindOfModelFile(path);
    if (kind == ModelFileKind::Obj || kind == ModelFileKind::Libassimp) {
        // Another program's model, read as the open command reads it (its message names the file).
        XImportImage x;
        std::vector<std::string> notes;
        FileResult r = ReadModelImport(path, x, notes);
        // image.mesh is assigned only on success, so a failed read leaves it as it was.
        if (r)
            image.mesh = FlattenScene(x);
        return r;
    }
    if (suffix != ".qzm" && suffix != ".x")
        return FileResult::Failure(path + ": the input must be a .qzm or a .x file, or a model velmora opens "
                                          "(.obj, .gltf, .glb, .stl, .ply, .dae, .3ds, .fbx, ...)");
    return ReadFileBytes(path, [&](std::string_view bytes) {
        FileResult r = FileResult::Success();
        if (suffix == ".qzm") {
            r = ParseObjectFile(bytes, image);
        } else {
            XImportImage x;
            r = ParseXImport(bytes, x);
            if (r)
                image.mesh = FlattenScene(x);
        }
        // Prefixing the path makes every failure name the file, as the import branch's messages
        // already do.
        if (!r)
            r.message = path + ": " + r.message;
        return r;
    });
}

aiColor4D Colour(const MaterialRecord& m)
{
    // Channels are 0–255 bytes scaled to 0–1; for example, red 255 gives 1.0 and 128 gives about
    // 0.502.
    return {m.red / 255.0f, m.green / 255.0f, m.blue / 255.0f, m.alpha / 255.0f};
}

// Names are unique: formats such as OBJ tell materials apart by name only.
aiMaterial* AssimpMaterial(const MaterialRecord* m, unsigned index)
{
    auto* material = new aiMaterial();
    // Appending the index keeps names distinct even when two records share a name: "Steel" at
    // index 3 becomes "Steel 3", an unnamed record becomes "Material 3", and the no-material group
    // becomes "Plain 3".
    const aiString name((m && !m->name.empty() ? m->name + " " : std::string(m ? "Material " : "Plain ")) +
                        std::to_string(index));
    material->AddProperty(&name, AI_MATKEY_NAME);
    // Faces without a material export as opaque white and carry no other colour properties.
    const aiColor4D diffuse = m ? Colour(*m) : aiColor4D(1, 1, 1, 1);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (m) {
        const aiColor3D specular(m->specularRed, m->specularGreen, m->specularBlue);
        const aiColor3D emissive(m->emissiveRed, m->emissiveGreen, m->emissiveBlue);
        const aiColor3D ambient(m->ambientRed, m->ambientGreen, m->ambientBlue);
        material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
        material->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
        material->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
        material->AddProperty(&m->power, 1, AI_MATKEY_SHININESS);
        const float opacity = m->alpha / 255.0f;
        material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    }
    return material;
}

// One aiMesh per material (libassimp meshes have one material each), vertices copied per mesh.
std::unique_ptr<aiScene> AssimpScene(const MeshImage& image, bool triangles)
{
    auto scene = std::make_unique<aiScene>();
    std::map<std::uint32_t, std::vector<std::size_t>> facesByMaterial;
    for (std::size_t f = 0; f < image.faces.size(); ++f) {
        const MaterialRecord* m = image.FaceMaterial(f);
        // A face whose FaceMaterial is null goes to the kNoMaterial group, whatever
        // faceMaterials[f] holds; the map orders groups, and so meshes, by key.
        facesByMaterial[m ? image.faceMaterials[f] : kNoMaterial].push_back(f);
    }
    // An empty image still gets one plain material, and the arrays get at least one slot, while
    // mNumMeshes stays 0.
    scene->mNumMaterials = static_cast<unsigned>(std::max<std::size_t>(facesByMaterial.size(), 1));
    scene->mMaterials = new aiMaterial*[scene->mNumMaterials];
    scene->mNumMeshes = static_cast<unsigned>(facesByMaterial.size());
    scene->mMeshes = new aiMesh*[std::max(1u, scene->mNumMeshes)];
    scene->mRootNode = new aiNode("FinalMesh");
    scene->mRootNode->mNumMeshes = scene->mNumMeshes;
    scene->mRootNode->mMeshes = new unsigned[std::max(1u, scene->mNumMeshes)];
    if (facesByMaterial.empty())
        scene->mMaterials[0] = AssimpMaterial(nullptr, 0);
    unsigned index = 0;
    for (const auto& [material, faces] : facesByMaterial) {
        scene->mMaterials[index] = AssimpMaterial(material == kNoMaterial ? nullptr : &image.materials[material], index);
        auto* mesh = new aiMesh();
        mesh->mMaterialIndex = index;
        std::map<std::uint32_t, unsigned> local; // vertex of the image -> vertex of this mesh
        std::vector<std::vector<unsigned>> polygons;
        for (const std::size_t f : faces) {
            std::vector<unsigned> corners;
            for (const std::uint32_t v : image.faces[f])
                corners.push_back(local.emplace(v, static_cast<unsigned>(local.size())).first->second);
            if (triangles) {
                // This is a fan from the first corner: quad a,b,c,d gives (a,b,c) and (a,c,d), and
                // a face with fewer than three corners yields nothing.
                for (std::size_t i = 2; i < corners.size(); ++i)
                    polygons.push_back({corners[0], corners[i - 1], corners[i]});
            } else {
                polygons.push_back(std::move(corners));
            }
        }
        mesh->mNumVertices = static_cast<unsigned>(local.size());
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        mesh->mNormals = new aiVector3D[mesh->mNumVertices];
        mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
        mesh->mNumUVComponents[0] = 2;
        // The loop walks in image-vertex order but writes each vertex at its local slot, so every
        // slot from 0 to size−1 is filled once.
        for (const auto& [v, at] : local) {
            const MeshVertex& vertex = image.vertices[v];
            mesh->mVertices[at] = {vertex.position.x, vertex.position.y, vertex.position.z};
            mesh->mNormals[at] = {vertex.normal.x, vertex.normal.y, vertex.normal.z};
            mesh->mTextureCoords[0][at] = {vertex.u, vertex.v, 0};
        }
        mesh->mNumFaces = static_cast<unsigned>(polygons.size());
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        bool onlyTriangles = true;
        for (std::size_t f = 0; f < polygons.size(); ++f) {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = static_cast<unsigned>(polygons[f].size());
            face.mIndices = new unsigned[face.mNumIndices];
            std::copy(polygons[f].begin(), polygons[f].end(), face.mIndices);
            onlyTriangles = onlyTriangles && face.mNumIndices == 3;
        }
        // Any face with other than three corners marks the mesh as polygons as well as triangles.
        mesh->mPrimitiveTypes = onlyTriangles ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON | aiPrimitiveType_TRIANGLE;
        scene->mMeshes[index] = mesh;
        scene->mRootNode->mMeshes[index] = index;
        ++index;
    }
    return scene;
}

// The exporter writes into a fresh folder beside OUT; its files move next to OUT only when all
// of them were written (glTF writes a .bin beside the .gltf).
FileResult ExportWithAssimp(const MeshImage& image, const std::string& out, const AssimpFormat& format)
{
    const fs::path target = fs::absolute(out);
    // mkdtemp replaces the trailing XXXXXX in place, hence the mutable string; the folder sits
    // beside OUT, so the later renames move files between sibling folders.
    std::string pattern = (target.parent_path() / ".velmora-convert-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return FileResult::Failure("cannot write in the folder of " + out);
    const fs::path staging = pattern;
    const auto scene = AssimpScene(image, format.triangles);
    Assimp::Exporter exporter;
    FileResult r = FileResult::Success();
    // The exporter writes to staging/<OUT's file name>, and companion files such as glTF's .bin
    // land in staging too.
    if (exporter.Export(scene.get(), format.id, (staging / target.filename()).string()) != AI_SUCCESS)
        r = FileResult::Failure("cannot write " + out + ": " + exporter.GetErrorString());
    std::error_code error;
    if (r) {
        // Each file in staging is renamed into OUT's folder under its own name, and the first
        // rename error stops the loop.
        for (const fs::directory_entry& entry : fs::directory_iterator(staging, error)) {
            fs::rename(entry.path(), target.parent_path() / entry.path().filename(), error);
            if (error) {
                r = FileResult::Failure("cannot write " + out + ": " + error.message());
                break;
            }
        }
    }
    // This runs on success and on failure alike; a removal error does not change r.
    fs::remove_all(staging, error);
    return r;
}

FileResult WriteOutput(const ObjectFileImage& image, const std::string& out, bool binary)
{
    const std::string suffix = Suffix(out);
    // Only .qzm keeps the whole ObjectFileImage; the other kinds write image.mesh alone.
    if (suffix == ".qzm")
        return SaveObjectFileImage(out, image, {});
    if (suffix == ".x") {
        MeshImage mesh = image.mesh;
        // The renamed copy goes to the .x writer, and image itself is left untouched.
        mesh.name = "FinalMesh";
        return ExportXFile(out, mesh, binary);
    }
    // at() throws for an unknown suffix; RunConvertCommand has already rejected those.
    return ExportWithAssimp(image.mesh, out, kAssimpFormats.at(suffix));
}

} // namespace

FileResult ReadModelFile(const std::string& path, ObjectFileImage& image)
{
    return ReadInput(path, image);
}

FileResult ExportWithLibassimp(const MeshImage& mesh, const std::string& out, const std::string& suffix)
{
    // Unlike WriteOutput, an unknown suffix here returns a failure instead of throwing; the keys
    // are lowercase and include the dot.
    const auto format = kAssimpFormats.find(suffix);
    if (format == kAssimpFormats.end())
        return FileResult::Failure("cannot write " + out + ": no exporter for " + suffix);
    return ExportWithAssimp(mesh, out, format->second);
}

int RunConvertCommand(int argc, char** argv, std::ostream& err)
{
    bool binary = false;
    std::vector<std::string> files;
    // Arguments start at index 2 because argv[1] is "convert"; options and files may come in any
    // order, and a lone "-" counts as a file.
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--binary") {
            binary = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            err << "velmora convert: unknown option " << argument << "\n";
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2) {
        err << "usage: velmora convert [--binary] IN OUT\n";
        return 2;
    }
    const std::string& in = files[0];
    const std::string& out = files[1];
    const std::string outSuffix = Suffix(out);
    // The output suffix and --binary are checked before the input is read, so a wrong command line
    // returns 2 without touching any file.
    if (outSuffix != ".qzm" && outSuffix != ".x" && !kAssimpFormats.contains(outSuffix)) {
        err << "velmora convert: cannot write " << out << ": the output must end in .qzm, .x, .obj, .stl, .ply, .gltf or .glb\n";
        return 2;
    }
    if (binary && outSuffix != ".x") {
        err << "velmora convert: --binary applies to .x output only\n";
        return 2;
    }
    ObjectFileImage image;
    // A failure to read and a failure to write both return 1, with the reader's or writer's
    // message after the command name.
    if (FileResult r = ReadInput(in, image); !r) {
        err << "velmora convert: " << r.message << "\n";
        return 1;
    }
    if (FileResult r = WriteOutput(image, out, binary); !r) {
        err << "velmora convert: " << r.message << "\n";
        return 1;
    }
    return 0;
}
