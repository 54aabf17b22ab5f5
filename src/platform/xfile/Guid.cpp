/*
 * Converts GUIDs between their fields and the 8-4-4-4-12 text form. Parse checks the four dashes
 * at fixed offsets, reads each group with ParseHex (an exact digit count, either letter case) and
 * spreads the last two groups byte by byte over data4. ToString prints the same layout in
 * uppercase, and GuidHash mixes every field for hashed containers.
 */
#include "platform/xfile/Guid.h"

#include <cstdio>

namespace xfile {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseHex(std::string_view text, size_t digits, uint64_t& out)
{
    if (text.size() != digits)
        return false;
    out = 0;
    for (char c : text) {
        const int v = HexValue(c);
        if (v < 0)
            return false;
        // At most 12 digits are read, which is 48 bits, so out cannot overflow.
        out = out * 16 + static_cast<uint64_t>(v);
    }
    return true;
}

} // namespace

bool Guid::IsNull() const
{
    return *this == Guid{};
}

std::string Guid::ToString() const
{
    char buffer[40];
    // 36 characters plus the terminator fit in the 40-byte buffer.
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
        static_cast<unsigned>(data1), static_cast<unsigned>(data2), static_cast<unsigned>(data3),
        data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buffer;
}

std::optional<Guid> Guid::Parse(std::string_view text)
{
    // 8-4-4-4-12
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
    if (!ParseHex(text.substr(0, 8), 8, a) || !ParseHex(text.substr(9, 4), 4, b)
        || !ParseHex(text.substr(14, 4), 4, c) || !ParseHex(text.substr(19, 4), 4, d)
        || !ParseHex(text.substr(24, 12), 12, e))
        return std::nullopt;
    Guid guid;
    guid.data1 = static_cast<uint32_t>(a);
    guid.data2 = static_cast<uint16_t>(b);
    guid.data3 = static_cast<uint16_t>(c);
    // The fourth group fills data4[0..1] high byte first, so "AB39" gives 0xAB, then 0x39.
    guid.data4[0] = static_cast<uint8_t>(d >> 8);
    guid.data4[1] = static_cast<uint8_t>(d);
    for (int i = 0; i < 6; ++i)
        guid.data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
    return guid;
}

size_t GuidHash::operator()(const Guid& guid) const
{
    uint64_t h = guid.data1;
    // Each field is folded in by multiply-then-xor, wrapping modulo 2^64; the final cast drops the
    // high bits where size_t is narrower.
    h = h * 1000003u ^ guid.data2;
    h = h * 1000003u ^ guid.data3;
    for (uint8_t b : guid.data4)
        h = h * 1000003u ^ b;
    return static_cast<size_t>(h);
}

} // namespace xfile
