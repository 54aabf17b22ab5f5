#include "platform/xfile/XFileReader.h"

#include "platform/xfile/BodyParsers.h"
#include "platform/xfile/DocumentData.h"
#include "platform/xfile/FileHeader.h"
#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/MsZip.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

namespace xfile {

namespace {

Status Read(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    out = Document();
    DocumentData& doc = out.Data();
    doc.templates = std::make_shared<TemplateRegistry>(templates ? std::move(templates) : StandardTemplates());

    FileHeader header;
    if (Status s = ParseHeader(bytes, header); !s)
        return s;
    doc.floatBits = header.floatBits;
    const bool compressed = header.format == Format::CompressedText || header.format == Format::CompressedBinary;
    const bool text = header.format == Format::Text || header.format == Format::CompressedText;
    doc.compressed = compressed;
    doc.encoding = text ? Encoding::Text : Encoding::Binary;

    Status status;
    if (compressed) {
        std::string inflated;
        if (Status s = DecompressMsZip(bytes.substr(kHeaderSize), inflated); !s)
            return s;
        status = text ? ParseTextBody(inflated, 0, doc) : ParseBinaryBody(inflated, 0, doc);
        if (!status)
            status = Status::Error("decompressed data, " + status.Message());
    } else {
        status = text ? ParseTextBody(bytes, kHeaderSize, doc) : ParseBinaryBody(bytes, kHeaderSize, doc);
    }
    if (!status) {
        out = Document();
        return status;
    }
    ResolveReferences(doc);
    return Status::Ok();
}

} // namespace

Status ReadXFile(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    // Sizes are checked against the file before anything is allocated, so this only happens when a
    // large file meets a small machine.
    try {
        return Read(bytes, out, std::move(templates));
    } catch (const std::bad_alloc&) {
        out = Document();
        return Status::Error("not enough memory to read the file");
    }
}

Status ReadXFileFromPath(const std::string& path, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return Status::Error("cannot read " + path + ": not a file");
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return Status::Error("cannot open " + path);
    const std::streamoff size = file.tellg();
    if (size < 0)
        return Status::Error("cannot read " + path);
    std::vector<char, LargeArrayAllocator<char>> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Status::Error("not enough memory to read " + path);
    }
    file.seekg(0);
    if (!file.read(bytes.data(), size))
        return Status::Error("cannot read " + path);
    return ReadXFile(std::string_view(bytes.data(), bytes.size()), out, std::move(templates));
}

} // namespace xfile
