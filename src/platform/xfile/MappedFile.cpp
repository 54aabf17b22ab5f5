#include "platform/xfile/MappedFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#if defined(__linux__)
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace xfile {

namespace {

// Reads the whole file into buffer, which is not zeroed first and lies in huge pages.
Status ReadIntoBuffer(const std::string& path, std::vector<char, UnsetArrayAllocator<char>>& buffer)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Status::Error("cannot open " + path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (std::fseek(file, 0, SEEK_END) != 0)
        return Status::Error("cannot read " + path);
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return Status::Error("cannot read " + path);
    try {
        buffer.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Status::Error("not enough memory to read " + path);
    }
    // A file that shrank since its size was taken is read as far as it goes.
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got < buffer.size() && std::ferror(file))
        return Status::Error("cannot read " + path);
    buffer.resize(got);
    return Status::Ok();
}

#if defined(__linux__)

// The mapping the current thread is reading, and whether a page of it was found cut off.
thread_local const char* t_guardBegin = nullptr;
thread_local const char* t_guardEnd = nullptr;
thread_local volatile sig_atomic_t t_shrank = 0;

std::mutex g_guardMutex;
int g_guardUsers = 0;
struct sigaction g_previous;
uintptr_t g_pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const char* at = static_cast<const char*>(info->si_addr);
    if (at >= t_guardBegin && at < t_guardEnd) {
        // A page of zeros where the file's page was; the read goes on and ends in an error.
        void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~(g_pageSize - 1));
        if (mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            t_shrank = 1;
            return;
        }
    }
    // Not ours: whatever was there before us takes it.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default action: the faulting access runs again and ends the program as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

#endif

} // namespace

MappedFile::MappedFile(size_t chunk) : chunk_(chunk) {}

MappedFile::~MappedFile()
{
#if defined(__linux__)
    if (mapped_)
        munmap(const_cast<char*>(data_), size_);
    if (reserved_)
        munmap(reserved_, reservedSize_);
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

void MappedFile::Release(const char* to)
{
#if defined(__linux__)
    // Pages are given back whole, so only chunks of whole pages are.
    if (!reserved_ || to <= data_ || chunk_ % static_cast<size_t>(sysconf(_SC_PAGESIZE)) != 0)
        return;
    const size_t upto = std::min(static_cast<size_t>(to - data_), loaded_) / chunk_;
    if (upto <= releasedChunks_)
        return;
    if (fd_ >= 0 && !moveFailed_) {
        // Moved to take the file's next chunks.
        for (size_t k = releasedChunks_; k < upto; ++k)
            spare_.push_back(k);
    } else {
        madvise(reserved_ + releasedChunks_ * chunk_, (upto - releasedChunks_) * chunk_, MADV_DONTNEED);
    }
    releasedChunks_ = upto;
#else
    (void)to;
#endif
}

void MappedFile::SkipTo(const char* at)
{
#if defined(__linux__)
    if (fd_ < 0 || !reserved_ || at <= data_ || loaded_ > chunk_)
        return;
    const size_t k = std::min(static_cast<size_t>(at - data_), size_) / chunk_;
    if (k * chunk_ <= loaded_)
        return;
    Release(data_ + loaded_); // the first chunk's pages take the chunk skipped to
    releasedChunks_ = k;
    loaded_ = k * chunk_;
#else
    (void)at;
#endif
}

Status MappedFile::Start()
{
#if defined(__linux__)
    if (fd_ < 0 || reserved_)
        return Status::Ok();
    // Whole huge pages, aligned, so that the pages of a chunk move as a whole.
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t align = std::max(chunk_, kHugePage);
    const size_t span = (size_ + chunk_ - 1) / chunk_ * chunk_;
    char* const aligned = MapAligned(span, align, MAP_NORESERVE);
    if (!aligned) {
        ::close(fd_);
        fd_ = -1;
        size_ = 0;
        return Status::Error("not enough memory to read " + path_);
    }
    madvise(aligned, span, MADV_HUGEPAGE);
    reserved_ = aligned;
    reservedSize_ = span;
    data_ = reserved_;
    LoadTo(data_ + std::min(size_, chunk_));
#endif
    return Status::Ok();
}

bool MappedFile::LoadChunk(size_t k)
{
#if defined(__linux__)
#ifndef MREMAP_DONTUNMAP
#define MREMAP_DONTUNMAP 4
#endif
    char* const at = reserved_ + k * chunk_;
    if (!spare_.empty()) {
        // The pages of a chunk given back move here; its old place keeps no pages (and reads as
        // zeros, were anything to read it).
        char* const from = reserved_ + spare_.back() * chunk_;
        spare_.pop_back();
        if (mremap(from, chunk_, chunk_, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, at) == MAP_FAILED) {
            moveFailed_ = true;
            madvise(from, chunk_, MADV_DONTNEED);
            for (size_t spare : spare_)
                madvise(reserved_ + spare * chunk_, chunk_, MADV_DONTNEED);
            spare_.clear();
        }
    }
    const size_t offset = k * chunk_;
    const size_t want = std::min(chunk_, size_ - offset);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd_, at + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A file that shrank since it was opened is read as far as it goes, and said to have shrunk.
            (n < 0 ? failed_ : shrank_) = true;
            break;
        }
        got += static_cast<size_t>(n);
    }
    loaded_ = offset + got;
    return got == want;
