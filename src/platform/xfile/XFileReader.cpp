#include "platform/xfile/XFileReader.h"

#include "platform/xfile/BodyParsers.h"
#include "platform/xfile/DocumentData.h"
#include "platform/xfile/FileHeader.h"
#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/MsZip.h"

#include <cstdio>
#include <filesystem>
#include <memory>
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
        InflatedBytes inflated;
        if (Status s = DecompressMsZip(bytes.substr(kHeaderSize), inflated); !s)
            return s;
        const std::string_view body(inflated.data(), inflated.size());
        status = text ? ParseTextBody(body, 0, doc) : ParseBinaryBody(body, 0, doc);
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
    // Read into a buffer rather than mapped: a mapped file that another program shortens while it
    // is read would stop this one with a bus error. The buffer is not zeroed first (the read fills
    // it) and lies in huge pages, so its pages cost little to make.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Status::Error("cannot open " + path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (std::fseek(file, 0, SEEK_END) != 0)
        return Status::Error("cannot read " + path);
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return Status::Error("cannot read " + path);
    std::vector<char, UnsetArrayAllocator<char>> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Status::Error("not enough memory to read " + path);
    }
    // A file that shrank since its size was taken is read as far as it goes.
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    if (got < bytes.size() && std::ferror(file))
        return Status::Error("cannot read " + path);
    return ReadXFile(std::string_view(bytes.data(), got), out, std::move(templates));
}

} // namespace xfile
