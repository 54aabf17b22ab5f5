// The growable arrays of the model: a header (dwEmptyEnd, count) over a std::vector of `count`
// elements. Growing keeps the vector's spare room (appends cost amortised constant time); the
// count is always the vector's size, so there are no slots beyond it. Arrays copy as values (the
// edit history keeps copies of whole stores). Allocation failures show the out-of-memory message
// box and leave the array as it was (allocate leaves it empty); nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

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
            other.m_items.clear();
            m_emptyEnd = std::exchange(other.m_emptyEnd, 0);
        }
        return *this;
    }
    Array(const Array&) = default;
    Array& operator=(const Array&) = default;
    bool operator==(const Array& other) const { return m_items == other.m_items; }

    std::uint32_t count() const { return static_cast<std::uint32_t>(m_items.size()); }
    // Index of the first slot added by the latest growByEmptyEnd (the count before it).
    std::uint32_t dwEmptyEnd() const { return m_emptyEnd; }
    bool empty() const { return m_items.empty(); }

    // Elements 0 to count - 1; indices are the caller's to keep in range.
    T& operator[](std::uint32_t index) { return m_items[index]; }
    const T& operator[](std::uint32_t index) const { return m_items[index]; }
    T* items() { return m_items.empty() ? nullptr : m_items.data(); }
    const T* items() const { return m_items.empty() ? nullptr : m_items.data(); }
    std::span<T> elements() { return {m_items.data(), m_items.size()}; }
    std::span<const T> elements() const { return {m_items.data(), m_items.size()}; }
    // Bytes the elements take (for the edit history's memory bound).
    std::size_t bytes() const { return m_items.capacity() * sizeof(T); }

    // Empty header; init, reset and release differ only in what the old design freed by hand.
    void init() { clear(); }
    void reset() { clear(); }
    void release() { clear(); }

    // n zeroed elements; empty after a failure.
    bool allocate(std::uint32_t n)
    {
        clear();
        if (!Allowed(n, kOutOfMemoryText))
            return false;
        try {
            m_items.assign(n, T{});
        } catch (const std::bad_alloc&) {
            m_items.clear();
            ReportOutOfMemory(kOutOfMemoryText);
            return false;
        }
        return true;
    }

    // Writes only below count - 1: the last slot (a group list's terminator) is never written.
    bool setAt(std::uint32_t index, T value)
    {
        if (m_items.empty() || index >= m_items.size() - 1)
            return false;
        m_items[index] = std::move(value);
        return true;
    }

    // Appends one element.
    bool grow(T value)
    {
        if (!resize(1, kOutOfMemoryText))
            return false;
        m_items.back() = std::move(value);
        return true;
    }

    // Appends n zeroed elements; dwEmptyEnd becomes the old count.
    bool growByEmptyEnd(std::uint32_t n)
    {
        const std::uint32_t old = count();
        if (!resize(n, Texts::growByEmptyEnd))
            return false;
        m_emptyEnd = old;
        return true;
    }

    // Removes one element; the ones after it move down. An index beyond the array does nothing.
    bool removeAt(std::uint32_t index)
    {
        if (index >= m_items.size())
            return false;
        if (!AllocationAllowed()) {
            ReportOutOfMemory(kOutOfMemoryText);
            return false;
        }
        m_items.erase(m_items.begin() + index);
        return true;
    }

    // Puts `value` in at `index` (at most count); the ones from it on move up.
    bool insertAt(std::uint32_t index, T value)
    {
        if (index > m_items.size() || !Allowed(std::uint64_t{count()} + 1, kOutOfMemoryText))
            return false;
        try {
            m_items.insert(m_items.begin() + index, std::move(value));
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory(kOutOfMemoryText);
            return false;
        }
        return true;
    }

    // Lowers count (never raises it); the brush builder hides a group list's reserved slot this way.
    void truncate(std::uint32_t n)
    {
        if (n < m_items.size())
            m_items.resize(n);
    }

private:
    void clear()
    {
        m_items.clear();
        m_items.shrink_to_fit();
        m_emptyEnd = 0;
    }

    // Room for n elements in all: refused above 32-bit counts, the block limit or an injected failure.
    static bool Allowed(std::uint64_t n, const char* failureText)
    {
        if (n > std::numeric_limits<std::uint32_t>::max() || n > kMaxBlockBytes / sizeof(T) || !AllocationAllowed()) {
            ReportOutOfMemory(failureText);
            return false;
        }
        return true;
    }

    bool resize(std::uint32_t added, const char* failureText)
    {
        const std::uint64_t size = std::uint64_t{count()} + added;
        if (!Allowed(size, failureText))
            return false;
        try {
            m_items.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory(failureText);
            return false;
        }
        return true;
    }

    std::vector<T> m_items;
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