#else
    (void)k;
    return false;
#endif
}

const char* MappedFile::LoadTo(const char* want)
{
#if defined(__linux__)
    if (fd_ < 0 || !reserved_)
        return data_ + loaded_;
    const size_t target = want <= data_ ? 0 : std::min(size_, static_cast<size_t>(want - data_));
    while (loaded_ < target && LoadChunk(loaded_ / chunk_)) {
    }
    if (loaded_ == size_ || shrank_ || failed_) {
        // Read to the end (or as far as it goes): nothing more takes the pages given back.
        ::close(fd_);
        fd_ = -1;
        size_ = loaded_;
        for (size_t spare : spare_)
            madvise(reserved_ + spare * chunk_, chunk_, MADV_DONTNEED);
        spare_.clear();
    }
#else
    (void)want;
#endif
    return data_ + loaded_;
}

Status MappedFile::Open(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return Status::Error("cannot read " + path + ": not a file");
#if defined(__linux__)
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::Error("cannot open " + path);
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const size_t size = static_cast<size_t>(info.st_size);
        if (size <= kReadLimit) {
            fd_ = fd;
            size_ = size;
            loaded_ = 0;
            path_ = path;
            return Status::Ok();
        }
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            ::close(fd);
            data_ = static_cast<const char*>(p);
            size_ = size;
            loaded_ = size;
            mapped_ = true;
            return Status::Ok();
        }
    }
    ::close(fd);
#endif
    if (Status s = ReadIntoBuffer(path, buffer_); !s)
        return s;
    data_ = buffer_.data();
    size_ = buffer_.size();
    loaded_ = size_;
    return Status::Ok();
}

MappedFile::Guard::Guard(MappedFile& file) : file_(file)
{
    file_.shrank_ = false;
#if defined(__linux__)
    if (!file_.mapped_)
        return;
    {
        std::lock_guard<std::mutex> lock(g_guardMutex);
        if (g_guardUsers++ == 0) {
            g_pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            struct sigaction action {};
            action.sa_sigaction = &OnBusError;
            action.sa_flags = SA_SIGINFO;
            sigemptyset(&action.sa_mask);
            sigaction(SIGBUS, &action, &g_previous);
        }
    }
    t_shrank = 0;
    t_guardBegin = file_.data_;
    t_guardEnd = file_.data_ + file_.size_;
#endif
}

MappedFile::Guard::~Guard()
{
#if defined(__linux__)
    if (!file_.mapped_)
        return;
    t_guardBegin = nullptr;
    t_guardEnd = nullptr;
    file_.shrank_ = t_shrank != 0;
    std::lock_guard<std::mutex> lock(g_guardMutex);
    if (--g_guardUsers == 0)
        sigaction(SIGBUS, &g_previous, nullptr);
#endif
}

} // namespace xfile
