/*
 * Reads other programs' models into a MeshImage. KindOfModelFile picks the reader by suffix: OBJ
 * goes to the OBJ reader, with material libraries looked up beside the file, and the suffixes
 * listed in ImportSuffixes go to libassimp. ReadWithLibassimp guards PLY headers, loads the scene
 * with validation only, and hands it to MergeScene. MergeScene walks the node tree, transforms
 * points and normals, welds equal positions and gathers per-corner normals and texture coordinates
 * for PutCornerValues. ReadModelImport wraps either result as the one mesh of an XImportImage,
 * checks for cancellation and passes the notes on.
 */
#include "files/ModelImport.h"

#include "files/DirectXFile.h"
#include "files/ObjReader.h"
#include "files/ObjectFile.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The extension includes its dot and is lowercased: "Model.GLB" gives ".glb", and a name without
// an extension gives an empty string.
std::string LowerSuffix(const std::string& path)
{
    std::string s = fs::path(path).extension().string();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The kinds libassimp reads well, those of its importers that this libassimp has.
const std::vector<std::string> kLibassimpSuffixes = {".gltf", ".glb", ".stl", ".ply", ".dae", ".zae", ".3ds", ".fbx",
                                                     ".off", ".lwo", ".ac", ".ase", ".ms3d", ".3mf", ".amf"};

// Non-finite components become 0 and the rest are clamped to [0, 1], then truncated: 0.5 gives 127
// and 1.0 gives 255.
std::uint8_t AssimpColourByte(float component)
{
    return static_cast<std::uint8_t>(std::clamp(std::isfinite(component) ? component : 0.0f, 0.0f, 1.0f) * 255.0f);
}

bool IsEmbedded(const std::string& name)
{
    return !name.empty() && name[0] == '*';
}

// A libassimp material as our record: diffuse (or glTF's base colour), opacity, specular and its
// power, emissive, the diffuse texture. The ambient term follows the diffuse colour, as for .x.
MaterialRecord AssimpRecord(const aiMaterial& material, std::size_t& embedded)
{
    // Stays mid-grey with full alpha when the material has neither a base colour nor a diffuse
    // colour.
    MaterialRecord r;
    aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
    // glTF's base colour is preferred; the diffuse key is read only when it is missing.
    if (material.Get(AI_MATKEY_BASE_COLOR, diffuse) != AI_SUCCESS)
        (void)material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    // The opacity defaults to the diffuse alpha, and the lower of the two becomes the alpha, so
    // either one can make the face see-through.
    float opacity = diffuse.a;
    (void)material.Get(AI_MATKEY_OPACITY, opacity);
    r.red = AssimpColourByte(diffuse.r), r.green = AssimpColourByte(diffuse.g), r.blue = AssimpColourByte(diffuse.b);
    r.alpha = AssimpColourByte(std::min(opacity, diffuse.a));
    r.ambientRed = diffuse.r, r.ambientGreen = diffuse.g, r.ambientBlue = diffuse.b;
    aiColor3D colour(0, 0, 0);
    // A missing specular or emissive colour leaves the record's default values.
    if (material.Get(AI_MATKEY_COLOR_SPECULAR, colour) == AI_SUCCESS)
        r.specularRed = colour.r, r.specularGreen = colour.g, r.specularBlue = colour.b;
    colour = aiColor3D(0, 0, 0);
    if (material.Get(AI_MATKEY_COLOR_EMISSIVE, colour) == AI_SUCCESS)
        r.emissiveRed = colour.r, r.emissiveGreen = colour.g, r.emissiveBlue = colour.b;
    float power = 0.0f;
    // A missing or non-finite shininess gives power 0.
    r.power = material.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS && std::isfinite(power) ? power : 0.0f;
    aiString texture;
    // The first diffuse texture is preferred, then the first base-colour texture.
    if (material.GetTexture(aiTextureType_DIFFUSE, 0, &texture) != AI_SUCCESS)
        (void)material.GetTexture(aiTextureType_BASE_COLOR, 0, &texture);
    const std::string textureName = texture.C_Str();
    if (IsEmbedded(textureName))
        ++embedded; // held inside the file: there is no file to name
    // Both empty and embedded names leave the record with no texture name and a length of 0.
    if (!textureName.empty() && !IsEmbedded(textureName)) {
        r.setTextureName(textureName);
    } else {
        r.setTextureName({});
        r.textureNameLength = 0;
    }
    aiString name;
    // An unnamed material gets an empty name with length 0.
    if (material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0)
        r.setName(name.C_Str());
    else
        r.setName({}), r.nameLength = 0;
    return r;
}

// Points at exactly the same position are one: the key is the three coordinates' bits, with
// -0 taken as 0.
struct PositionKey {
    // Raw IEEE bits of the three floats, so equality is bit equality.
    std::uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
    // Mixes the three 32-bit keys into one value; it serves only the hash map below.
    std::size_t operator()(const PositionKey& k) const
    {
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};
PositionKey KeyOf(const Vector& p)
{
    // 0.0f and -0.0f compare equal, so both map to the bits of +0 and weld together.
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f); };
    return {bits(p.x), bits(p.y), bits(p.z)};
}

