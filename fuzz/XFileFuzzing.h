#pragma once

// Shared by the DirectX file fuzz targets: read, walk everything that was read, and check that what
// the writer makes of it reads back and writes the same bytes again.

#include "platform/xfile/MeshData.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace xfilefuzz {

inline void WalkStruct(const xfile::StructRef& s, double& sink)
{
    for (size_t k = 0; k < s.MemberCount(); ++k) {
        const xfile::MemberRef m = s.Member(k);
        for (size_t i = 0; i < m.Count(); ++i) {
            switch (m.Type()) {
            case xfile::ValueType::Struct: WalkStruct(m.Element(i), sink); break;
            case xfile::ValueType::String: sink += static_cast<double>(m.String(i).value_or("").size()); break;
            case xfile::ValueType::Float:
            case xfile::ValueType::Double: sink += m.Real(i).value_or(0); break;
            default: sink += static_cast<double>(m.Integer(i).value_or(0)); break;
            }
        }
    }
}

inline void Walk(const xfile::Document& doc)
{
    double sink = 0;
    for (size_t i = 0; i < doc.ObjectCount(); ++i) {
        const xfile::DataObject object = doc.ObjectAt(i);
        WalkStruct(object.Data(), sink);
        for (size_t v = 0; v < object.GenericValueCount(); ++v)
            sink += object.GenericValueAt(v)->real;
        for (size_t c = 0; c < object.ChildCount(); ++c)
            sink += object.Child(c).object.IsValid() ? 1 : 0;
        if (object.Is("Mesh")) {
            xfile::MeshData mesh;
            if (xfile::ExtractMesh(object, mesh)) {
                for (uint32_t index : mesh.faceIndices)
                    sink += mesh.positions.at(3 * index);
            }
        }
        if (object.Is("FrameTransformMatrix"))
            (void)xfile::FrameTransform(object);
    }
    volatile double keep = sink;
    (void)keep;
}

inline std::string Write(const xfile::Document& doc, xfile::Encoding encoding, bool& ok)
{
    xfile::WriteOptions options;
    options.encoding = encoding;
    options.floatBits = doc.FloatBits();
    std::string out;
    ok = static_cast<bool>(xfile::WriteXFile(doc, options, out));
    return out;
}

// Once written by us, a document must read back and write the very same bytes.
inline void CheckWriter(const xfile::Document& doc, xfile::Encoding encoding)
{
    bool ok = false;
    const std::string first = Write(doc, encoding, ok);
    xfile::Document second;
    // The first writing may change a file's meaning (its templates all come first), so only
    // the second round is held to be stable.
    if (!ok || !xfile::ReadXFile(first, second))
        return;
    const std::string again = Write(second, encoding, ok);
    if (!ok)
        std::abort();
    xfile::Document third;
    if (!xfile::ReadXFile(again, third))
        std::abort();
    if (Write(third, encoding, ok) != again)
        std::abort();
}

inline bool SameMesh(const xfile::MeshData& a, const xfile::MeshData& b)
{
    const auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    return a.name == b.name && same(a.positions, b.positions) && same(a.faceSizes, b.faceSizes)
        && same(a.faceIndices, b.faceIndices) && a.hasNormals == b.hasNormals && same(a.normals, b.normals)
        && same(a.normalFaceSizes, b.normalFaceSizes) && same(a.normalFaceIndices, b.normalFaceIndices)
        && a.hasTextureCoords == b.hasTextureCoords && same(a.textureCoords, b.textureCoords)
        && a.hasMaterialList == b.hasMaterialList && a.materialCount == b.materialCount
        && same(a.faceMaterials, b.faceMaterials) && a.materials.size() == b.materials.size();
}

// Every mesh taken out of a second reading of the bytes, one after another, is the mesh copied
// out of the first (or fails as it does).
inline void CheckTakeover(const std::string& bytes, const xfile::Document& copied)
{
    xfile::Document doc;
    if (!xfile::ReadXFile(bytes, doc) || doc.ObjectCount() != copied.ObjectCount())
        std::abort();
    for (size_t i = 0; i < doc.ObjectCount(); ++i) {
        if (!doc.ObjectAt(i).Is("Mesh"))
            continue;
        xfile::MeshData expected;
        xfile::MeshData taken;
        const xfile::Status copy = xfile::ExtractMesh(copied.ObjectAt(i), expected);
        const xfile::Status take = xfile::TakeMesh(doc, doc.ObjectAt(i), taken);
        if (static_cast<bool>(copy) != static_cast<bool>(take) || copy.Message() != take.Message()
            || (copy && !SameMesh(expected, taken)))
            std::abort();
    }
}

// The same bytes read from a file a few bytes at a time (a chunk's edge falls anywhere) read as
// from memory; text may fail there for a token longer than the read-ahead.
inline void ReadStreamedAlike(const std::string& bytes, bool text)
{
    static const int fd = memfd_create("xfile-streamed", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return;
    xfile::Document fromMemory;
    const xfile::Status memory = xfile::ReadXFile(bytes, fromMemory);
    xfile::Document streamed;
    const xfile::Status disk = xfile::ReadXFileFromPath("/proc/self/fd/" + std::to_string(fd), streamed, nullptr,
        xfile::ReadWindow{64, 256});
    if (disk && !memory)
        std::abort();
    if (!disk) {
        if (memory && (!text || disk.Message().find("longer than") == std::string::npos))
            std::abort();
        if (!text && disk.Message() != memory.Message())
            std::abort();
        return;
    }
    bool ok = false;
    bool okAgain = false;
    if (Write(fromMemory, xfile::Encoding::Text, ok) != Write(streamed, xfile::Encoding::Text, okAgain) || ok != okAgain)
        std::abort();
}

// Reads header + input; when the input already starts with "xof " it is taken whole.
inline int Run(const uint8_t* data, size_t size, std::string_view header)
{
    std::string bytes;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.substr(0, 4) != "xof ")
        bytes = header;
    bytes += input;
    xfile::Document doc;
    if (!xfile::ReadXFile(bytes, doc))
        return 0;
    Walk(doc);
    CheckTakeover(bytes, doc);
    CheckWriter(doc, xfile::Encoding::Text);
    CheckWriter(doc, xfile::Encoding::Binary);
    return 0;
}

} // namespace xfilefuzz
