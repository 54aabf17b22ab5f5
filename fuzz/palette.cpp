// Palette reader from memory. Whatever it reads must encode and read back to the same bytes.
#include "materials/PaletteFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<MaterialRecord> read;
    const PaletteResult result = LoadPaletteFromMemory({data, size}, read);
    if (result.materialsRead != read.size() || (!result.ok() && result.message.empty()))
        std::abort();

    const std::vector<std::uint8_t> encoded = EncodePalette(read);
    std::vector<MaterialRecord> again;
    if (!LoadPaletteFromMemory(encoded, again).ok() || EncodePalette(again) != encoded)
        std::abort();
    return 0;
}