// Multiplies by the full 4x4 matrix, so the node's translation applies to points.
Vector Transformed(const aiMatrix4x4& m, const aiVector3D& v)
{
    const aiVector3D t = m * v;
    return {t.x, t.y, t.z};
}

// The scene's meshes as one mesh: every node's meshes with the node's transform and its parents'
// applied; corners at the same position share a point (the formats split points at seams) unless
// `weld` is false, when each libassimp vertex is a point.
FileResult MergeScene(const aiScene& scene, bool weld, MeshImage& mesh, std::vector<std::string>& notes)
{
    // Counts materials whose texture is held inside the file, for the note at the end.
    std::size_t embedded = 0;
    // A null material slot still gets a default record, so libassimp's material indices stay valid
    // indices into mesh.materials.
    for (unsigned i = 0; i < scene.mNumMaterials; ++i)
        mesh.materials.push_back(scene.mMaterials[i] ? AssimpRecord(*scene.mMaterials[i], embedded)
                                                     : MaterialRecord{});
    CornerValues values;
    // Shared across all parts and nodes, so points are welded between meshes as well as within
    // one.
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> pointAt;
    bool anyNormals = false, anyUvs = false;
    std::size_t shortFaces = 0;
    std::vector<std::uint32_t> corners;
    // The tree by hand, not by recursion: a file's nesting must not run the stack out.
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> nodes;
    if (scene.mRootNode)
        nodes.emplace_back(scene.mRootNode, scene.mRootNode->mTransformation);
    std::size_t visited = 0;
    while (!nodes.empty()) {
        // Copied out before pop_back, since the reference would not survive the pop.
        const auto [node, world] = nodes.back();
        nodes.pop_back();
        // More than 2^24 (16,777,216) visits ends the read, so a node that appears among its own
        // descendants cannot loop forever.
        if (++visited > (std::size_t{1} << 24))
            return FileResult::Failure("the file's nodes hold one another");
        // Normals use the inverse transpose of the upper 3x3, which keeps them perpendicular to
        // surfaces under uneven scaling.
        const aiMatrix3x3 turn = aiMatrix3x3(world).Inverse().Transpose();
        // A negative determinant means the transform mirrors, and the face windings are reversed
        // below.
        const bool mirrored = aiMatrix3x3(world).Determinant() < 0.0f;
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            // Mesh indices out of range or naming a null mesh are skipped rather than failing the
            // read.
            if (node->mMeshes[k] >= scene.mNumMeshes || !scene.mMeshes[node->mMeshes[k]])
                continue;
            const aiMesh& part = *scene.mMeshes[node->mMeshes[k]];
            // This part's normals and texture coordinates are appended after those of earlier
            // parts, so libassimp vertex v maps to base + v.
            const auto normalBase = static_cast<std::uint32_t>(values.normals.size());
            const auto uvBase = static_cast<std::uint32_t>(values.textureCoords.size());
            // The points of this part, welded with those before.
            std::vector<std::uint32_t> pointOf(part.mNumVertices);
            for (unsigned v = 0; v < part.mNumVertices; ++v) {
                const Vector p = Transformed(world, part.mVertices[v]);
                std::uint32_t point = static_cast<std::uint32_t>(mesh.vertices.size());
                if (weld) {
                    // emplace keeps an existing entry. A repeated position takes the earlier
                    // point's index, and a new one takes the next vertex index.
                    const auto [at, added] = pointAt.emplace(KeyOf(p), point);
                    point = at->second;
                    if (!added) {
                        pointOf[v] = point;
                        continue;
                    }
                }
                // The point count stops short of kNoMaterial - 1, keeping every point index within
                // 32 bits.
                if (mesh.vertices.size() >= kNoMaterial - 1)
                    return FileResult::Failure("more points than a model holds");
                MeshVertex vertex;
                vertex.position = p;
                mesh.vertices.push_back(vertex);
                pointOf[v] = point;
            }
            if (part.mNormals) {
                anyNormals = true;
                // Normals are stored per libassimp vertex, not per welded point, so corners keep
                // their own normals across seams.
                for (unsigned v = 0; v < part.mNumVertices; ++v) {
                    const aiVector3D n = turn * part.mNormals[v];
                    const Vector normal{n.x, n.y, n.z};
                    // A zero-length normal is kept as it is rather than divided by zero.
                    values.normals.push_back(VectorLength(normal) > 0.0 ? Normalize(normal) : normal);
                }
            }
            if (part.mTextureCoords[0]) {
                anyUvs = true;
                for (unsigned v = 0; v < part.mNumVertices; ++v)
                    values.textureCoords.push_back({part.mTextureCoords[0][v].x, part.mTextureCoords[0][v].y});
            }
            for (unsigned f = 0; f < part.mNumFaces; ++f) {
                const aiFace& face = part.mFaces[f];
                // Lines and points are counted for a note, not read as faces.
                if (face.mNumIndices < 3 || !face.mIndices) {
                    ++shortFaces;
                    continue;
                }
                corners.assign(face.mIndices, face.mIndices + face.mNumIndices);
                // One bad index fails the whole file rather than leaving a face with a dangling
                // point.
                if (std::any_of(corners.begin(), corners.end(), [&](unsigned i) { return i >= part.mNumVertices; }))
                    return FileResult::Failure("a face names a vertex its mesh does not have");
                if (mirrored)
                    std::reverse(corners.begin(), corners.end()); // the mirror turned its front away
                // The corner count before this face is where its per-corner values must start.
                const std::size_t before = mesh.faces.IndexCount();
                mesh.faces.AddEmpty();
                for (const std::uint32_t c : corners)
                    mesh.faces.AppendToLast(pointOf[c]);
                // A material index past the table gives a face without a material.
                mesh.faceMaterials.push_back(part.mMaterialIndex < mesh.materials.size() ? part.mMaterialIndex
                                                                                          : kNoMaterial);
                // Until some part gives values, the list stays empty. Once one does, earlier
                // corners are padded with kNoCornerValue up to this face's start. For example, a
                // part of 6 corners without normals followed by one with normals gives 6 empty
                // entries, then the given ones.
                const auto keep = [&](std::vector<std::uint32_t>& all, bool given, std::uint32_t listBase) {
                    if (!given && all.empty())
                        return;
                    all.resize(before, kNoCornerValue);
                    for (const std::uint32_t c : corners)
                        all.push_back(given ? listBase + c : kNoCornerValue);
                };
                keep(values.cornerNormals, part.mNormals != nullptr, normalBase);
                keep(values.cornerTextureCoords, part.mTextureCoords[0] != nullptr, uvBase);
            }
        }
        // Children are pushed with their own transform applied after the parent's world matrix;
        // null children are skipped.
        for (unsigned c = 0; c < node->mNumChildren; ++c)
            if (node->mChildren[c])
                nodes.emplace_back(node->mChildren[c], world * node->mChildren[c]->mTransformation);
    }
    const std::size_t cornerCount = mesh.faces.IndexCount();
    // Pads the lists for trailing faces that had no values, so each list has one entry per corner.
    if (anyNormals)
        values.cornerNormals.resize(cornerCount, kNoCornerValue);
    if (anyUvs)
        values.cornerTextureCoords.resize(cornerCount, kNoCornerValue);
    // The returned count is reported as points whose texture coordinates differ between corners.
    const std::size_t split = PutCornerValues(mesh, values);
    if (shortFaces)
        notes.push_back(std::to_string(shortFaces) + " lines and points left out (faces of fewer than three corners)");
    if (embedded)
        notes.push_back(std::to_string(embedded) + " textures held inside the file left out (their faces keep their colour)");
    if (split)
        notes.push_back(std::to_string(split) +
                        " points have other texture coordinates at other corners (each keeps its first)");
    return FileResult::Success();
}

