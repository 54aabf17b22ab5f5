#include "platform/xfile/XFileReader.h"

#include "platform/xfile/BodyParsers.h"
#include "platform/xfile/DocumentData.h"
#include "platform/xfile/FileHeader.h"
#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/MappedFile.h"
#include "platform/xfile/MsZip.h"

#include <functional>
#include <new>
#include <vector>

namespace xfile {

namespace {

Status Read(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates,
    std::function<void(const char*)> release = {})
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
        status = text ? ParseTextBody(bytes, kHeaderSize, doc, std::move(release))
                      : ParseBinaryBody(bytes, kHeaderSize, doc, std::move(release));
    }
    if (!status) {
        out = Document();
        return status;
    }
    ResolveReferences(doc);
    return Status::Ok();
}

// Sizes are checked against the file before anything is allocated, so running out of memory only
// happens when a large file meets a small machine.
Status ReadCatchingMemory(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates,
    std::function<void(const char*)> release = {})
{
    try {
        return Read(bytes, out, std::move(templates), std::move(release));
    } catch (const std::bad_alloc&) {
        out = Document();
        return Status::Error("not enough memory to read the file");
    }
}

} // namespace

Status ReadXFile(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    return ReadCatchingMemory(bytes, out, std::move(templates));
}

Status ReadXFileFromPath(const std::string& path, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    MappedFile file;
    if (Status s = file.Open(path); !s)
        return s;
    // The bytes read are given back as the reader passes them: the pages of the document come from it.
    const Status status = file.Read([&](std::string_view bytes) {
        return ReadCatchingMemory(bytes, out, std::move(templates), [&file](const char* to) { file.Release(to); });
    });
    if (file.Shrank()) {
        out = Document();
        return Status::Error("cannot read " + path + ": it was shortened while it was read");
    }
    return status;
}

} // namespace xfile
