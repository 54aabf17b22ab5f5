// PCX decoding without Qt, so that it can be fuzzed on its own: 8-bit palette images (one plane,
// palette in the last 769 bytes) and 24-bit images (three planes), run-length encoded.
// Every read is bounds checked; the image size is limited by what the data can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rm {

struct PcxImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row by row from the top
};

// True on success; false with a message in `error` for data that is not a PCX file we read,
// truncated or inconsistent.
bool DecodePcx(const std::uint8_t* data, std::size_t size, PcxImage& image, std::string& error);

} // namespace rm
