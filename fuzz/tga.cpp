// TGA pictures: whatever decodes has a size within the format's limits and one pixel per place;
// what does not has a message. A size the data cannot hold is refused before it is allocated
// (the run's memory limit would catch it otherwise).
#include "platform/rm/TgaDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rm::TgaImage image;
    std::string error;
    if (!rm::DecodeTga(data, size, image, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        std::abort();
    // A picture never outgrows its data by more than a run-length packet can pack.
    if (image.pixels.size() > (size / 2 + 1) * 128)
        std::abort();
    return 0;
}
