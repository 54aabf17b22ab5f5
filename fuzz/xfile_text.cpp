// libFuzzer target: the text encoding, 32- or 64-bit floats by the input's first byte.
#include "XFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    return xfilefuzz::Run(data + 1, size - 1, (data[0] & 1) ? "xof 0303txt 0064" : "xof 0303txt 0032");
}
