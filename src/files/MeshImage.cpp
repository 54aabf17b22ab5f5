/*
 * Cuts polygon faces into triangle fans and uses them to fill the vertex normals.
 */
#include "files/MeshImage.h"

std::vector<std::uint32_t> TriangleList(const MeshImage& mesh)
{
    std::vector<std::uint32_t> triangles;
    std::size_t count = 0;
    // A face of k corners gives k - 2 triangles of 3 indices each, so a quad adds 6; faces under
    // three corners add nothing.
    for (const FaceList::Face face : mesh.faces)
        count += face.size() >= 3 ? 3 * (face.size() - 2) : 0;
    triangles.reserve(count);
    for (const FaceList::Face face : mesh.faces) {
        for (std::size_t i = 2; i < face.size(); ++i)
            triangles.insert(triangles.end(), {face[0], face[i - 1], face[i]});
    }
    return triangles;
}

void ComputeNormals(MeshImage& mesh)
{
    const std::vector<std::uint32_t> triangles = TriangleList(mesh);
    ComputeVertexNormals(mesh.vertices, triangles);
    // Set after the computation, so the normals count as given from then on.
    mesh.hasNormals = true;
}
