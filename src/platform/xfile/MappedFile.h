#pragma once

#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace xfile {

// The bytes of a file, for reading. On Linux a file of up to kReadLimit bytes is read, when Read()
// is called, into a buffer in huge pages: copying the pages costs less than touching each page of
// a mapping the first time (on a virtual machine, half as much), and the reader gives the buffer's
// pages back as it passes them, to make the pages of the document (see Release). A larger file
// is mapped, not copied: its pages are already in the page cache, so it costs no new memory.
// Elsewhere, and where that fails, the file is read into a buffer when it is opened.
//
// A mapped file that another program shortens while it is read would stop this program with a bus
// error. Read() therefore reads under a guard: a page cut off the file reads as zeros instead, and
// Shrank() says so afterwards, so that the caller can report the file as changed. A file read into
// the buffer that comes up short of the size it had when opened counts as shortened too.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The message names the file when it cannot be opened or read.
    Status Open(const std::string& path);

    static constexpr size_t kReadLimit = size_t{512} << 20;

    // Calls read(bytes) with the file's bytes under the guard; returns what read returns, or why
    // the file could not be read.
    template <class ReadBytes>
    Status Read(ReadBytes read)
    {
        Guard guard(*this);
        if (Status s = Load(); !s)
            return s;
        return read(Bytes());
    }
    bool Shrank() const { return shrank_; }
    // Gives the memory of the bytes before to back, in the buffer a file was read into (a large
    // file's pages, freed as the reader passes them, make the pages of what it builds): the bytes
    // there must not be read again.
    void Release(const char* to);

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
    // Reads a file opened for reading into the buffer (nothing for one mapped or read already).
    Status Load();

    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    bool shrank_ = false;
    const char* releasedTo_ = nullptr;
    int fd_ = -1;          // a file left to Load(), of size_ bytes when it was opened
    std::string path_;
    std::vector<char, UnsetArrayAllocator<char>> buffer_;
};

} // namespace xfile