// The name of a material library beside the OBJ: as written, then its last part (Windows paths
// of other machines).
FileResult ReadLibraryBeside(const fs::path& folder, std::string name,
                             const std::function<FileResult(std::string_view)>& read)
{
    // Backslashes become slashes, so "textures\a.mtl" is tried as folder/textures/a.mtl, then as
    // folder/a.mtl.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path asWritten = folder / fs::path(name);
    // The error-code overloads keep the checks from throwing; a failed check counts as not found.
    std::error_code error;
    if (fs::is_regular_file(asWritten, error))
        return ReadFileBytes(asWritten.string(), read);
    const fs::path last = folder / fs::path(name).filename();
    if (fs::is_regular_file(last, error))
        return ReadFileBytes(last.string(), read);
    return FileResult::Failure("not found");
}

// libassimp's PLY reader spins on a header that announces more rows than the file holds (a
// billion vertices in a file of a few bytes never ends), so the counts are checked first: every
// row takes at least one byte, in either encoding.
FileResult CheckPlyCounts(const std::string& path)
{
    return ReadFileBytes(path, [&](std::string_view bytes) {
        // A file without this marker passes unchecked and is left for libassimp to reject.
        const std::size_t end = bytes.find("end_header");
        if (end == std::string_view::npos)
            return FileResult::Success(); // not a header libassimp reads either: it says so
        // Bytes after the marker, less one more: its 10 letters plus one line break. A 100-byte
        // file with the marker at 60 has 100 - 71 = 29 data bytes.
        const std::size_t data = bytes.size() - std::min(bytes.size(), end + 11);
        std::uint64_t rows = 0;
        // Walks the header line by line up to the marker; the last line may end at the marker
        // rather than at a line break.
        for (std::size_t at = 0; at < end;) {
            std::size_t next = bytes.find('\n', at);
            if (next == std::string_view::npos || next > end)
                next = end;
            const std::string_view line = bytes.substr(at, next - at);
            at = next + 1;
            // Only element lines announce row counts; the count is the digits after the line's
            // last space.
            if (line.rfind("element ", 0) != 0)
                continue;
            const std::size_t space = line.find_last_of(' ');
            std::uint64_t count = 0;
            // Reading digits stops once the count passes the data size, so a very long number
            // cannot overflow.
            for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && count <= data; ++i)
                count = count * 10 + static_cast<unsigned>(line[i] - '0');
            // Counts are summed over all elements, so several large elements together are caught
            // too.
            rows += count;
            if (rows > data)
                return FileResult::Failure(path + ": the PLY header announces " + std::string(line.substr(8)) +
                                           ", more than the file holds");
        }
        return FileResult::Success();
    });
}

} // namespace

