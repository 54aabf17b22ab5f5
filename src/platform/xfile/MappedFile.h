#pragma once

#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace xfile {

// The bytes of a file, for reading. On Linux the file is mapped, not copied: its pages are already
// in the page cache, so a large file costs no new memory (making fresh pages is most of the system
// time of a read). Elsewhere, and where mapping fails, the file is read into a buffer.
//
// A mapped file that another program shortens while it is read would stop this program with a bus
// error. Read() therefore reads under a guard: a page cut off the file reads as zeros instead, and
// Shrank() says so afterwards, so that the caller can report the file as changed.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The message names the file when it cannot be opened or read.
    Status Open(const std::string& path);

    // Calls read(bytes) with the file's bytes under the guard; returns what read returns.
    template <class ReadBytes>
    auto Read(ReadBytes read)
    {
        Guard guard(*this);
        return read(Bytes());
    }
    bool Shrank() const { return shrank_; }

private:
    class Guard {
    public:
        explicit Guard(MappedFile& file);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        MappedFile& file_;
    };

    std::string_view Bytes() const { return {data_, size_}; }

    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    bool shrank_ = false;
    std::vector<char, UnsetArrayAllocator<char>> buffer_;
};

} // namespace xfile
