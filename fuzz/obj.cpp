// OBJ reader: whatever is read has faces of three or more corners within the points, one material
// entry per face (a material of the mesh or none), corner normals within the normals; a failure
// has a message naming the file and leaves the mesh empty. The input's first line that starts
// with "#mtl" splits it: what follows is the one material library the file may name.
#include "files/ObjReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("#mtl");
    const std::string_view obj = input.substr(0, split);
    const std::string_view mtl = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);
    const ObjLibraryReader libraries = [&](const std::string&, const std::function<FileResult(std::string_view)>& read) {
        return split == std::string_view::npos ? FileResult::Failure("not found") : read(mtl);
    };
    MeshImage mesh;
    std::vector<std::string> notes;
    const FileResult result = ParseObj(obj, "fuzz.obj", libraries, mesh, notes);
    if (!result) {
        if (result.message.empty() || !mesh.vertices.empty() || !mesh.faces.empty())
            std::abort();
        return 0;
    }
    if (mesh.faceMaterials.size() != mesh.faces.size())
        std::abort();
    for (std::size_t k = 0; k < mesh.faces.size(); ++k) {
        const auto& face = mesh.faces[k];
        if (face.size() < 3 || (mesh.faceMaterials[k] != kNoMaterial && mesh.faceMaterials[k] >= mesh.materials.size()))
            std::abort();
        for (std::uint32_t v : face)
            if (v >= mesh.vertices.size())
                std::abort();
        if (mesh.HasCornerNormals()) {
            if (mesh.faceNormals[k].size() != face.size())
                std::abort();
            for (std::uint32_t n : mesh.faceNormals[k])
                if (n >= mesh.cornerNormals.size())
                    std::abort();
        }
    }
    if (!mesh.faceNormals.empty() && !mesh.HasCornerNormals())
        std::abort();
    return 0;
}
