/*
 * Reads DirectX files into an import image, hangs that image into the scene, and writes meshes and
 * kept scenes back out as DirectX documents. On import, ReadXImport parses the path into a
 * document and converts it with ImportOfDocument, checking for a cancel at two progress stages.
 * AddImportToScene then creates the frames in file order and builds one mesh builder per kept
 * mesh, folding into the vertices any part of the file's transform that a rigid frame cannot hold.
 * On export, EncodeScene declares the templates and drives a SceneWriter, whose single ObjectNames
 * makes every frame, mesh and material name unique across the document, before WriteXFile produces
 * the bytes that WriteBytes stores.
 */
#include "files/DirectXFile.h"

#include "files/ObjectFile.h"
#include "files/TextureSearch.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/Texture.h"
#include "platform/ui/Modal.h"
#include "platform/xfile/AtomicFile.h"
#include "platform/xfile/DocumentBuilder.h"
#include "platform/xfile/MeshData.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

namespace {

// Element (i, j) goes to index 4 * i + j, so row i fills indices 4i to 4i+3 and the last row (12
// to 14) is the translation that RigidInverse reads.
Matrix16 ToMatrix16(const rm::Matrix& m)
{
    Matrix16 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = m.m[i][j];
    return out;
}

// The inverse of a frame's transform: orthonormal rows and a translation.
Matrix16 RigidInverse(const Matrix16& m)
{
    // Transposes the upper 3x3, which inverts it only when its rows are orthonormal; a scaled or
    // sheared matrix gives a wrong inverse.
    Matrix16 r = kIdentity16;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[4 * i + j] = m[4 * j + i];
    // The new translation is minus the old one times the transposed rotation, so a point moved by
    // m and then by r comes back to where it started.
    for (int j = 0; j < 3; ++j)
        r[12 + j] = -(m[12] * r[j] + m[13] * r[4 + j] + m[14] * r[8 + j]);
    return r;
}

bool NearIdentity(const Matrix16& m)
{
    // The tolerance grows with the value: for an entry of 1.000005 the difference is 5e-6, below
    // 1e-5 times 1.000005, so it still counts as identity.
    for (int k = 0; k < 16; ++k) {
        if (std::fabs(m[k] - kIdentity16[k]) > 1e-5f * std::max(1.0f, std::fabs(m[k])))
            return false;
    }
    return true;
}

// What frames cannot hold (scale, shear, mirror) goes into the mesh: `c` applied to positions,
// its inverse transpose to normals.
void Reshape(MeshImage& mesh, const Matrix16& c)
{
    // Each cof[i][j] is the cofactor of element (i, j) of the upper 3x3, taken with cyclic indices
    // so that the sign is already built in.
    const auto at = [&](int i, int j) { return static_cast<double>(c[4 * i + j]); };
    double cof[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cof[i][j] = at((i + 1) % 3, (j + 1) % 3) * at((i + 2) % 3, (j + 2) % 3) -
                        at((i + 1) % 3, (j + 2) % 3) * at((i + 2) % 3, (j + 1) % 3);
    // The determinant comes from expanding along row 0 with the cofactors just computed.
    const double det = at(0, 0) * cof[0][0] + at(0, 1) * cof[0][1] + at(0, 2) * cof[0][2];
    // The cofactor matrix is the inverse transpose times det. The size of det is dropped because
    // the result is normalized, but its sign is kept so that a mirroring transform does not turn
    // normals inward.
    const double sign = det < 0 ? -1.0 : 1.0;
    const auto normal = [&](const Vector& n) {
        const Vector turned{static_cast<float>(sign * (n.x * cof[0][0] + n.y * cof[1][0] + n.z * cof[2][0])),
                            static_cast<float>(sign * (n.x * cof[0][1] + n.y * cof[1][1] + n.z * cof[2][1])),
                            static_cast<float>(sign * (n.x * cof[0][2] + n.y * cof[1][2] + n.z * cof[2][2]))};
        // A normal that comes out zero (a zero input or a flattening transform) is left as it was
        // rather than normalized.
        return VectorLength(turned) > 0.0 ? Normalize(turned) : n;
    };
    for (MeshVertex& v : mesh.vertices) {
        // Positions take w = 1, so the translation row of `c` moves them as well.
        v.position = ApplyMatrix(c, v.position, 1.0f);
        v.normal = normal(v.normal);
    }
    // Per-corner normals are turned the same way as the per-vertex ones, so both stay consistent
    // with the moved positions.
    for (Vector& n : mesh.cornerNormals)
        n = normal(n);
}

// Object names as the text encoding and other readers take them: letters, digits and "_", not
// starting with a digit, each once in a file.
class ObjectNames {
public:
    // Example: "my mesh" becomes "my_mesh", "3D" becomes "_3D", and a second "my_mesh" becomes
    // "my_mesh_2". Empty input takes `fallback`, which is used without being filtered.
    std::string Take(const std::string& wanted, const char* fallback)
    {
        std::string name;
        for (const char c : wanted)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        if (name.empty())
            name = fallback;
        if (std::isdigit(static_cast<unsigned char>(name[0])))
            name.insert(name.begin(), '_');
        std::string unique = name;
        // Tries "_2", "_3" and so on until a name is free, which also covers a file that already
        // holds a name such as "a_2".
        for (int k = 2; used_.count(unique); ++k)
            unique = name + '_' + std::to_string(k);
        used_.insert(unique);
        return unique;
    }

private:
    // Every name this instance has handed out, so names are unique across every Take call on it.
    std::set<std::string> used_;
};

// Flattens each vertex into 3 position floats, 3 normal floats and 2 texture floats. Faces become
// a list of sizes plus all their indices one after another.
xfile::MeshData MeshDataOf(const MeshImage& image, ObjectNames& names)
{
    xfile::MeshData data;
    // Only a default: SceneWriter::Mesh replaces it with a unique name.
    data.name = image.name;
    for (const MeshVertex& v : image.vertices) {
        data.positions.insert(data.positions.end(), {v.position.x, v.position.y, v.position.z});
        data.normals.insert(data.normals.end(), {v.normal.x, v.normal.y, v.normal.z});
        data.textureCoords.insert(data.textureCoords.end(), {v.u, v.v});
    }
    for (const FaceList::Face face : image.faces) {
        data.faceSizes.push_back(static_cast<std::uint32_t>(face.size()));
        data.faceIndices.insert(data.faceIndices.end(), face.begin(), face.end());
    }
    // A mesh with no vertices is written without a normals or texture coordinates block, whatever
    // the flags say.
    data.hasNormals = image.hasNormals && !image.vertices.empty();
    // Corners with normals of their own: every normal, and per face which one each corner takes.
    if (data.hasNormals && image.HasCornerNormals()) {
        // With corner normals, the per-vertex normals gathered above are discarded, and
        // faceNormals gives, corner by corner, the index into cornerNormals.
        data.normals.clear();
        for (const Vector& n : image.cornerNormals)
            data.normals.insert(data.normals.end(), {n.x, n.y, n.z});
        for (const FaceList::Face face : image.faceNormals) {
            data.normalFaceSizes.push_back(static_cast<std::uint32_t>(face.size()));
            data.normalFaceIndices.insert(data.normalFaceIndices.end(), face.begin(), face.end());
        }
    }
    data.hasTextureCoords = image.hasTextureCoords && !image.vertices.empty();
    data.hasMaterialList = !image.materials.empty();
    if (data.hasMaterialList) {
        // Faces without a material take an added plain white one: every face must have an entry.
        std::vector<MaterialRecord> records = image.materials;
        // The plain entry is needed when faceMaterials is shorter than faces or holds an index
        // past the table.
        const bool needsPlain = image.faceMaterials.size() < image.faces.size() ||
                                std::any_of(image.faceMaterials.begin(), image.faceMaterials.end(),
                                            [&](std::uint32_t m) { return m >= image.materials.size(); });
        if (needsPlain) {
            MaterialRecord plain;
            plain.red = plain.green = plain.blue = 255;
            records.push_back(plain);
        }
        for (std::size_t f = 0; f < image.faces.size(); ++f) {
            // Example: with 2 materials, 3 faces and faceMaterials {0, 5, 1}, the plain material
            // is appended at index 2 and the faces are written as {0, 2, 1}.
            const std::uint32_t m = f < image.faceMaterials.size() ? image.faceMaterials[f] : kNoMaterial;
            data.faceMaterials.push_back(m < image.materials.size() ? m : static_cast<std::uint32_t>(image.materials.size()));
        }
        for (const MaterialRecord& r : records) {
            xfile::MeshMaterial m;
            // Colour bytes 0 to 255 become 0 to 1. Power, specular and emissive are copied as they
            // are.
            m.faceColor = {r.red / 255.0f, r.green / 255.0f, r.blue / 255.0f, r.alpha / 255.0f};
            m.power = r.power;
            m.specularColor = {r.specularRed, r.specularGreen, r.specularBlue};
            m.emissiveColor = {r.emissiveRed, r.emissiveGreen, r.emissiveBlue};
            // A texture name of "none" means the material is written with no texture filename.
            if (r.textureName != "none")
                m.textureFilename = r.textureName;
            // Material names go through the same ObjectNames as frames and meshes, so a material
            // can claim a name before the mesh that holds it.
            if (!r.name.empty() && r.nameLength > 0)
                m.name = names.Take(r.name, "Material");
            data.materials.push_back(std::move(m));
        }
        // The count includes the appended plain material, when there is one.
        data.materialCount = static_cast<std::uint32_t>(data.materials.size());
    }
    return data;
}

void DebugLine(const char* line)
{
    // The line is converted as Latin-1.
    ui::DebugOutput(QString::fromLatin1(line));
}

} // namespace

FileResult ReadXImport(const std::string& path, XImportImage& image, const OpenProgressReport& progress)
{
    // Cleared first, so every early return leaves the image empty.
    image = {};
    // Read from the path: the reader gives the file's pages back as it passes them, and the
    // document is made of them.
    xfile::Document doc;
    FileResult r = FileResult::Success();
    // A read failure sets the reader's message. A cancel during the first stage returns before
    // ImportOfDocument, and Cancelled is returned without the path prefix.
    if (const xfile::Status s = xfile::ReadXFileFromPath(path, doc); !s)
        r = FileResult::Failure(s.Message());
    else if (!OpenStage(&progress, 0.0, kOpenRead).Done())
        return FileResult::Cancelled();
    else
        r = ImportOfDocument(doc, image);
    if (!r) {
        // Cleared again because ImportOfDocument may have filled part of the image before it
        // failed.
        image = {};
        // What the file says is wrong names the file; what kept it from being read names it already.
        if (r.message.find(path) == std::string::npos)
            r.message = path + ": " + r.message;
        return r;
    }
    // Set only on success. AddImportToScene uses it as the folder in which textures are searched.
    image.sourceFolder = std::filesystem::path(path).parent_path().string();
    // A cancel at the second stage throws away an import that was already complete.
    if (!OpenStage(&progress, kOpenRead, kOpenParsed).Done()) {
        image = {};
        return FileResult::Cancelled();
    }
    return r;
}

std::shared_ptr<rm::Texture> LoadTextureFile(const std::string& name)
{
    // The name is converted from UTF-8 for the retained-mode layer.
    return rm::Texture::Load(QString::fromStdString(name));
}

std::vector<std::shared_ptr<rm::MeshBuilder>> AddImportToScene(const XImportImage& image,
                                                               const std::shared_ptr<rm::Frame>& parent,
                                                               const TextureLoader& loadTexture, OpenStage* stage)
{
    // Without a loader no textures are loaded at all; with one, names are looked up relative to
    // the file's folder.
    const TextureLoader find = loadTexture ? FindingTextureLoader(image.sourceFolder, loadTexture) : TextureLoader{};
    std::vector<std::shared_ptr<rm::Frame>> frames;
    for (const KeptFrame& f : image.frames) {
        // A frame's parent index must be earlier in image.frames, because only frames already
        // created are in `frames`.
        const std::shared_ptr<rm::Frame>& holder = f.parent == kNoFrame ? parent : frames[f.parent];
        auto frame = rm::Frame::Create(holder);
        frame->SetName(f.name);
        // The scene and the file share their coordinates: the rows give the orientation, the
        // last row the position.
        const Matrix16& m = f.transform;
        (void)frame->SetOrientation(holder, m[8], m[9], m[10], m[4], m[5], m[6]);
        (void)frame->SetPosition(holder, m[12], m[13], m[14]);
        frames.push_back(std::move(frame));
    }
    // The file's coordinates are relative to `parent`, so scene world transforms are turned back
    // into parent space with this inverse.
    const Matrix16 parentInverse = parent ? RigidInverse(ToMatrix16(parent->GetWorldTransform())) : kIdentity16;
    std::vector<std::shared_ptr<rm::MeshBuilder>> meshes;
    for (const KeptMesh& part : image.meshes) {
        std::shared_ptr<rm::MeshBuilder> mesh;
        if (part.frame != kNoFrame) {
            // Frames are rigid: whatever else the file's transforms do is given to the mesh, so
            // that its vertices end where the file puts them.
            const Matrix16 placed = MatrixProduct(ToMatrix16(frames[part.frame]->GetWorldTransform()), parentInverse);
            // The part of the file's world transform that `placed` does not reproduce. Applying it
            // to the vertices first and `placed` after gives the file's transform.
            const Matrix16 rest = MatrixProduct(WorldTransform(image, part.frame), RigidInverse(placed));
            // A rigid chain leaves `rest` at identity, and the mesh is built from the image as it
            // is, without a copy.
            if (!NearIdentity(rest)) {
                MeshImage reshaped = part.mesh;
                Reshape(reshaped, rest);
                mesh = BuildMesh(reshaped, find, stage);
            }
        }
        // Builds the unchanged mesh when no reshaped mesh was built, unless the stage has already
        // stopped.
        if (!mesh && !(stage && stage->Stopped()))
            mesh = BuildMesh(part.mesh, find, stage);
        // Frames and visuals added so far stay in the scene. Only the returned list is empty.
        if (stage && stage->Stopped())
            return {};
        (void)(part.frame == kNoFrame ? parent : frames[part.frame])->AddVisual(mesh);
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

namespace {

// One builder and one ObjectNames are shared by every call, so names are unique across all meshes,
// materials and frames of the document. The "Kept" frame is created lazily, at most once.
class SceneWriter {
public:
    explicit SceneWriter(xfile::DocumentBuilder& builder) : builder_(builder) {}

    xfile::Status Mesh(const MeshImage& mesh, std::uint32_t parent)
    {
        // Materials are named before the mesh: a mesh "Red" with a material "Red" is written as
        // "Red_2".
        xfile::MeshData data = MeshDataOf(mesh, names_);
        data.name = names_.Take(mesh.name, "Mesh");
        return xfile::AddMesh(builder_, data, parent);
    }

    xfile::Status Frame(const std::string& name, const Matrix16& transform, std::uint32_t parent, std::uint32_t& id)
    {
        // Adds the Frame, then a FrameTransformMatrix child holding the 16 floats in stored order.
        // `id` receives the new frame's id.
        if (xfile::Status s = builder_.AddObject("Frame", names_.Take(name, "Frame"), {}, parent, &id); !s)
            return s;
        xfile::BuildValues matrix;
        for (const float v : transform)
            matrix.emplace_back(v);
        return builder_.AddObject("FrameTransformMatrix", "", matrix, id);
    }

    // A kept scene's frames with their transforms and meshes. Its top-level meshes go into a
    // top-level frame "Kept" (readers such as libassimp lose top-level meshes beside a single
    // top-level frame), made once for all scenes.
    xfile::Status Scene(const SceneImage& scene)
    {
        for (const KeptMesh& part : scene.meshes) {
            // Meshes with no frame, or with a frame index past scene.frames, count as top level.
            if (part.frame != kNoFrame && part.frame < scene.frames.size())
                continue;
            // kept_ lives in the writer, so later scenes reuse the same "Kept" frame.
            if (!kept_) {
                std::uint32_t id = 0;
                if (xfile::Status s = Frame("Kept", kIdentity16, xfile::kTopLevel, id); !s)
                    return s;
                kept_ = id;
            }
            if (xfile::Status s = Mesh(part.mesh, *kept_); !s)
                return s;
        }
        // Groups the meshes by frame index, so each frame's meshes are written right after it, as
        // its children.
        std::vector<std::vector<const MeshImage*>> held(scene.frames.size());
        for (const KeptMesh& part : scene.meshes)
            if (part.frame < held.size())
                held[part.frame].push_back(&part.mesh);
        std::vector<std::uint32_t> ids;
        for (std::size_t f = 0; f < scene.frames.size(); ++f) {
            const KeptFrame& frame = scene.frames[f];
            // Parents come before their children; a frame naming another is at top level.
            const std::uint32_t parent = frame.parent < ids.size() ? ids[frame.parent] : xfile::kTopLevel;
            std::uint32_t id = 0;
            if (xfile::Status s = Frame(frame.name, frame.transform, parent, id); !s)
                return s;
            ids.push_back(id);
            for (const MeshImage* mesh : held[f]) {
                if (xfile::Status s = Mesh(*mesh, id); !s)
                    return s;
            }
        }
        return xfile::Status::Ok();
    }

private:
    xfile::DocumentBuilder& builder_;
    std::optional<std::uint32_t> kept_;
    ObjectNames names_;
};

bool HoldsMeshes(const KeptScenes& kept)
{
    // Null scenes are skipped. Otherwise any scene that reports itself non-empty is enough.
    return std::any_of(kept.begin(), kept.end(), [](const auto& scene) { return scene && !scene->empty(); });
}

// The model's mesh (when there is one to write) and the kept scenes. Alone, the model's mesh is
// the file's one top-level mesh; with kept meshes, every mesh is in a frame: the model's in
// "Model", the kept ones in theirs. An empty model's mesh is not written beside kept meshes.
FileResult EncodeScene(const MeshImage* mesh, const KeptScenes& kept, bool binary, std::string& bytes)
{
    xfile::DocumentBuilder builder;
    for (const char* name : {"Vector", "MeshFace", "Mesh", "MeshNormals", "Coords2d", "MeshTextureCoords", "ColorRGBA",
                             "ColorRGB", "Material", "TextureFilename", "MeshMaterialList"})
        (void)builder.AddFileTemplate(name);
    const bool withKept = HoldsMeshes(kept);
    if (withKept) {
        // Frame templates are declared only when frames will be written.
        for (const char* name : {"Matrix4x4", "FrameTransformMatrix", "Frame"})
            (void)builder.AddFileTemplate(name);
    }
    SceneWriter writer(builder);
    // Without kept scenes the model's mesh is written even when it has no vertices.
    if (mesh && (!withKept || !mesh->vertices.empty())) {
        std::uint32_t model = xfile::kTopLevel;
        if (withKept) {
            // "Model" is taken before any kept frame is named, so a kept frame also called "Model"
            // becomes "Model_2".
            if (const xfile::Status s = writer.Frame("Model", kIdentity16, xfile::kTopLevel, model); !s)
                return FileResult::Failure(s.Message());
        }
        if (const xfile::Status s = writer.Mesh(*mesh, model); !s)
            return FileResult::Failure(s.Message());
    }
    for (const auto& scene : kept) {
        if (!scene)
            continue;
        if (const xfile::Status s = writer.Scene(*scene); !s)
            return FileResult::Failure(s.Message());
    }
    // The `binary` flag chooses between the binary and text encodings.
    const xfile::Status s =
        xfile::WriteXFile(builder.Finish(), {binary ? xfile::Encoding::Binary : xfile::Encoding::Text, 32, nullptr}, bytes);
    return s ? FileResult::Success() : FileResult::Failure(s.Message());
}

FileResult WriteBytes(const std::string& path, const std::string& bytes)
{
    // An empty error string means the write succeeded.
    if (const std::string error = xfile::WriteFileAtomically(path, bytes); !error.empty())
        return FileResult::Failure(error);
    return FileResult::Success();
}

} // namespace

FileResult EncodeXFile(const MeshImage& mesh, bool binary, std::string& bytes)
{
    // With no kept scenes, the mesh is the single top-level object and no frame templates are
    // declared.
    return EncodeScene(&mesh, {}, binary, bytes);
}

FileResult EncodeKeptScenes(const KeptScenes& kept, bool binary, std::string& bytes)
{
    // With a null mesh, only the kept scenes are written.
    return EncodeScene(nullptr, kept, binary, bytes);
}

FileResult ExportXFile(const std::string& path, const MeshImage& mesh, bool binary)
{
    std::string bytes;
    // Nothing is written to `path` when encoding fails.
    if (FileResult r = EncodeXFile(mesh, binary, bytes); !r)
        return r;
    return WriteBytes(path, bytes);
}

std::vector<std::string> FaceMaterialNames(const std::vector<MaterialRecord>& materials,
                                           const CQTZULONGARRAY& faceMaterials, std::size_t faces)
{
    std::vector<std::string> names;
    names.reserve(faces);
    for (const std::uint32_t m : FaceMaterialsOf(faceMaterials, faces)) {
        // An index past the table, or a material whose nameLength is 0, gives "", even when the
        // name string is not empty.
        const bool named = m < materials.size() && materials[m].nameLength > 0;
        names.push_back(named ? materials[m].name : std::string{});
    }
    return names;
}

FileResult ExportFinalMesh(const std::string& path, rm::MeshBuilder& finalMesh, bool binary, const ExportExtras& extras)
{
    // Renames the builder itself, not only the written copy.
    finalMesh.SetName("FinalMesh");
    std::string bytes;
    const MeshImage image = SnapshotMeshWithLooks(finalMesh, extras.faceMaterialNames);
    // The kept scenes decide whether the snapshot goes into a "Model" frame or stands alone at top
    // level.
    FileResult r = EncodeScene(&image, extras.kept, binary, bytes);
    if (r)
        r = WriteBytes(path, bytes);
    // A line is sent either way. The failure line begins with a newline.
    DebugLine(r ? "Save mesh test passed.\n" : "\nSave mesh test failed.\n");
    return r;
}
