#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xfile {

// A 128-bit class or instance identifier in the layout of the binary encoding.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool IsNull() const;
    // "3D82AB44-62DA-11CF-AB39-0020AF71E433"
    std::string ToString() const;
    // Accepts the 8-4-4-4-12 hex form, without angle brackets.
    static std::optional<Guid> Parse(std::string_view text);

    auto operator<=>(const Guid&) const = default;
};

struct GuidHash {
    size_t operator()(const Guid& guid) const;
};

} // namespace xfile
