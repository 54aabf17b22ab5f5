#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xfile {

// Allocator for the large arrays a document keeps. A big file's arrays run to tens of megabytes,
// and touching them the first time, page by page, can cost more than parsing the file (much more
// on virtual machines). On Linux, blocks of 1 MB and more are therefore mapped directly, in whole
// huge pages (so at most half of such a block is room to spare), and offered transparent huge
// pages: one 2 MB page costs less to make than the hundreds of small ones it replaces. Smaller
// blocks and other systems use the ordinary allocator.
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
            void* p = mmap(nullptr, MappedSize(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, MappedSize(n), MADV_HUGEPAGE);
            return static_cast<T*>(p);
        }
#endif
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* p, size_t n) noexcept
    {
#if defined(__linux__)
        if (n * sizeof(T) >= kLarge) {
            munmap(p, MappedSize(n));
            return;
        }
#endif
        std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept { return true; }

private:
    static constexpr size_t kLarge = size_t{1} << 20;
    static constexpr size_t kHugePage = size_t{2} << 20;
    static size_t MappedSize(size_t n) { return (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage; }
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

} // namespace xfile
