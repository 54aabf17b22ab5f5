/*
 * Decodes a PCX file held in memory into 0xAARRGGBB pixels. It checks the 128-byte header, finds
 * the trailing palette of one-plane images, and bounds the declared size by the bytes that follow.
 * It then expands the run-length data into one buffer of planes-by-bytesPerLine lines and turns
 * each line into a row of pixels. Every failure returns false with a message.
 */
#include "platform/rm/PcxDecoder.h"

namespace rm {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteSize = 769; // marker 0x0C and 256 RGB triples

// Reads a little-endian 16-bit field: bytes 0x40, 0x01 give 0x0140 = 320.
unsigned Word(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

} // namespace

bool DecodePcx(const std::uint8_t* data, std::size_t size, PcxImage& image, std::string& error)
{
    // Reset first, so that every false return leaves an empty image.
    image = {};
    if (!data || size < kHeaderSize) {
        error = "PCX file too short for its header";
        return false;
    }
    if (data[0] != 0x0A) {
        error = "not a PCX file (bad manufacturer byte)";
        return false;
    }
    const unsigned encoding = data[2];
    const unsigned bitsPerPixel = data[3];
    const unsigned xMin = Word(data + 4), yMin = Word(data + 6);
    const unsigned xMax = Word(data + 8), yMax = Word(data + 10);
    const unsigned planes = data[65];
    const unsigned bytesPerLine = Word(data + 66);

    if (encoding > 1) {
        error = "PCX file with an unknown encoding";
        return false;
    }
    if (bitsPerPixel != 8 || (planes != 1 && planes != 3)) {
        error = "PCX file in a colour format not supported (only 8-bit palette and 24-bit)";
        return false;
    }
    if (xMax < xMin || yMax < yMin) {
        error = "PCX file with an empty or inverted picture window";
        return false;
    }
    // The window bounds are inclusive: xMin 0 and xMax 319 give 320 pixels.
    const std::size_t width = std::size_t(xMax) - xMin + 1;
    const std::size_t height = std::size_t(yMax) - yMin + 1;
    // Padding bytes past the width are skipped when pixels are made. This check also keeps
    // lineBytes at 1 or more for the division below.
    if (bytesPerLine < width) {
        error = "PCX file whose lines are shorter than its width";
        return false;
    }

    const bool paletted = planes == 1;
    std::size_t dataEnd = size;
    const std::uint8_t* palette = nullptr;
    if (paletted) {
        // The palette is the last 769 bytes. Moving dataEnd before it keeps the run decoder from
        // reading it as picture data.
        if (size < kHeaderSize + kPaletteSize || data[size - kPaletteSize] != 0x0C) {
            error = "PCX file without its 256-colour palette";
            return false;
        }
        palette = data + size - kPaletteSize + 1;
        dataEnd = size - kPaletteSize;
    }

    // Every run of two bytes gives at most 63 bytes, so the data bounds the picture's size
    // before anything is allocated.
    const std::size_t lineBytes = std::size_t(bytesPerLine) * planes;
    const std::size_t available = dataEnd - kHeaderSize;
    const std::size_t maxDecoded = encoding == 1 ? available / 2 * 63 + 63 : available;
    // Example: 100 RLE bytes give at most 50 * 63 + 63 = 3213 bytes, so three planes of 40 bytes
    // allow at most 26 lines. Dividing instead of multiplying keeps lineBytes * height from
    // overflowing.
    if (height > maxDecoded / lineBytes) {
        error = "PCX file too short for the picture size it declares";
        return false;
    }
    const std::size_t total = lineBytes * height;

    std::vector<std::uint8_t> decoded(total);
    std::size_t in = kHeaderSize, out = 0;
    while (out < total) {
        if (in >= dataEnd) {
            error = "PCX picture data ends early";
            return false;
        }
        const std::uint8_t b = data[in++];
        // With encoding 1, a byte whose top two bits are both set starts a run. Its low six bits
        // give the count (0 to 63) and the next byte gives the value. Any other byte is copied as
        // it is.
        if (encoding == 1 && (b & 0xC0) == 0xC0) {
            if (in >= dataEnd) {
                error = "PCX picture data ends inside a run";
                return false;
            }
            const std::uint8_t value = data[in++];
            std::size_t count = b & 0x3F;
            if (count > total - out)
                count = total - out; // a run past the last line is cut, as readers do
            for (std::size_t k = 0; k < count; ++k)
                decoded[out++] = value;
        } else {
            decoded[out++] = b;
        }
    }

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* line = decoded.data() + y * lineBytes;
        std::uint32_t* row = image.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t r, g, b;
            if (paletted) {
                const std::uint8_t* p = palette + 3 * line[x];
                r = p[0], g = p[1], b = p[2];
            } else {
                // Three-plane lines hold all the red bytes, then all the green, then all the blue,
                // each run bytesPerLine long.
                r = line[x], g = line[bytesPerLine + x], b = line[2 * bytesPerLine + x];
            }
            // Alpha is always fully opaque.
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return true;
}

} // namespace rm
