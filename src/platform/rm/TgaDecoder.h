// TGA (Truevision Targa) decoding without Qt, like the PCX decoder: uncompressed and run-length
// encoded images, true colour (15, 16, 24 and 32 bits), grey (8 bits) and colour mapped (8-bit
// indices into a 15/16/24/32-bit map). Every read is bounds checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rm {

struct TgaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row by row from the top
};

// True on success; false with a message in `error` for data that is not a TGA file we read,
// truncated or inconsistent.
bool DecodeTga(const std::uint8_t* data, std::size_t size, TgaImage& image, std::string& error);

} // namespace rm