// Any suffix other than .x, .obj or a listed libassimp suffix is treated as an object file.
ModelFileKind KindOfModelFile(const std::string& path)
{
    const std::string suffix = LowerSuffix(path);
    if (suffix == ".x")
        return ModelFileKind::DirectX;
    if (suffix == ".obj")
        return ModelFileKind::Obj;
    const std::vector<std::string>& known = ImportSuffixes();
    return std::find(known.begin(), known.end(), suffix) != known.end() ? ModelFileKind::Libassimp
                                                                        : ModelFileKind::ObjectFile;
}

const std::vector<std::string>& ImportSuffixes()
{
    // Built once: .obj first, then only those listed suffixes that this libassimp build reports it
    // can read.
    static const std::vector<std::string> suffixes = [] {
        std::vector<std::string> all{".obj"};
        const Assimp::Importer importer;
        for (const std::string& suffix : kLibassimpSuffixes)
            if (importer.IsExtensionSupported(suffix))
                all.push_back(suffix);
        return all;
    }();
    return suffixes;
}

FileResult ReadObjFile(const std::string& path, MeshImage& mesh, std::vector<std::string>& notes,
                       const OpenProgressReport& progress)
{
    const fs::path folder = fs::path(path).parent_path();
    const ObjLibraryReader libraries = [&](const std::string& name,
                                           const std::function<FileResult(std::string_view)>& read) {
        return ReadLibraryBeside(folder, name, read);
    };
    // A file of a known size is read as it is parsed; an empty one, or one that cannot tell its
    // size, is read whole first.
    std::error_code error;
    // A regular file whose size is known and above 0 is streamed; anything else is read whole.
    const bool sized = fs::is_regular_file(path, error) && fs::file_size(path, error) > 0 && !error;
    if (sized) {
        // The read stage runs from 0 to kOpenRead; a stop before reading gives Cancelled.
        if (!OpenStage(&progress, 0.0, kOpenRead).Done())
            return FileResult::Cancelled();
        return StreamObj(path, libraries, mesh, notes, progress);
    }
    return ReadFileBytes(path, [&](std::string_view bytes) {
        if (!OpenStage(&progress, 0.0, kOpenRead).Done())
            return FileResult::Cancelled();
        return ParseObj(bytes, path, libraries, mesh, notes, progress);
    });
}

