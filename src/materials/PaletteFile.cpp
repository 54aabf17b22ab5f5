/*
 * Writes and reads binary material palettes. EncodePalette drives Writer through the magic, the
 * count and EncodeRecord for each material, and SavePalette hands the bytes to an atomic file
 * write. Loading wraps a file or a byte span in a Source that knows how many bytes remain.
 * ReadPalette reads the first 22 bytes, echoes them to the optional debug sink and picks the
 * format. ReadBinaryPalette reads a record only after checking that its declared lengths fit, and
 * it stops at the first record that does not fit, keeping the earlier ones.
 */
#include "materials/PaletteFile.h"

#include "platform/xfile/AtomicFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

namespace {

constexpr char kBinaryMark[] = "QUARTZ Material V358b"; // what marks a binary palette
constexpr std::size_t kBinaryMarkSize = sizeof(kBinaryMark) - 1;
constexpr std::size_t kTextMarkOffset = 20;              // 't' of "txt" marks a text palette
// The first read takes this many bytes, one short of the 23-byte magic; ReadBinaryPalette skips
// the last magic byte itself.
constexpr std::size_t kDebugPrefixSize = 22;
// Fixed bytes of a record around its two texts: N's word and zero, the name's zero, four colour
// pairs and a line feed, ten floats with zeros and a line feed, T's word and zero.
constexpr std::size_t kRecordBytesBeforeTexture = 5 + 1 + 8 + 1 + 50 + 1 + 5;
constexpr std::size_t kRecordTail = 2; // the texture name's zero and the closing line feed

// The function-local static exists from first use and starts empty, which the test in ReadPalette
// treats as off.
PaletteDebugSink& DebugSink()
{
    static PaletteDebugSink sink;
    return sink;
}

// ---- writing ----

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    void raw(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    void byte(std::uint8_t b) { m_bytes.push_back(b); }
    // Little-endian: 0x01020304 is written as 04 03 02 01.
    void word(std::uint32_t w)
    {
        for (int shift = 0; shift < 32; shift += 8)
            byte(static_cast<std::uint8_t>(w >> shift));
    }
    // Every number is followed by a zero byte.
    void wordField(std::uint32_t w) { word(w); byte(0); }
    void byteField(std::uint8_t b) { byte(b); byte(0); }
    void floatField(float f) { wordField(std::bit_cast<std::uint32_t>(f)); }
    // Exactly `length` bytes: the text, its terminator, and zeros if the length asks for more.
    void text(const std::string& s, std::uint32_t length)
    {
        const std::size_t fromText = std::min<std::size_t>(length, s.size());
        raw(s.data(), fromText);
        m_bytes.insert(m_bytes.end(), length - fromText, 0);
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

void EncodeRecord(Writer& w, const MaterialRecord& m)
{
    w.wordField(m.nameLength);
    w.text(m.name, m.nameLength);
    // The name's zero, which the reader skips right after the text.
    w.byte(0);
    for (const std::uint8_t c : {m.red, m.green, m.blue, m.alpha})
        w.byteField(c);
    w.byte('\n');
    for (const float f : {m.power, m.specularRed, m.specularGreen, m.specularBlue, m.emissiveRed,
                          m.emissiveGreen, m.emissiveBlue, m.ambientRed, m.ambientGreen, m.ambientBlue})
        w.floatField(f);
    w.byte('\n');
    w.wordField(m.textureNameLength);
    w.text(m.textureName, m.textureNameLength);
    w.byte(0);
    w.byte('\n');
}

// ---- reading ----

// Bytes to read, with the number left known in advance, so lengths are checked before use.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t remaining() const = 0;
    // Reads exactly `size` bytes; only called when that many remain.
    virtual void read(void* data, std::size_t size) = 0;

    // Skips in 64-byte chunks through a scratch buffer, so any size can be skipped without
    // allocating; like read, it needs that many bytes to remain.
    void skip(std::size_t size)
    {
        std::uint8_t scratch[64];
        while (size > 0) {
            const std::size_t part = std::min(size, sizeof scratch);
            read(scratch, part);
            size -= part;
        }
    }
    std::uint8_t byte()
    {
        std::uint8_t b = 0;
        read(&b, 1);
        return b;
    }
    std::uint32_t word()
    {
        std::uint8_t b[4];
        read(b, 4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }
    std::uint32_t wordField()
    {
        const std::uint32_t w = word();
        skip(1);
        return w;
    }
    std::uint8_t byteField()
    {
        const std::uint8_t b = byte();
        skip(1);
        return b;
    }
    float floatField() { return std::bit_cast<float>(wordField()); }
    // A stored text is used up to its first zero byte, as the program always did.
    std::string text(std::uint32_t length)
    {
        // Exactly `length` bytes are consumed whatever the text holds; a length of 0 yields an
        // empty string.
        std::string s(length, '\0');
        read(s.data(), length);
        s.resize(std::strlen(s.c_str()));
        return s;
    }
};

// Reads from a span it does not own, so the bytes must outlive the source; remaining() is the span
// size less the position.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t remaining() const override { return m_bytes.size() - m_pos; }
    void read(void* data, std::size_t size) override
    {
        std::memcpy(data, m_bytes.data() + m_pos, size);
        m_pos += size;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

class FileSource final : public Source {
public:
    FileSource(std::ifstream& in, std::uint64_t size) : m_in(in), m_left(size) {}
    std::uint64_t remaining() const override { return m_left; }
    void read(void* data, std::size_t size) override
    {
        m_in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
        const auto got = static_cast<std::size_t>(m_in.gcount());
        // Setting m_left to 0 makes every later remaining() check fail, so the reader reports the
        // file as cut short instead of reading on.
        if (got < size) {
            // The file shrank under us: what is missing reads as zeros and nothing more follows.
            std::memset(static_cast<char*>(data) + got, 0, size - got);
            m_left = 0;
            return;
        }
        m_left -= size;
    }

private:
    std::ifstream& m_in;
    std::uint64_t m_left;
};

std::string CutShort(const std::string& what)
{
    return "The palette file is cut short: " + what + ". The materials before that point were read.";
}

std::string RecordFault(const char* what, std::uint32_t index, std::uint32_t count)
{
    return CutShort(std::string(what) + " of material " + std::to_string(index + 1) + " of " + std::to_string(count) +
                    " runs past its end");
}

PaletteResult ReadBinaryPalette(Source& in, std::vector<MaterialRecord>& out)
{
    PaletteResult result;
    // With 22 bytes already read, 7 must remain: the last magic byte, the four-byte count, its
    // zero and the line feed (29 - 22).
    if (in.remaining() < kPaletteHeaderSize - kDebugPrefixSize) {
        result.status = PaletteStatus::Truncated;
        result.message = "The palette file is cut short: it ends before its material count.";
        return result;
    }
    in.skip(1); // the last magic byte
    const std::uint32_t count = in.wordField();
    in.skip(1); // line feed
    result.declaredCount = count;

    // No space is reserved from the count: a record is read only once its bytes are known to be there.
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* fault = nullptr;
        MaterialRecord m;
        if (in.remaining() == 0) {
            result.status = PaletteStatus::Truncated;
            result.message = CutShort("it lists " + std::to_string(count) + " materials but ends after " + std::to_string(i));
            return result;
        }
        // The five bytes are the name length word and its zero.
        if (in.remaining() < 5) {
            fault = "the record";
        } else {
            m.nameLength = in.wordField();
            // After the length field, the name plus 68 more bytes must remain: the name's zero,
            // the colours, the floats, two line feeds, the texture length field and the two tail
            // bytes (71 + 2 - 5). A name length of 4 therefore needs 72 bytes left.
            if (in.remaining() < std::uint64_t{m.nameLength} + kRecordBytesBeforeTexture + kRecordTail - 5) {
                fault = "the name";
            }
        }
        if (!fault) {
            m.name = in.text(m.nameLength);
            in.skip(1);
            m.red = in.byteField();
            m.green = in.byteField();
            m.blue = in.byteField();
            m.alpha = in.byteField();
            in.skip(1);
            for (float* f : {&m.power, &m.specularRed, &m.specularGreen, &m.specularBlue, &m.emissiveRed,
                             &m.emissiveGreen, &m.emissiveBlue, &m.ambientRed, &m.ambientGreen, &m.ambientBlue})
                *f = in.floatField();
            in.skip(1);
            m.textureNameLength = in.wordField();
            // The texture name's length is known only at this point, so its text and the two tail
            // bytes get their own check.
            if (in.remaining() < std::uint64_t{m.textureNameLength} + kRecordTail)
                fault = "the texture name";
        }
        if (fault) {
            result.status = PaletteStatus::Truncated;
            result.message = RecordFault(fault, i, count);
            return result;
        }
        m.textureName = in.text(m.textureNameLength);
        in.skip(kRecordTail);
        // A record is appended only after all its bytes are read, so `out` and materialsRead grow
        // together.
        out.push_back(std::move(m));
        ++result.materialsRead;
    }
    return result;
}

PaletteResult ReadPalette(Source& in, std::vector<MaterialRecord>& out)
{
    std::uint8_t head[kDebugPrefixSize] = {};
    // A file shorter than 22 bytes is read whole, and `got` tells the checks below how much of
    // head holds file bytes.
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(in.remaining(), sizeof head));
    in.read(head, got);

    if (const PaletteDebugSink& sink = DebugSink()) {
        const std::string prefix(reinterpret_cast<const char*>(head), got);
        // The prefix is cut at its first zero byte before it goes to the sink.
        sink("\n  " + std::string(prefix.c_str()) + "end\n");
    }

    // On a match, the binary reader continues from byte 22 of the stream.
    if (got >= kBinaryMarkSize && std::memcmp(head, kBinaryMark, kBinaryMarkSize) == 0)
        return ReadBinaryPalette(in, out);

    PaletteResult result;
    // A file whose byte 20 is 't' is recognised as a text palette, but none of its materials are
    // appended.
    if (got > kTextMarkOffset && head[kTextMarkOffset] == 't') {
        result.status = PaletteStatus::TextPalette;
        result.message = "The palette file is a text palette; its materials are not read.";
    } else {
        result.status = PaletteStatus::NotPalette;
        result.message = "The file is not a palette file.";
    }
    return result;
}

} // namespace

PaletteDebugSink SetPaletteDebugSink(PaletteDebugSink sink)
{
    // Swaps the new sink in and returns the old one, so a caller can restore it later.
    return std::exchange(DebugSink(), std::move(sink));
}

std::vector<std::uint8_t> EncodePalette(std::span<const MaterialRecord> materials)
{
    std::vector<std::uint8_t> bytes;
    Writer w(bytes);
    w.raw(kPaletteMagic, kPaletteMagicSize);
    w.wordField(static_cast<std::uint32_t>(materials.size()));
    w.byte('\n');
    for (const MaterialRecord& m : materials)
        EncodeRecord(w, m);
    return bytes;
}

PaletteResult SavePalette(const std::string& path, std::span<const MaterialRecord> materials)
{
    PaletteResult result;
    // The count is stored in a 32-bit word, so a larger list is refused before anything is encoded
    // or written.
    if (materials.size() > std::numeric_limits<std::uint32_t>::max()) {
        result.status = PaletteStatus::CannotWrite;
        result.message = "Too many materials for a palette file.";
        return result;
    }
    const std::vector<std::uint8_t> bytes = EncodePalette(materials);

    const std::string error = xfile::WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // WriteFileAtomically signals failure with a non-empty message, and that text is not passed
    // on.
    if (!error.empty()) {
        result.status = PaletteStatus::CannotWrite;
        result.message = "Cannot write the palette file " + path + ".";
        return result;
    }
    // On save, materialsRead stays 0 and declaredCount carries the number written.
    result.declaredCount = static_cast<std::uint32_t>(materials.size());
    return result;
}

PaletteResult LoadPalette(const std::string& path, std::vector<MaterialRecord>& out)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::error_code error;
    // The file size becomes the source's byte budget, so every length check in the reader is made
    // against the real size; a file that cannot be opened or sized ends here.
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), error);
    if (!file || error) {
        PaletteResult result;
        result.status = PaletteStatus::CannotOpen;
        result.message = "Cannot open the palette file " + path + ".";
        return result;
    }
    FileSource source(file, size);
    return ReadPalette(source, out);
}

PaletteResult LoadPaletteFromMemory(std::span<const std::uint8_t> bytes, std::vector<MaterialRecord>& out)
{
    MemorySource source(bytes);
    return ReadPalette(source, out);
}
