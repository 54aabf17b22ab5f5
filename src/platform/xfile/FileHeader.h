#pragma once

#include "platform/xfile/Status.h"

#include <cstdint>
#include <string_view>

namespace xfile {

enum class Format : uint8_t { Text, Binary, CompressedText, CompressedBinary };

// The 16-byte header "xof 0303txt 0032": magic, version, format ("txt ", "bin ", "tzip", "bzip")
// and the size of floats in the binary encoding ("0032" or "0064").
struct FileHeader {
    Format format = Format::Text;
    int floatBits = 32;
    int majorVersion = 3;
    int minorVersion = 3;
};

constexpr size_t kHeaderSize = 16;

Status ParseHeader(std::string_view bytes, FileHeader& out);

} // namespace xfile
