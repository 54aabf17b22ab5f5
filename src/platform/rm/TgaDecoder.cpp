/*
 * Decodes TGA data held in memory into 0xAARRGGBB pixels stored row by row from the top left.
 * DecodeTga checks the header and reads the optional colour map through Colour. It then limits the
 * declared pixel count by the bytes that remain before it allocates anything. Next it decodes
 * plain or run-length packets in file order, and finally reorders rows and columns as the
 * descriptor byte says. Each failure returns false with a message from Fail, and `image` is
 * written only on success.
 */
#include "platform/rm/TgaDecoder.h"

namespace rm {

namespace {

constexpr std::size_t kTgaHeaderSize = 18;
// Larger pictures are refused rather than held: 16384 x 16384 is far beyond any texture here.
constexpr int kMaxSide = 16384;

// One pixel of `bytes` bytes (little endian) as 0xAARRGGBB.
std::uint32_t Colour(const std::uint8_t* p, int bytes, bool alphaBits)
{
    switch (bytes) {
    case 1:
        // A single byte is grey copied into red, green and blue: 0x80 gives 0xFF808080.
        return 0xFF000000u | std::uint32_t{p[0]} * 0x010101u;
    case 2: {
        const unsigned v = p[0] | p[1] << 8;
        // Widens a 5-bit channel to 8 bits by repeating its top bits: 31 gives 255 and 16 gives
        // 132.
        const auto five = [](unsigned c) { return (c << 3) | (c >> 2); };
        // When alpha is honoured, a set bit 15 means opaque and a clear bit means fully
        // transparent. Otherwise the pixel is always opaque.
        const std::uint32_t a = alphaBits && !(v & 0x8000) ? 0 : 0xFF;
        return a << 24 | five((v >> 10) & 31) << 16 | five((v >> 5) & 31) << 8 | five(v & 31);
    }
    case 3:
        // Three bytes are stored as blue, green, red.
        return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    default:
        return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
}

bool Fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

} // namespace

bool DecodeTga(const std::uint8_t* data, std::size_t size, TgaImage& image, std::string& error)
{
    if (!data || size < kTgaHeaderSize)
        return Fail(error, "the TGA header is cut short");
    const std::uint8_t idLength = data[0], mapType = data[1], type = data[2];
    const unsigned mapFirst = data[3] | data[4] << 8, mapLength = data[5] | data[6] << 8, mapBits = data[7];
    const int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
    const unsigned bits = data[16], descriptor = data[17];
    // Types 9 to 11 are the run-length forms of 1 to 3, so `kind` is 1 for mapped, 2 for true
    // colour and 3 for grey. Types 0 and 8 give kind 0 and are refused.
    const bool rle = type >= 9;
    const unsigned kind = rle ? type - 8u : type;
    if ((kind != 1 && kind != 2 && kind != 3) || mapType > 1)
        return Fail(error, "not a TGA picture of a kind that can be read");
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return Fail(error, "the TGA picture has no size or is too large");
    const bool mapped = kind == 1;
    if ((mapped && (bits != 8 || mapType != 1)) || (kind == 3 && bits != 8) ||
        (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
        return Fail(error, "the TGA pixel size does not fit its kind");
    // The low four descriptor bits count alpha bits. Any nonzero value turns on the alpha bit of
    // 16-bit pixels.
    const unsigned alphaBits = descriptor & 15;

    // The image ID field is skipped.
    std::size_t at = kTgaHeaderSize + idLength;
    std::vector<std::uint32_t> map;
    if (mapType == 1) {
        // Entry sizes are rounded up to whole bytes. Only 2 to 4 bytes are accepted, which covers
        // 15, 16, 24 and 32-bit entries.
        const int mapBytes = static_cast<int>((mapBits + 7) / 8);
        if (mapBytes < 2 || mapBytes > 4)
            return Fail(error, "the TGA colour map has an entry size that cannot be read");
        const std::size_t need = std::size_t{mapLength} * static_cast<std::size_t>(mapBytes);
        // Checking `at > size` first keeps the unsigned subtraction from wrapping.
        if (at > size || size - at < need)
            return Fail(error, "the TGA colour map is cut short");
        map.reserve(mapLength);
        for (unsigned k = 0; k < mapLength; ++k)
            map.push_back(Colour(data + at + std::size_t{k} * mapBytes, mapBytes, mapBits == 16 || mapBits == 32));
        at += need;
    }
    // Mapped and grey pixels take one byte each.
    const int bytes = mapped || kind == 3 ? 1 : static_cast<int>((bits + 7) / 8);
    const auto pixel = [&](const std::uint8_t* p, std::uint32_t& out) {
        if (!mapped) {
            out = Colour(p, bytes, alphaBits > 0);
            return true;
        }
        const unsigned index = p[0];
        // Indices count from mapFirst: with mapFirst 10 and four entries, only 10 to 13 are valid.
        if (index < mapFirst || index - mapFirst >= map.size())
            return false;
        out = map[index - mapFirst];
        return true;
    };

    // The data bounds the picture before anything is allocated: a plain picture needs `bytes`
    // bytes a pixel, and the best a run-length one can do is 128 pixels from a repeat packet of
    // 1 + `bytes` bytes.
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::size_t left = at <= size ? size - at : 0;
    const std::size_t packet = 1 + static_cast<std::size_t>(bytes);
    // Example: with 10 bytes left and 3-byte pixels, a packet is 4 bytes, so at most (10 + 3) / 4
    // = 3 packets give 384 pixels.
    const std::size_t most = rle ? (left + packet - 1) / packet * 128 : left / static_cast<std::size_t>(bytes);
    if (count > most)
        return Fail(error, "the TGA file is too short for the picture size it declares");
    std::vector<std::uint32_t> pixels(count);
    std::size_t done = 0;
    while (done < count) {
        std::size_t run = 1;
        bool repeat = false;
        if (rle) {
            if (at >= size)
                return Fail(error, "the TGA pixels are cut short");
            const std::uint8_t head = data[at++];
            // Header 0x85 means a repeat packet of 6 pixels.
            run = (head & 0x7F) + 1u;
            repeat = (head & 0x80) != 0;
            // A run may not run past the pixels still missing.
            if (run > count - done)
                return Fail(error, "a TGA run goes beyond the picture");
        }
        // A repeat packet holds one pixel that is used `run` times. A raw packet holds `run`
        // pixels.
        const std::size_t need = repeat ? bytes : run * bytes;
        if (at > size || size - at < need)
            return Fail(error, "the TGA pixels are cut short");
        for (std::size_t k = 0; k < run; ++k) {
            if (!pixel(data + at + (repeat ? 0 : k * bytes), pixels[done + k]))
                return Fail(error, "a TGA pixel names a colour the map does not have");
        }
        at += need;
        done += run;
    }

    // Rows are stored from the bottom unless bit 5 says from the top; bit 4 mirrors them.
    image.width = width;
    image.height = height;
    image.pixels.assign(count, 0);
    const bool fromTop = descriptor & 0x20, fromRight = descriptor & 0x10;
    for (int y = 0; y < height; ++y) {
        // Bottom-up files are flipped: with height 4, file row 0 becomes image row 3.
        const int row = fromTop ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const int column = fromRight ? width - 1 - x : x;
            image.pixels[std::size_t(row) * width + column] = pixels[std::size_t(y) * width + x];
        }
    }
    return true;
}

} // namespace rm
