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

// Where the bytes come from: a whole buffer, or one that is loaded as the reader goes (loaded and
// load, see StreamSource) and whose passed bytes are given back (release).
struct Input {
    std::string_view bytes;
    const char* loaded = nullptr;
    size_t ahead = 0;
    std::function<const char*(const char*)> load;
    std::function<void(const char*)> release;
};

Status Read(Input input, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    out = Document();
    DocumentData& doc = out.Data();
    doc.templates = std::make_shared<TemplateRegistry>(templates ? std::move(templates) : StandardTemplates());

    std::string_view bytes = input.bytes;
    FileHeader header;
    if (Status s = ParseHeader(bytes.substr(0, input.load ? static_cast<size_t>(input.loaded - bytes.data()) : bytes.size()), header); !s)
        return s;
    doc.floatBits = header.floatBits;
    const bool compressed = header.format == Format::CompressedText || header.format == Format::CompressedBinary;
    const bool text = header.format == Format::Text || header.format == Format::CompressedText;
    doc.compressed = compressed;
    doc.encoding = text ? Encoding::Text : Encoding::Binary;

    const bool streamed = input.load && !compressed;
    if (input.load && !streamed) {
        // Read whole: as far as the file goes.
        const char* const end = input.load(bytes.data() + bytes.size());
        bytes = bytes.substr(0, static_cast<size_t>(end - bytes.data()));
    }

    Status status;
    if (compressed) {
        InflatedBytes inflated;
        if (Status s = DecompressMsZip(bytes.substr(kHeaderSize), inflated); !s)
            return s;
        const std::string_view body(inflated.data(), inflated.size());
        status = text ? ParseTextBody(body, 0, doc) : ParseBinaryBody(body, 0, doc);
        if (!status)
            status = Status::Error("decompressed data, " + status.Message());
    } else if (streamed) {
        StreamSource source{input.loaded, input.ahead, std::move(input.load)};
        status = text ? ParseTextBody(bytes, kHeaderSize, doc, std::move(source), std::move(input.release))
                      : ParseBinaryBody(bytes, kHeaderSize, doc, std::move(source), std::move(input.release));
    } else {
        status = text ? ParseTextBody(bytes, kHeaderSize, doc, std::move(input.release))
                      : ParseBinaryBody(bytes, kHeaderSize, doc, std::move(input.release));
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
Status ReadCatchingMemory(Input input, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    try {
        return Read(std::move(input), out, std::move(templates));
    } catch (const std::bad_alloc&) {
        out = Document();
        return Status::Error("not enough memory to read the file");
    }
}

} // namespace

Status ReadXFile(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    Input input;
    input.bytes = bytes;
    return ReadCatchingMemory(std::move(input), out, std::move(templates));
}

Status ReadXFileFromPath(const std::string& path, Document& out, std::shared_ptr<const TemplateRegistry> templates)
{
    return ReadXFileFromPath(path, out, std::move(templates), ReadWindow{});
}

Status ReadXFileFromPath(const std::string& path, Document& out, std::shared_ptr<const TemplateRegistry> templates,
    const ReadWindow& window)
{
    MappedFile file(window.chunk);
    if (Status s = file.Open(path); !s)
        return s;
    // The bytes read are given back as the reader passes them: they take the file's next chunks,
    // and once it is read the pages of the document come from them.
    const Status status = file.Stream([&](std::string_view bytes, const char* loaded) {
        Input input{bytes, loaded, window.ahead, [&file](const char* want) { return file.LoadTo(want); },
            [&file](const char* to) { file.Release(to); }};
        return ReadCatchingMemory(std::move(input), out, std::move(templates));
    });
    if (file.Failed()) {
        out = Document();
        return Status::Error("cannot read " + path);
    }
    if (file.Shrank()) {
        out = Document();
        return Status::Error("cannot read " + path + ": it was shortened while it was read");
    }
    return status;
}

} // namespace xfile
