/*
 * Inflates the MSZIP body of a compressed file into one contiguous buffer. It reads the 4-byte
 * total size, then walks the blocks in file order. Each block is checked against the input that
 * remains, its "CK" signature, the 32 KB limit and the declared total before zlib inflates it
 * straight onto the tail of the output. One raw-deflate stream is reset for each block and primed
 * with up to the last 32 KB already produced, so blocks can only be inflated in order.
 */
#include "platform/xfile/MsZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace xfile {

namespace {

constexpr size_t kMaxBlock = 32768;

// Little-endian read of 1 to 4 bytes: for the bytes 0x10, 0x27, v = 0x10 | 0x27 << 8 = 10000. The
// cast through unsigned char stops a high byte from sign-extending into the upper bits.
uint32_t Load(const char* p, size_t bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Lets the unique_ptr release zlib's internal state before freeing the stream, on every early
// return below.
struct InflateDeleter {
    void operator()(z_stream* z) const
    {
        inflateEnd(z);
        delete z;
    }
};

} // namespace

Status DecompressMsZip(std::string_view body, InflatedBytes& out)
{
    out.clear();
    if (body.size() < 4)
        return Status::Error("compressed data: missing the uncompressed size");
    // The declared size counts the 16-byte file header, which body does not hold, so the blocks
    // must inflate to declared - 16 bytes; 4112 declared means 4096 expected.
    const uint32_t declared = Load(body.data(), 4);
    if (declared < 16)
        return Status::Error("compressed data: declared size " + std::to_string(declared) + " is smaller than a header");
    const uint64_t expected = declared - 16;

    // Room for the declared size, as far as the data can hold it (deflate packs at most 1032 to 1),
    // so that the output is not moved as it grows; untouched room costs nothing.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(expected, uint64_t{1032} * body.size())));

    // Value-initialised, so the allocator fields are null and zlib uses its default allocator.
    std::unique_ptr<z_stream, InflateDeleter> z(new z_stream{});
    // Negative window bits select raw deflate with no zlib header or checksum, since a block
    // carries only "CK" before its deflate data.
    if (inflateInit2(z.get(), -MAX_WBITS) != Z_OK)
        return Status::Error("compressed data: cannot start the decompressor");

    size_t pos = 4;
    while (pos < body.size()) {
        const size_t blockStart = pos;
        // Offsets in messages add 16 so that they count from the start of the file, header
        // included.
        if (body.size() - pos < 4)
            return Status::Error("compressed data, offset " + std::to_string(blockStart + 16) + ": truncated block header");
        const uint32_t rawSize = Load(body.data() + pos, 2);
        const uint32_t packedSize = Load(body.data() + pos + 2, 2);
        pos += 4;
        // packedSize includes the two "CK" bytes, so it must be at least 2. The subtraction cannot
        // underflow, because pos is at most body.size() after the header check above.
        if (packedSize < 2 || packedSize > body.size() - pos)
            return Status::Error("compressed data, offset " + std::to_string(blockStart + 16) + ": block of "
                + std::to_string(packedSize) + " bytes runs past the end of the file");
        if (body[pos] != 'C' || body[pos + 1] != 'K')
            return Status::Error("compressed data, offset " + std::to_string(blockStart + 16) + ": block does not begin with \"CK\"");
        if (rawSize > kMaxBlock)
            return Status::Error("compressed data, offset " + std::to_string(blockStart + 16) + ": block claims "
                + std::to_string(rawSize) + " bytes, more than 32 KB");
        // Checked before the resize, so a corrupt block size can never grow the output past the
        // declared total.
        if (out.size() + rawSize > expected)
            return Status::Error("compressed data: blocks hold more than the declared " + std::to_string(expected) + " bytes");

        if (inflateReset(z.get()) != Z_OK)
            return Status::Error("compressed data: decompressor failure");
        // A block may refer back into earlier output, so after the reset the last min(out.size(),
        // 32768) bytes become the dictionary; after 40000 bytes, that is bytes 7232 to 39999. The
        // first block gets none.
        if (!out.empty()) {
            const size_t dictSize = out.size() < kMaxBlock ? out.size() : kMaxBlock;
            if (inflateSetDictionary(z.get(), reinterpret_cast<const Bytef*>(out.data() + out.size() - dictSize),
                    static_cast<uInt>(dictSize)) != Z_OK)
                return Status::Error("compressed data: decompressor failure");
        }
        const size_t outStart = out.size();
        // The output grows by exactly this block's size, and zlib writes into that new tail.
        out.resize(outStart + rawSize);
        z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + pos + 2));
        z->avail_in = packedSize - 2;
        z->next_out = reinterpret_cast<Bytef*>(out.data() + outStart);
        z->avail_out = rawSize;
        // The whole block is given at once with Z_FINISH, so the block must end its deflate stream
        // and fill exactly rawSize bytes. Output that is too short or too long fails here.
        const int result = inflate(z.get(), Z_FINISH);
        if (result != Z_STREAM_END || z->avail_out != 0)
            return Status::Error("compressed data, offset " + std::to_string(blockStart + 16)
                + ": block does not inflate to its declared " + std::to_string(rawSize) + " bytes"
                + (z->msg ? std::string(" (") + z->msg + ")" : std::string()));
        pos += packedSize;
    }
    // Catches blocks that stop short of the declared total, including a body with no blocks and a
    // nonzero expected size.
    if (out.size() != expected)
        return Status::Error("compressed data: " + std::to_string(out.size()) + " bytes inflated, "
            + std::to_string(expected) + " declared");
    return Status::Ok();
}

} // namespace xfile
