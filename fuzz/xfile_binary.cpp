// libFuzzer target: the binary encoding, 32- or 64-bit floats by the input's first byte. The same
// bytes are read once more from a file a few bytes at a time, and must read as from memory.
#include "XFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view header = (data[0] & 1) ? "xof 0303bin 0064" : "xof 0303bin 0032";
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    xfilefuzz::ReadStreamedAlike(input.substr(0, 4) == "xof " ? std::string(input) : std::string(header) + std::string(input), false);
    return xfilefuzz::Run(data + 1, size - 1, header);
}
