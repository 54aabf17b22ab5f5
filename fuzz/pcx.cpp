// PCX pictures: whatever decodes has a size and one pixel per place, never more than its data can
// hold; what does not has a message.
#include "platform/rm/PcxDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rm::PcxImage image;
    std::string error;
    if (!rm::DecodePcx(data, size, image, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        std::abort();
    if (image.pixels.size() > (size / 2 + 1) * 63)
        std::abort();
    return 0;
}
