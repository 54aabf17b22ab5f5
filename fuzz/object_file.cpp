// Object file reader and the Qt-free part of the post-load step. Whatever is read must go into
// the model's stores, keep every index in range, and write out and read back to the same bytes.
#include "QtFreeModel.h"

#include "files/ObjectFileFormat.h"
#include "files/ObjectFileModel.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

class StringSink final : public xfile::ByteSink {
public:
    std::string bytes;
    bool Write(std::string_view part) override
    {
        bytes += part;
        return true;
    }
};

std::string Encode(const ObjectFileImage& image)
{
    StringSink sink;
    if (!WriteObjectFile(image, sink, {}))
        std::abort();
    return sink.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ObjectFileImage image;
    const FileResult result = ParseObjectFile({reinterpret_cast<const char*>(data), size}, image);
    if (!result) {
        if (result.message.empty() || !image.mesh.vertices.empty() || !image.groups.empty())
            std::abort();
        return 0;
    }
    const MeshImage& mesh = image.mesh;
    if (mesh.faceMaterials.size() != mesh.faces.size())
        std::abort();
    for (const auto& face : mesh.faces)
        if (face.size() < 3 || std::any_of(face.begin(), face.end(), [&](std::uint32_t v) { return v >= mesh.vertices.size(); }))
            std::abort();

    CQTZXYZARRAY points;
    CQTZGROUPSTORE groups;
    std::vector<MaterialRecord> materials;
    CQTZULONGARRAY faceMaterials;
    if (!PutImageIntoStores(image, {points, groups, materials, faceMaterials}))
        std::abort();
    if (points.count != static_cast<std::int32_t>(mesh.vertices.size()) || groups.nPointLists() != image.groups.size() ||
        faceMaterials.count() != mesh.faces.size())
        std::abort();

    // What was read writes out and reads back to the same image.
    const std::string written = Encode(image);
    ObjectFileImage again;
    if (!ParseObjectFile(written, again) || Encode(again) != written)
        std::abort();
    return 0;
}
