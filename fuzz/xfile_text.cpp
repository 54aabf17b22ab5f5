// libFuzzer target: the text encoding, 32- or 64-bit floats by the input's first byte. The same
// bytes are read once more from a file a few bytes at a time (a chunk's edge falls anywhere), and
// must read as from memory, or fail for a token longer than the read-ahead.
#include "XFileFuzzing.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void ReadStreamedAlike(const std::string& bytes)
{
    static const int fd = memfd_create("xfile-text", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return;
    xfile::Document fromMemory;
    const xfile::Status memory = xfile::ReadXFile(bytes, fromMemory);
    xfile::Document streamed;
    const xfile::Status disk = xfile::ReadXFileFromPath("/proc/self/fd/" + std::to_string(fd), streamed, nullptr,
        xfile::ReadWindow{64, 256});
    if (disk && !memory)
        std::abort();
    if (!disk) {
        if (memory && disk.Message().find("longer than") == std::string::npos)
            std::abort();
        return;
    }
    bool ok = false;
    bool okAgain = false;
    if (xfilefuzz::Write(fromMemory, xfile::Encoding::Text, ok) != xfilefuzz::Write(streamed, xfile::Encoding::Text, okAgain)
        || ok != okAgain)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view header = (data[0] & 1) ? "xof 0303txt 0064" : "xof 0303txt 0032";
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadStreamedAlike(input.substr(0, 4) == "xof " ? std::string(input) : std::string(header) + std::string(input));
    return xfilefuzz::Run(data + 1, size - 1, header);
}
