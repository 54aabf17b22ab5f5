// MeshBuilder: an editable mesh. Vertices and normals are separate arrays; each face corner
// names one of each. Texture coordinates belong to vertices.
#pragma once

#include "platform/rm/Visual.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rm {

class Mesh;

class MeshBuilder : public Visual {
public:
    static std::shared_ptr<MeshBuilder> Create();

    // Appends vertices, normals and faces in one step. Face data: per face its corner count n
    // (3 or more) and n pairs (vertex index, normal index) into the arrays passed here, the faces
    // one after another, then a single 0. Without normals the pairs are single vertex indices.
    // ERR_BADVALUE (and nothing added) for an index out of range, a face of fewer than 3
    // corners, or data that ends before its 0. New faces take the builder's colour, material
    // and texture. `created`, when given, receives the new faces in order.
    Result AddFaces(std::span<const Vector> vertices, std::span<const Vector> normals,
                    std::span<const std::uint32_t> faceData,
                    std::vector<std::shared_ptr<Face>>* created = nullptr);

    // The whole geometry of a builder that holds none yet, taken over as it is (no copy): the
    // vertices, one texture coordinate pair per vertex (or none: all (0, 0)), the normals and the
    // faces packed, face f's corners being corners[starts[f] .. starts[f + 1]). The faces take the
    // builder's colour, material and texture. ERR_BADVALUE, and nothing taken or changed, when the
    // builder holds geometry already, an index is out of range, a face has fewer than 3 corners,
    // `starts` does not run from 0 to corners.size(), or the coordinates are not one per vertex.
    Result TakeGeometry(std::vector<Vector>&& vertices, std::vector<TexCoord>&& coords, std::vector<Vector>&& normals,
                        std::vector<FaceCorner>&& corners, std::vector<std::uint32_t>&& starts);

    // Index of the new vertex / normal. A new vertex gets texture coordinates (0, 0).
    int AddVertex(float x, float y, float z);
    int AddNormal(float x, float y, float z);
    // Adds a face made by Face::Create (ERR_FACEUSED when it already belongs to a mesh,
    // ERR_BADVALUE when it names a vertex or normal that does not exist here).
    Result AddFace(const std::shared_ptr<Face>& face);
    // A new empty face added to this builder.
    std::shared_ptr<Face> CreateFace();
    // ERR_NOTFOUND when the face is not in this builder.
    Result DeleteFace(const std::shared_ptr<Face>& face);
    // Face i, or nullptr when there is no such face.
    std::shared_ptr<Face> GetFace(int index) const;
    // Removes every vertex, normal and face.
    Result Empty();

    // By index; ERR_BADVALUE for an index out of range.
    Result GetVertex(int index, Vector& vertex) const;
    Result SetVertex(int index, float x, float y, float z);
    Result GetNormal(int index, Vector& normal) const;
    Result SetNormal(int index, float x, float y, float z);
    Result GetTextureCoordinates(int index, float& u, float& v) const;
    Result SetTextureCoordinates(int index, float u, float v);
    // The coordinates of every vertex at once (coords[i] for vertex i); ERR_BADVALUE, and nothing
    // changed, unless there is one per vertex.
    Result SetTextureCoordinates(std::span<const TexCoord> coords);

    // --- edits in place (a big mesh is not built again for one vertex) ---
    // Takes off the vertices from `firstVertex` on (with their texture coordinates) and the
    // normals from `firstNormal` on. ERR_BADVALUE, and nothing changed, when a face names one of
    // them or a number is past the end.
    Result RemoveVerticesFrom(std::size_t firstVertex, std::size_t firstNormal);
    // Takes out vertex `vertex` (with its texture coordinates) and every face that names it; the
    // vertices after it move down one and the corners follow them. With `withNormal` the builder
    // keeps one normal per vertex (normal i belongs to vertex i; ERR_BADVALUE otherwise): normal
    // `vertex` goes too, the later ones move down, and a kept corner that named the normal takes
    // its own vertex's. `removedFaces`, when given, receives the numbers the removed faces had,
    // ascending. The kept faces keep their objects and looks.
    Result EraseVertex(std::uint32_t vertex, bool withNormal, std::vector<std::uint32_t>* removedFaces = nullptr);
    // Puts a vertex in at number `at` (at most the count): the vertices from `at` on, and the
    // corners naming them, move up one. With `normal` (one normal per vertex, as above) its
    // normal goes in at the same number and the corners' normals move up the same way.
    Result InsertVertex(std::uint32_t at, const Vector& position, TexCoord uv, const Vector* normal = nullptr);
    // A face with these corners and looks put in at number `at` (at most the face count); the
    // faces from `at` on move up one. ERR_BADVALUE for fewer than three corners or a corner
    // naming a vertex or normal the builder does not have.
    Result InsertFace(std::uint32_t at, std::span<const FaceCorner> corners, Color color,
                      std::shared_ptr<Material> material, std::shared_ptr<Texture> texture);
    // Gives face `face` these corners, as many as it has (ERR_BADVALUE otherwise, or for a corner
    // naming a vertex or normal the builder does not have).
    Result SetFaceCorners(std::uint32_t face, std::span<const FaceCorner> corners);

    // Multiplies every vertex coordinate by the factors (about the builder's origin).
    Result Scale(float sx, float sy, float sz);
    Result Translate(float tx, float ty, float tz);

    // Replaces the normals: every face corner gets the normalised sum of the unit normals of
    // the faces at its vertex. With `useCreaseAngle`, only faces whose normal is within
    // `creaseAngle` radians of the corner's own face are summed (so 0 gives flat faces).
    // Vertices are kept as they are; normals are added as needed.
    Result GenerateNormals(float creaseAngle = 0.0f, bool useCreaseAngle = false);

    // A mesh holding a copy of the builder's current geometry and looks.
    std::shared_ptr<Mesh> CreateMesh() const;
    // A new builder holding the same (its own faces, name, quality and looks).
    std::shared_ptr<MeshBuilder> Copy() const;
};

} // namespace rm
