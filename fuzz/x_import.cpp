// DirectX import image: whatever is read has faces of three or more corners within the vertices,
// one material entry per face, corner normals within the normals, frames after their parents, and
// flattens into one mesh.
#include "files/XImport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XImportImage image;
    const FileResult result = ParseXImport({reinterpret_cast<const char*>(data), size}, image);
    if (!result) {
        if (result.message.empty() || !image.meshes.empty() || !image.frames.empty())
            std::abort();
        return 0;
    }
    for (std::size_t f = 0; f < image.frames.size(); ++f)
        if (image.frames[f].parent != kNoFrame && image.frames[f].parent >= f)
            std::abort();
    std::size_t faces = 0;
    for (const KeptMesh& part : image.meshes) {
        const MeshImage& mesh = part.mesh;
        if (mesh.faceMaterials.size() != mesh.faces.size() || (part.frame != kNoFrame && part.frame >= image.frames.size()))
            std::abort();
        for (std::size_t k = 0; k < mesh.faces.size(); ++k) {
            const auto& face = mesh.faces[k];
            if (face.size() < 3 || (mesh.faceMaterials[k] != kNoMaterial && mesh.faceMaterials[k] >= mesh.materials.size()))
                std::abort();
            for (std::uint32_t v : face)
                if (v >= mesh.vertices.size())
                    std::abort();
            // Corner normals, where the mesh has them, name one existing normal per corner.
            if (mesh.HasCornerNormals()) {
                if (mesh.faceNormals[k].size() != face.size())
                    std::abort();
                for (std::uint32_t n : mesh.faceNormals[k])
                    if (n >= mesh.cornerNormals.size())
                        std::abort();
            }
        }
        faces += mesh.faces.size();
    }
    if (FlattenScene(image).faces.size() != faces)
        std::abort();
    return 0;
}
