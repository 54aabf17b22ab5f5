// Palette files (.xmf): a list of materials kept for reuse in other models. Binary: the magic
// "QUARTZ Material V358bin", the material count, then the records; every number is followed by
// a zero byte and a line feed closes the count and each group of fields. Plain C++, no Qt.
#pragma once

#include "model/MaterialRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class PaletteStatus {
    Ok,
    TextPalette, // a text palette: recognised, but no materials are taken from it
    NotPalette,  // starts with neither magic
    CannotOpen,
    Truncated,   // a record did not fit in the file: the records before it were kept
    CannotWrite,
};

struct PaletteResult {
    PaletteStatus status = PaletteStatus::Ok;
    std::string message;             // empty when status is Ok
    std::uint32_t declaredCount = 0; // the count the file gives (binary palettes)
    std::size_t materialsRead = 0;   // records appended to the list

    bool ok() const { return status == PaletteStatus::Ok; }
};

inline constexpr char kPaletteMagic[] = "QUARTZ Material V358bin";
inline constexpr std::size_t kPaletteMagicSize = sizeof(kPaletteMagic) - 1;
inline constexpr std::size_t kPaletteHeaderSize = kPaletteMagicSize + 6;

// The reader writes the first bytes of every file it opens here; nothing is written by default.
using PaletteDebugSink = std::function<void(const std::string& line)>;
// Installs a sink (an empty one switches the output off) and returns the one it replaces.
PaletteDebugSink SetPaletteDebugSink(PaletteDebugSink sink);

std::vector<std::uint8_t> EncodePalette(std::span<const MaterialRecord> materials);
// Creates or replaces the file. The old file stays untouched unless the new one was written whole.
PaletteResult SavePalette(const std::string& path, std::span<const MaterialRecord> materials);

// Append the materials of a palette to `out`. On a cut-short or inconsistent file the records
// read before the fault stay appended and the result says what went wrong.
PaletteResult LoadPalette(const std::string& path, std::vector<MaterialRecord>& out);
PaletteResult LoadPaletteFromMemory(std::span<const std::uint8_t> bytes, std::vector<MaterialRecord>& out);
