#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xfile {

#if defined(__linux__)
// Maps bytes of fresh memory (made only where it is touched) that start on a multiple of align, a
// multiple of the page size; null when the system has no room. flags are added to the mapping's.
inline char* MapAligned(size_t bytes, size_t align, int flags = 0)
{
    void* const p = mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(p);
    char* const aligned = start + (align - reinterpret_cast<uintptr_t>(start) % align) % align;
    if (aligned > start)
        munmap(start, static_cast<size_t>(aligned - start));
    if (const size_t after = static_cast<size_t>(start + bytes + align - (aligned + bytes)); after > 0)
        munmap(aligned + bytes, after);
    return aligned;
}
#endif

// A block of memory mapped in whole huge pages that an array takes over as it is (see AdoptBlock).
struct AdoptedBlock {
    void* data = nullptr;
    size_t bytes = 0;
};

namespace detail {
// The block the next allocation of exactly its size on this thread takes, while one is offered.
inline thread_local AdoptedBlock* t_offered = nullptr;
}

// Allocator for the large arrays a document keeps. A big file's arrays run to tens of megabytes,
// and touching them the first time, page by page, can cost more than parsing the file (much more
// on virtual machines). On Linux, blocks of 1 MB and more are therefore mapped directly, in whole
// huge pages that start on a huge page (so at most half of such a block is room to spare), and
// offered transparent huge pages: one 2 MB page costs less to make than the hundreds of small ones
// it replaces. Smaller blocks and other systems use the ordinary allocator.
//
// A large block may also start inside its first huge page (a block whose pages were moved out of
// another, see AdoptBlock): the mapping is always the huge pages that hold it.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
#if defined(__linux__)
        if (n * sizeof(T) >= kLarge) {
            if (AdoptedBlock* offered = detail::t_offered; offered && offered->data && offered->bytes == n * sizeof(T)) {
                void* const data = offered->data;
                offered->data = nullptr;
                return static_cast<T*>(data);
            }
            const size_t size = MappedSize(n * sizeof(T));
            char* const p = MapAligned(size, kHugePage);
            if (!p)
                throw std::bad_alloc();
            madvise(p, size, MADV_HUGEPAGE);
            return reinterpret_cast<T*>(p);
        }
#endif
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* p, size_t n) noexcept
    {
#if defined(__linux__)
        if (n * sizeof(T) >= kLarge) {
            char* const base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~(kHugePage - 1));
            munmap(base, MappedSize(static_cast<size_t>(reinterpret_cast<char*>(p) - base) + n * sizeof(T)));
            return;
        }
#endif
        std::allocator<T>().deallocate(p, n);
    }

    // New elements are value-initialised, except in an array taking over a block (AdoptBlock).
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            if (detail::t_offered)
                ::new (static_cast<void*>(p)) U;
            else
                ::new (static_cast<void*>(p)) U();
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept { return true; }

    static constexpr size_t kLarge = size_t{1} << 20;
    static constexpr size_t kHugePage = size_t{2} << 20;
    // The huge pages that hold a block of this many bytes from the start of its first huge page.
    static size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
};

// The same, but resize() leaves new numbers unset instead of zeroing them: for arrays whose
// every new element is written right away, where zeroing a large array first would touch each of
// its pages twice.
template <class T>
struct UnsetArrayAllocator : LargeArrayAllocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = UnsetArrayAllocator<U>;
    };

    UnsetArrayAllocator() = default;
    template <class U>
    UnsetArrayAllocator(const UnsetArrayAllocator<U>&) noexcept {}

    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Makes out an array of the n elements at data, whose memory it takes over as it is: a block of at
// least LargeArrayAllocator::kLarge bytes, mapped in the huge pages that hold it, which the array
// then unmaps as its own. False, with out empty and the block still the caller's, when the array
// did not take it.
template <class T, class A>
bool AdoptBlock(std::vector<T, A>& out, T* data, size_t n)
{
    out = std::vector<T, A>();
    AdoptedBlock block{data, n * sizeof(T)};
    detail::t_offered = &block;
    try {
        out.resize(n);
    } catch (...) {
        detail::t_offered = nullptr;
        out = std::vector<T, A>();
        return false;
    }
    detail::t_offered = nullptr;
    if (block.data || out.data() != data) {
        out = std::vector<T, A>();
        return false;
    }
    return true;
}

} // namespace xfile
