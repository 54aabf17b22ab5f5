#pragma once

#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace xfile {

// The bytes of a file, for reading. On Linux a file of up to kReadLimit bytes is read with read()
// into memory of our own, reserved for the whole file in one piece of address space (in huge pages
// where the system gives them) but filled chunk by chunk as the reader asks (Stream): the reader
// gives back the chunks it has passed (Release), and their pages take the next chunks of the file,
// so that a long text file passes through a few megabytes of memory. Pages the system must make
// afresh cost more than reading the file (on a virtual machine, many times more), and pages of a
// mapping of the file, in small pages, cost the reader dearly at every step. Read() reads the whole
// file first. A larger file is mapped, not copied: its pages are already in the page cache, so it
// costs no new memory. Elsewhere, and where that fails, the file is read into a buffer when it is
// opened.
//
// A mapped file that another program shortens while it is read would stop this program with a bus
// error. Reading is therefore done under a guard: a page cut off the file reads as zeros instead,
// and Shrank() says so afterwards, so that the caller can report the file as changed. A file read
// that comes up short of the size it had when opened counts as shortened too; one that cannot be
// read on (an input error) as Failed().
class MappedFile {
public:
    static constexpr size_t kReadLimit = size_t{512} << 20;
    static constexpr size_t kChunk = size_t{2} << 20;

    // chunk: how much is read at a time when streaming (tests use small ones); the memory of chunks
    // of whole pages is given back as the reader passes them.
    explicit MappedFile(size_t chunk = kChunk);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The message names the file when it cannot be opened or read.
    Status Open(const std::string& path);

    // Calls read(bytes) with the file's bytes under the guard; returns what read returns, or why
    // the file could not be read.
    template <class ReadBytes>
    Status Read(ReadBytes read)
    {
        Guard guard(*this);
        if (Status s = Start(); !s)
            return s;
        LoadTo(data_ + size_);
        return read(Bytes());
    }
    // Calls read(bytes, loaded) under the guard, where bytes spans the whole file but only the bytes
    // before loaded are there yet: LoadTo brings in more.
    template <class ReadBytes>
    Status Stream(ReadBytes read)
    {
        Guard guard(*this);
        if (Status s = Start(); !s)
            return s;
        return read(Bytes(), data_ + loaded_);
    }
    // Makes the bytes before want readable (up to the end of the file) and returns the end of the
    // readable bytes: before want only when the file came up short (Shrank) or failed (Failed).
    const char* LoadTo(const char* want);
    bool Shrank() const { return shrank_; }
    bool Failed() const { return failed_; }
    // Gives back the memory of the bytes before to (whole chunks): the bytes there must not be read
    // again. While the file is still being read, the pages take its next chunks; after that they go
    // back to the system (a large file's pages, freed as the reader passes them, make the pages of
    // what it builds).
    void Release(const char* to);
    // Reads on from the chunk that holds `at`, not before it: the bytes before that chunk are
    // never read (a reader of a later part of the file). Only while nothing after the first chunk
    // has been read.
    void SkipTo(const char* at);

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
    // Sets up the reading of a file opened for it and reads its first chunk (nothing for a file
    // mapped or read already).
    Status Start();
    // Reads chunk k into its place, on pages of a chunk given back where there is one.
    bool LoadChunk(size_t k);

    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t loaded_ = 0;            // bytes readable from data_ on
    size_t chunk_;
    bool mapped_ = false;
    bool shrank_ = false;
    bool failed_ = false;
    int fd_ = -1;                  // a file being read, of size_ bytes when it was opened
    char* reserved_ = nullptr;     // the memory the file is read into, of reservedSize_ bytes
    size_t reservedSize_ = 0;
    size_t releasedChunks_ = 0;    // chunks before this are given back
    std::vector<size_t> spare_;    // chunks given back whose pages are still in place
    bool moveFailed_ = false;      // the system would not move pages: given back pages are freed
    std::string path_;
    std::vector<char, UnsetArrayAllocator<char>> buffer_;
};

} // namespace xfile
