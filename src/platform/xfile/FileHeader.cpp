/*
 * ParseHeader checks the 16-byte header field by field (the magic, a two-digit major and minor
 * version, a four-byte format tag and a float size) and stops at the first bad field with a
 * message that quotes it; fields already checked are left written into out.
 */
#include "platform/xfile/FileHeader.h"

namespace xfile {

namespace {

bool TwoDigits(std::string_view text, int& out)
{
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return false;
    // Only two ASCII digits get here, so "03" yields 3 while "3a" or " 3" were rejected above.
    out = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
}

} // namespace

Status ParseHeader(std::string_view bytes, FileHeader& out)
{
    // Only the first 16 bytes are examined; whatever follows them is left to the caller.
    if (bytes.size() < kHeaderSize)
        return Status::Error("the file is shorter than the 16-byte header (" + std::to_string(bytes.size()) + " bytes)");
    if (bytes.substr(0, 4) != "xof ")
        return Status::Error("the file does not begin with \"xof \": not a DirectX file");
    // "0303" gives major 3 and minor 3; if either half fails, the message quotes all four version
    // bytes.
    if (!TwoDigits(bytes.substr(4, 2), out.majorVersion) || !TwoDigits(bytes.substr(6, 2), out.minorVersion))
        return Status::Error("the header's version \"" + std::string(bytes.substr(4, 4)) + "\" is not a number");
    const std::string_view format = bytes.substr(8, 4);
    if (format == "txt ")
        out.format = Format::Text;
    else if (format == "bin ")
        out.format = Format::Binary;
    else if (format == "tzip")
        out.format = Format::CompressedText;
    else if (format == "bzip")
        out.format = Format::CompressedBinary;
    else
        return Status::Error("unknown format \"" + std::string(format) + "\" in the header");
    const std::string_view floats = bytes.substr(12, 4);
    if (floats == "0032")
        out.floatBits = 32;
    else if (floats == "0064")
        out.floatBits = 64;
    else
        return Status::Error("unknown float size \"" + std::string(floats) + "\" in the header");
    return Status::Ok();
}

} // namespace xfile
