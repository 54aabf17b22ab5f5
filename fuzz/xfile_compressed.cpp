// libFuzzer target: compressed files (MSZIP blocks of text or binary), chosen by the input's first byte.
#include "XFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    return xfilefuzz::Run(data + 1, size - 1, (data[0] & 1) ? "xof 0303bzip0032" : "xof 0303tzip0032");
}
