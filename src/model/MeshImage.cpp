/*
 * Cuts faces into triangles so normals can be computed, and merges meshes placed by frame
 * transforms into one mesh. WorldTransform multiplies a frame's matrix by each ancestor's in turn.
 * FlattenScene pairs each kept mesh with that matrix, and FlattenMeshes appends the vertices,
 * faces, corner normals and materials of each part. Each index is offset by how many items earlier
 * parts have already added.
 */
#include "model/MeshImage.h"

#include <algorithm>
#include <cmath>

std::vector<std::uint32_t> TriangleList(const MeshImage& mesh)
{
    std::vector<std::uint32_t> triangles;
    // The indices are counted first so that reserve allocates once; a five-sided face gives 3 * (5
    // - 2) = 9 indices, and faces under three vertices give none.
    std::size_t count = 0;
    for (const FaceList::Face face : mesh.faces)
        count += face.size() >= 3 ? 3 * (face.size() - 2) : 0;
    triangles.reserve(count);
    for (const FaceList::Face face : mesh.faces) {
        // A fan from the first corner: face {0,1,2,3,4} gives (0,1,2), (0,2,3) and (0,3,4).
        for (std::size_t i = 2; i < face.size(); ++i)
            triangles.insert(triangles.end(), {face[0], face[i - 1], face[i]});
    }
    return triangles;
}

void ComputeNormals(MeshImage& mesh)
{
    const std::vector<std::uint32_t> triangles = TriangleList(mesh);
    ComputeVertexNormals(mesh.vertices, triangles);
    mesh.hasNormals = true;
}

Matrix16 MatrixProduct(const Matrix16& a, const Matrix16& b)
{
    // The result starts at zero because each entry is summed; r[4i+j] is row i of a times column j
    // of b.
    Matrix16 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

Vector ApplyMatrix(const Matrix16& m, Vector v, float w)
{
    // With w = 0 the translation row m[12..14] drops out, so directions are turned but not moved.
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + w * m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + w * m[14]};
}

Matrix16 WorldTransform(const SceneImage& image, std::size_t frame)
{
    // For frame 2 with parent 0, the result is T2 * T0: with row vectors, the child's transform
    // applies first and the parent's after it. An index past the frame list also ends the walk.
    Matrix16 world = kIdentity16;
    // Parents come before their children, so this walk ends.
    for (std::size_t f = frame; f != kNoFrame && f < image.frames.size(); f = image.frames[f].parent)
        world = MatrixProduct(world, image.frames[f].transform);
    return world;
}

MeshImage FlattenScene(const SceneImage& image)
{
    std::vector<PlacedMesh> parts;
    for (const KeptMesh& part : image.meshes)
        parts.push_back({&part.mesh, WorldTransform(image, part.frame)});
    return FlattenMeshes(parts);
}

MeshImage FlattenMeshes(std::span<const PlacedMesh> parts)
{
    MeshImage all;
    all.name = "FinalMesh";
    all.hasNormals = true;
    // Texture coordinates count as present only if every part has them, and an empty list has
    // none.
    all.hasTextureCoords = !parts.empty();
    const bool cornerNormals =
        std::any_of(parts.begin(), parts.end(), [](const PlacedMesh& p) { return p.mesh->HasCornerNormals(); });
    for (const PlacedMesh& placed : parts) {
        const MeshImage& mesh = *placed.mesh;
        const Matrix16& world = placed.world;
        const auto base = static_cast<std::uint32_t>(all.vertices.size());
        const auto materialBase = static_cast<std::uint32_t>(all.materials.size());
        const auto turn = [&](const Vector& n) {
            const Vector turned = ApplyMatrix(world, n, 0.0f);
            // Normals are renormalised after the matrix, which may scale them; one that turns to
            // zero length keeps its untransformed value.
            return VectorLength(turned) > 0.0 ? Normalize(turned) : n;
        };
        for (MeshVertex v : mesh.vertices) {
            v.position = ApplyMatrix(world, v.position, 1.0f);
            v.normal = turn(v.normal);
            all.vertices.push_back(v);
        }
        // Corner normals of one mesh make corner normals of all: the others name their vertices'.
        if (cornerNormals) {
            const auto normalBase = static_cast<std::uint32_t>(all.cornerNormals.size());
            const bool own = mesh.HasCornerNormals();
            if (own) {
                for (const Vector& n : mesh.cornerNormals)
                    all.cornerNormals.push_back(turn(n));
            } else {
                // A mesh without its own corner normals lends its vertices' normals, one per
                // vertex, so its face lists, offset by normalBase, name the right entries.
                for (const MeshVertex& v : mesh.vertices)
                    all.cornerNormals.push_back(turn(v.normal));
            }
            for (const FaceList::Face face : own ? mesh.faceNormals : mesh.faces) {
                all.faceNormals.AddEmpty();
                for (const std::uint32_t n : face)
                    all.faceNormals.AppendToLast(n + normalBase);
            }
        }
        all.hasTextureCoords = all.hasTextureCoords && mesh.hasTextureCoords;
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            all.faces.AddEmpty();
            for (const std::uint32_t v : mesh.faces[f])
                all.faces.AppendToLast(v + base);
            // A face past faceMaterials, or naming a material outside this mesh's list, gets
            // kNoMaterial. Otherwise the index shifts by materialBase: material 1 of a mesh after
            // three earlier materials becomes 4.
            const std::uint32_t m = f < mesh.faceMaterials.size() ? mesh.faceMaterials[f] : kNoMaterial;
            all.faceMaterials.push_back(m < mesh.materials.size() ? materialBase + m : kNoMaterial);
        }
        // Materials are appended after the faces, so materialBase above still counts only earlier
        // meshes' materials.
        all.materials.insert(all.materials.end(), mesh.materials.begin(), mesh.materials.end());
    }
    return all;
}
