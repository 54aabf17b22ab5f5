// The growable arrays of the model: a header (dwEmptyEnd, count) owning one heap block of exactly
// `count` elements. Every change of size allocates the new exact-size block, zero-fills it, moves
// the surviving elements over and frees the old one: there is no spare capacity by design, so
// `count` is always the block's size. Allocation failures show the out-of-memory message box and
// leave the array as it was (allocate leaves it empty); nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace qtz {

inline constexpr char kOutOfMemoryCaption[] = "Out of Memory Error";
inline constexpr char kOutOfMemoryText[] = "The computer has insufficient memory to perform this operation";
inline constexpr char kFloatGrowOutOfMemoryText[] =
    "CQTZFLOATARRAY::growByEmptyEnd: The computer has insufficient memory to perform this operation";
// Larger blocks are refused as if the heap were exhausted (the system would over-commit otherwise).
inline constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 30;

// Message box without owner, caption "Out of Memory Error", OK button.
void ReportOutOfMemory(const char* text);
// Test hook: after `skip` more allocations of any array, the following `count` fail.
void FailAllocations(unsigned skip, unsigned count = 1);
// Consumes one pending injected failure; true when the allocation is to go ahead.
bool AllocationAllowed();

struct GeneralTexts {
    static constexpr const char* growByEmptyEnd = kOutOfMemoryText;
};
struct FloatTexts {
    static constexpr const char* growByEmptyEnd = kFloatGrowOutOfMemoryText;
};

template <typename T, typename Texts = GeneralTexts>
class Array {
public:
    Array() = default;
    Array(Array&& other) noexcept { *this = std::move(other); }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            m_items = std::move(other.m_items);
            m_count = std::exchange(other.m_count, 0);
            m_emptyEnd = std::exchange(other.m_emptyEnd, 0);
        }
        return *this;
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    std::uint32_t count() const { return m_count; }
    // Index of the first slot added by the latest growByEmptyEnd (the count before it).
    std::uint32_t dwEmptyEnd() const { return m_emptyEnd; }
    bool empty() const { return m_count == 0; }

    // Elements 0 to count - 1; indices are the caller's to keep in range.
    T& operator[](std::uint32_t index) { return m_items[index]; }
    const T& operator[](std::uint32_t index) const { return m_items[index]; }
    T* items() { return m_items.get(); }
    const T* items() const { return m_items.get(); }
    std::span<T> elements() { return {m_items.get(), m_count}; }
    std::span<const T> elements() const { return {m_items.get(), m_count}; }

    // Empty header; init, reset and release differ only in what the old design freed by hand.
    void init() { clear(); }
    void reset() { clear(); }
    void release() { clear(); }

    // A new block of n zeroed elements; empty after a failure.
    bool allocate(std::uint32_t n)
    {
        clear();
        Block block = NewBlock(n, kOutOfMemoryText);
        if (!block)
            return false;
        m_items = std::move(block);
        m_count = n;
        return true;
    }

    // Writes only below count - 1: the last slot (a group list's terminator) is never written.
    bool setAt(std::uint32_t index, T value)
    {
        if (m_count == 0 || index >= m_count - 1)
            return false;
        m_items[index] = std::move(value);
        return true;
    }

    // Appends one element.
    bool grow(T value)
    {
        if (!resize(1, kOutOfMemoryText))
            return false;
        m_items[m_count - 1] = std::move(value);
        return true;
    }

    // Appends n zeroed elements; dwEmptyEnd becomes the old count.
    bool growByEmptyEnd(std::uint32_t n)
    {
        const std::uint32_t old = m_count;
        if (!resize(n, Texts::growByEmptyEnd))
            return false;
        m_emptyEnd = old;
        return true;
    }

    // Removes one element; the ones after it move down. An index beyond the array does nothing.
    bool removeAt(std::uint32_t index)
    {
        if (index >= m_count)
            return false;
        Block block = NewBlock(m_count - 1, kOutOfMemoryText);
        if (!block)
            return false;
        for (std::uint32_t i = 0; i < index; ++i)
            block[i] = std::move(m_items[i]);
        for (std::uint32_t i = index + 1; i < m_count; ++i)
            block[i - 1] = std::move(m_items[i]);
        m_items = std::move(block);
        --m_count;
        return true;
    }

    // Lowers count (never raises it); the brush builder hides a group list's reserved slot this way.
    void truncate(std::uint32_t n)
    {
        if (n < m_count)
            m_count = n;
    }

private:
    using Block = std::unique_ptr<T[]>;

    void clear()
    {
        m_items.reset();
        m_count = 0;
        m_emptyEnd = 0;
    }

    static Block NewBlock(std::uint64_t n, const char* failureText)
    {
        Block block;
        if (n <= kMaxBlockBytes / sizeof(T) && AllocationAllowed())
            block.reset(new (std::nothrow) T[static_cast<std::size_t>(n)]()); // value-initialised: zeros
        if (!block)
            ReportOutOfMemory(failureText);
        return block;
    }

    bool resize(std::uint32_t added, const char* failureText)
    {
        const std::uint64_t size = std::uint64_t{m_count} + added;
        if (size > std::numeric_limits<std::uint32_t>::max()) {
            ReportOutOfMemory(failureText);
            return false;
        }
        Block block = NewBlock(size, failureText);
        if (!block)
            return false;
        for (std::uint32_t i = 0; i < m_count; ++i)
            block[i] = std::move(m_items[i]);
        m_items = std::move(block);
        m_count = static_cast<std::uint32_t>(size);
        return true;
    }

    Block m_items;
    std::uint32_t m_count = 0;
    std::uint32_t m_emptyEnd = 0;
};

} // namespace qtz

// A mouse position in client pixels.
struct Point2 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point2&) const = default;
};

using CQTZULONGARRAY = qtz::Array<std::uint32_t>;
using CQTZFLOATARRAY = qtz::Array<float, qtz::FloatTexts>;

class CQTZMOUSEARRAY : public qtz::Array<Point2> {
public:
    using qtz::Array<Point2>::setAt;
    bool setAt(std::uint32_t index, std::int32_t x, std::int32_t y) { return setAt(index, Point2{x, y}); }
};

namespace rm {
class Face;
}

// The faces the latest face building made, kept for Undo; each entry holds one reference.
using CQTZPTRARRAY = qtz::Array<std::shared_ptr<rm::Face>>;
