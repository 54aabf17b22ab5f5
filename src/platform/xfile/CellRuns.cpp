#include "platform/xfile/DocumentData.h"

#include <algorithm>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#ifndef MREMAP_DONTUNMAP
#define MREMAP_DONTUNMAP 4
#endif
#endif

namespace xfile {

uint32_t* TakeCells(CellPool& pool, std::vector<CellRun>& runs, uint32_t start, size_t count)
{
#if defined(__linux__)
    using Allocator = LargeArrayAllocator<uint32_t>;
    constexpr size_t kPage = Allocator::kHugePage;
    constexpr size_t kPageCells = kPage / sizeof(uint32_t);
    static_assert(kRunCells * sizeof(uint32_t) >= Allocator::kLarge);
    const auto run = std::lower_bound(runs.begin(), runs.end(), start,
        [](const CellRun& r, uint32_t at) { return r.start < at; });
    if (run == runs.end() || run->start != start || run->end - run->start != count || count < kRunCells)
        return nullptr;
    char* const cells = reinterpret_cast<char*>(pool.data());
    const size_t first = start / kPageCells * kPageCells;
    const size_t last = (size_t{run->end} + kPageCells - 1) / kPageCells * kPageCells;
    // The pool is mapped in whole huge pages (LargeArrayAllocator), past its size if need be.
    if (reinterpret_cast<uintptr_t>(cells) % kPage != 0 || last > (pool.capacity() + kPageCells - 1) / kPageCells * kPageCells
        || pool.capacity() * sizeof(uint32_t) < Allocator::kLarge)
        return nullptr;
    const size_t bytes = (last - first) * sizeof(uint32_t);
    // A place of the same size that starts on a huge page, so that whole huge pages move as they are.
    char* const to = MapAligned(bytes, kPage, MAP_NORESERVE);
    if (!to)
        return nullptr;
    char* const from = cells + first * sizeof(uint32_t);
    static_assert(sizeof(CellRun::tail) == sizeof(uint32_t));
    // The old place stays mapped, empty: the document reads zeros there, and never a page that is
    // no longer its own.
    if (mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) == MAP_FAILED) {
        munmap(to, bytes);
        return nullptr;
    }
    // The cells before the run on its first huge page and after it on its last are not the run's:
    // they go back, on small pages (a few cells do not need a huge page made for them).
    const auto giveBack = [&](size_t from_, size_t to_) {
        if (from_ >= to_)
            return;
        char* const page = cells + from_ / kPageCells * kPageCells * sizeof(uint32_t);
        madvise(page, kPage, MADV_NOHUGEPAGE);
        std::memcpy(cells + from_ * sizeof(uint32_t), to + (from_ - first) * sizeof(uint32_t), (to_ - from_) * sizeof(uint32_t));
    };
    giveBack(first, start);
    giveBack(run->end, std::min({last, size_t{run->tail}, pool.size()}));
    runs.erase(run);
    return reinterpret_cast<uint32_t*>(to) + (start - first);
#else
    (void)pool;
    (void)runs;
    (void)start;
    (void)count;
    return nullptr;
#endif
}

} // namespace xfile
