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
    if (reinterpret_cast<uintptr_t>(cells) % kPage != 0 || last > pool.size())
        return nullptr;
    const size_t bytes = (last - first) * sizeof(uint32_t);
    // A place of the same size that starts on a huge page, so that whole huge pages move as they are.
    char* const to = MapAligned(bytes, kPage, MAP_NORESERVE);
    if (!to)
        return nullptr;
    char* const from = cells + first * sizeof(uint32_t);
    // The old place stays mapped, empty: the document reads zeros there, and never a page that is
    // no longer its own.
    if (mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) == MAP_FAILED) {
        munmap(to, bytes);
        return nullptr;
    }
    if (start > first) {
        // The values before the run in its first huge page are not the run's: they go back, on
        // small pages (a few values do not need a huge page made for them).
        madvise(from, kPage, MADV_NOHUGEPAGE);
        std::memcpy(from, to, (start - first) * sizeof(uint32_t));
    }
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