FileResult ReadWithLibassimp(const std::string& path, MeshImage& mesh, std::vector<std::string>& notes)
{
    // Cleared first, so a failed read leaves an empty mesh.
    mesh = {};
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return FileResult::Failure("cannot read " + path + ": no such file");
    // Only PLY files get the header check, before libassimp sees them.
    if (LowerSuffix(path) == ".ply") {
        if (FileResult r = CheckPlyCounts(path); !r)
            return r;
    }
    Assimp::Importer importer;
    // No triangulation (polygons stay polygons), no joining of vertices (it joins only those whose
    // normals and texture coordinates agree too): points are welded here, by position alone.
    const aiScene* scene = importer.ReadFile(path, aiProcess_ValidateDataStructure);
    if (!scene)
        return FileResult::Failure(path + ": " + std::string(importer.GetErrorString()));
    // An incomplete scene or one without a root node has no model to read.
    if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode)
        return FileResult::Failure(path + ": the file holds no model (an animation or a scene without meshes)");
    // PLY's vertex element lists each point once; libassimp keeps it as it is.
    const bool weld = LowerSuffix(path) != ".ply";
    // Read into locals, so the mesh and notes change only when MergeScene succeeds; a failure
    // message is prefixed with the path.
    MeshImage read;
    std::vector<std::string> readNotes;
    if (FileResult r = MergeScene(*scene, weld, read, readNotes); !r) {
        r.message = path + ": " + r.message;
        return r;
    }
    read.name = "FinalMesh";
    mesh = std::move(read);
    notes.insert(notes.end(), readNotes.begin(), readNotes.end());
    return FileResult::Success();
}

FileResult ReadModelImport(const std::string& path, XImportImage& image, std::vector<std::string>& notes,
                           const OpenProgressReport& progress)
{
    // Reset, so a failure leaves an empty image.
    image = {};
    MeshImage mesh;
    std::vector<std::string> read;
    FileResult r = FileResult::Success();
    if (KindOfModelFile(path) == ModelFileKind::Obj) {
        r = ReadObjFile(path, mesh, read, progress);
    } else {
        r = ReadWithLibassimp(path, mesh, read);
    }
    // A file that reads without error but has no points still fails.
    if (r && mesh.vertices.empty())
        r = FileResult::Failure(path + ": the file holds no points");
    // Reports the stage from read to parsed; a stop there gives Cancelled.
    if (r && !OpenStage(&progress, kOpenRead, kOpenParsed).Done())
        r = FileResult::Cancelled();
    if (!r)
        return r;
    // The whole file becomes a single mesh tied to no frame, with its folder kept for finding
    // textures.
    image.meshes.push_back({std::move(mesh), kNoFrame});
    image.sourceFolder = fs::path(path).parent_path().string();
    notes.insert(notes.end(), read.begin(), read.end());
    return FileResult::Success();
}
