#include "platform/xfile/TextLexer.h"

#include "platform/xfile/TextCase.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xfile {

namespace {

bool IsIdentifierStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool IsIdentifierChar(unsigned char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsNameChar(unsigned char c)
{
    if (c <= ' ')
        return false;
    switch (c) {
    case '{': case '}': case ';': case ',': case '<': case '>': case '"': case '[': case ']':
        return false;
    default:
        return true;
    }
}

// Rough decimal exponent of a number's text: positive for large numbers, negative for small ones.
long DecimalMagnitude(const char* p, const char* end)
{
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    long integerDigits = 0;
    long leadingZeros = 0;
    bool seenNonZero = false;
    while (p < end && *p >= '0' && *p <= '9') {
        if (*p != '0' || seenNonZero) {
            seenNonZero = true;
            ++integerDigits;
        }
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9') {
            if (!seenNonZero) {
                if (*p == '0')
                    ++leadingZeros;
                else
                    seenNonZero = true;
            }
            ++p;
        }
    }
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        while (p < end && *p >= '0' && *p <= '9') {
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative)
            exponent = -exponent;
    }
    return (integerDigits > 0 ? integerDigits : -leadingZeros) + exponent;
}

// The quick path for numbers: a decimal number of at most 19 significant digits and a small
// exponent, the way exporters write them, is converted exactly as from_chars (and strtod) would:
// the digits as an integer of 53 bits at most and a power of ten up to 10^22 are both exact
// doubles, so one multiplication or division rounds once, correctly. Anything else (more digits,
// large exponents, "1.#INF", hexadecimal, ...) is left to from_chars.
struct DecimalParts {
    uint64_t digits = 0;  // significant digits as an integer
    int exponent = 0;     // the value is digits * 10^exponent
    bool negative = false;
};

// The number written by eight digits, given as the bytes minus '0' in text order (the first
// digit in the lowest byte), combined two, four, then eight at a time.
inline uint32_t EightDigits(uint64_t v)
{
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) + (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
    return static_cast<uint32_t>(v);
}

// Appends the decimal digits at q to value (which wraps when they are many: callers count them)
// and returns how many there were. Eight at a time where eight bytes are left, without a branch
// per digit.
inline size_t TakeDigits(const char*& q, const char* end, uint64_t& value)
{
    size_t total = 0;
    if constexpr (std::endian::native == std::endian::little) {
        static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        while (end - q >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, q, 8);
            // Each byte minus '0': a digit leaves 0 to 9, anything else a high nibble or a low one above 9.
            const uint64_t t = word ^ 0x3030303030303030ull;
            const uint64_t other = (t & 0xF0F0F0F0F0F0F0F0ull) | (((t & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull);
            const int n = other ? std::countr_zero(other) / 8 : 8;
            if (n == 0)
                return total;
            value = value * kPowers[n] + EightDigits(t << (8 * (8 - n)));
            q += n;
            total += static_cast<size_t>(n);
            if (n < 8)
                return total;
        }
    }
    while (q < end && static_cast<unsigned>(*q - '0') <= 9) {
        value = value * 10 + static_cast<unsigned>(*q++ - '0');
        ++total;
    }
    return total;
}

// Reads [-]digits[.digits][(e|E)[+|-]digits] from p, stopping where from_chars would. False (p
// unchanged) when the text is not of the quick kind.
inline bool QuickDecimal(const char*& p, const char* end, DecimalParts& out)
{
    const char* q = p;
    out.negative = q < end && *q == '-';
    if (out.negative)
        ++q;
    uint64_t digits = 0;
    // Leading zeros count too: at most 19 digits fit, and exporters write few.
    size_t count = TakeDigits(q, end, digits);
    size_t fraction = 0;
    if (q < end && *q == '.') {
        ++q;
        fraction = TakeDigits(q, end, digits);
    }
    if (count + fraction == 0 || count + fraction > 19)
        return false;
    int exponent = -static_cast<int>(fraction);
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        const bool negativeExponent = e < end && *e == '-';
        if (e < end && (*e == '-' || *e == '+'))
            ++e;
        if (e < end && static_cast<unsigned>(*e - '0') <= 9) {
            int value = 0;
            while (e < end && static_cast<unsigned>(*e - '0') <= 9) {
                if (value > 10000)
                    return false;
                value = value * 10 + (*e - '0');
                ++e;
            }
            exponent += negativeExponent ? -value : value;
            q = e;
        }
    }
    if (q < end && *q == '#')
        return false;
    out.digits = digits;
    out.exponent = exponent;
    p = q;
    return true;
}

// The correctly rounded double of parts, when the quick rule applies.
inline bool QuickDoubleOf(const DecimalParts& parts, double& out)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (parts.digits > (uint64_t{1} << 53) || parts.exponent < -22 || parts.exponent > 22)
        return parts.digits == 0 ? (out = parts.negative ? -0.0 : 0.0, true) : false;
    double value = static_cast<double>(parts.digits);
    value = parts.exponent < 0 ? value / kPowers[-parts.exponent] : value * kPowers[parts.exponent];
    out = parts.negative ? -value : value;
    return true;
}

// The correctly rounded float of parts. The correctly rounded double d is rounded once more; that
// gives the float nearest the text unless d lies exactly halfway between two floats (the text may
// be just above or below), which is left to from_chars, as are results outside the normal range.
inline bool QuickFloatOf(const DecimalParts& parts, float& out)
{
    double d = 0;
    if (!QuickDoubleOf(parts, d))
        return false;
    const float f = static_cast<float>(d);
    if (parts.digits == 0) {
        out = f;
        return true;
    }
    if (!(std::fabs(d) >= static_cast<double>(std::numeric_limits<float>::min())
            && std::fabs(f) <= std::numeric_limits<float>::max()))
        return false;
    // Halfway: the 29 bits of the double's fraction below a float's 23 are exactly 1000...0.
    if ((std::bit_cast<uint64_t>(d) & ((uint64_t{1} << 29) - 1)) == (uint64_t{1} << 28))
        return false;
    out = f;
    return true;
}

// Plain digits up to 4294967295, not followed by what would make them a real.
inline bool QuickDWord(const char*& p, const char* end, uint32_t& out)
{
    const char* q = p;
    uint64_t value = 0;
    const size_t count = TakeDigits(q, end, value);
    if (count == 0 || count > 10 || value > 0xFFFFFFFFu || (q < end && (*q == '.' || *q == 'e' || *q == 'E')))
        return false;
    out = static_cast<uint32_t>(value);
    p = q;
    return true;
}

// The value runs below take values a block of 64 bytes at a time: one pass over the block marks
// its separators, digits, points and minus signs as bits, and every value between separators is
// then read from those bits and the bytes, without a byte-by-byte walk whose every step waits
// for the one before. A value of any other form (a comment, an exponent, "1.#INF", more digits,
// a value that runs past the block) is left to the careful way, one value at a time. The quick
// way reads a window of bytes ahead without checking each against the end, so it runs only while
// the window lies in the buffer: the last values of a buffer go the careful way.
constexpr size_t kBlock = 64;
constexpr size_t kQuickWindow = kBlock + 16;
// Values (or index lists) taken between two looks at whether bytes can be given back (see
// TextLexer::SetRelease).
constexpr size_t kReleaseChunk = size_t{1} << 16;

struct BlockMasks {
    uint64_t separators = 0; // blanks, "," and ";"
    uint64_t digits = 0;
    uint64_t points = 0;
    uint64_t minus = 0;
};

// The masks of the 64 bytes at p (bit k for byte k); points and minus signs only when asked.
template <bool kReals>
inline BlockMasks MasksAt(const char* p)
{
    BlockMasks m;
#if defined(__SSE2__)
    for (unsigned k = 0; k < kBlock; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        __m128i s = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        s = _mm_or_si128(s, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
        s = _mm_or_si128(s, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
        const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i d = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
        m.separators |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(s))} << k;
        m.digits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(d))} << k;
        if constexpr (kReals) {
            m.points |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))))} << k;
            m.minus |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))))} << k;
        }
    }
#else
    for (unsigned k = 0; k < kBlock; ++k) {
        const char c = p[k];
        const uint64_t bit = uint64_t{1} << k;
        if (c == ' ' || c == '\n' || c == ',' || c == ';' || c == '\r' || c == '\t')
            m.separators |= bit;
        if (static_cast<unsigned>(c - '0') <= 9)
            m.digits |= bit;
        if (kReals && c == '.')
            m.points |= bit;
        if (kReals && c == '-')
            m.minus |= bit;
    }
#endif
    return m;
}

// The value of the n digits (0 to 8) at p; the 8 bytes at p must be readable.
inline uint32_t DigitsAt(const char* p, unsigned n)
{
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return n == 0 ? 0 : EightDigits((word ^ 0x3030303030303030ull) << (8 * (8 - n)));
}

// The value in bytes first to last of the block at p, when it is a FLOAT of the plain kind
// "[-]digits[.digits]" with at most 8 digits on either side of the point and 15 in all. The
// digits make an exact double, and the quotient by an exact power of ten, correctly rounded, has
// as its float the float nearest the text unless it lies halfway between two floats (then false,
// for the careful way).
inline bool BlockFloat(const char* p, unsigned first, unsigned last, const BlockMasks& m, uint32_t& out)
{
    static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    static constexpr double kRealPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static constexpr double kInversePowers[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
    const uint64_t bytes = (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << first);
    const uint64_t sign = m.minus & (uint64_t{1} << first);
    const uint64_t point = m.points & bytes;
    if ((bytes & ~(m.digits | point | sign)) != 0 || (point & (point - 1)) != 0)
        return false;
    const unsigned start = first + (sign ? 1 : 0);
    const unsigned at = point ? static_cast<unsigned>(std::countr_zero(point)) : last + 1;
    const unsigned whole = at - start;
    const unsigned fraction = point ? last - at : 0;
    // Up to 15 digits in all: below 2^53, an exact double.
    if (whole > 8 || fraction > 8 || whole + fraction - 1 >= 15)
        return false;
    const int64_t digits = int64_t{DigitsAt(p + start, whole)} * kPowers[fraction] + DigitsAt(p + at + 1, fraction);
    // Multiplying by the nearest double of 10^-fraction is quicker than dividing and lands within
    // two units of the last place of the exact quotient (one rounding each for the factor and the
    // product), so its float is the float nearest the text unless a point halfway between two
    // floats lies that close (four units, to spare): then the division decides, and an exact
    // halfway point is left to the careful way.
    double d = static_cast<double>(digits) * kInversePowers[fraction];
    if (((std::bit_cast<uint64_t>(d) + 4 - (uint64_t{1} << 28)) & ((uint64_t{1} << 29) - 1)) <= 8) {
        d = static_cast<double>(digits) / kRealPowers[fraction];
        if ((std::bit_cast<uint64_t>(d) & ((uint64_t{1} << 29) - 1)) == (uint64_t{1} << 28))
            return false;
    }
    const float f = static_cast<float>(d);
    out = std::bit_cast<uint32_t>(sign ? -f : f);
    return true;
}

// The value in bytes first to last of the block at p, when it is a DWORD of at most 8 digits.
inline bool BlockDWord(const char* p, unsigned first, unsigned last, const BlockMasks& m, uint32_t& out)
{
    const uint64_t bytes = (~uint64_t{0} >> (63 - last)) & (~uint64_t{0} << first);
    if ((bytes & ~m.digits) != 0 || last - first >= 8)
        return false;
    out = DigitsAt(p + first, last - first + 1);
    return true;
}

// Calls visit(block, first, last, masks) for each value from p on, bytes first to last of the
// block at block, in order, while the window lies before limit and until visit returns false
// (then true). Otherwise p is left at the first value it did not visit, or past the blanks at
// the end.
template <bool kReals, class Visit>
inline bool VisitBlocks(const char*& p, const char* limit, Visit visit)
{
    while (p < limit) {
        const BlockMasks m = MasksAt<kReals>(p);
        const uint64_t values = ~m.separators;
        // Where values begin (the byte before the block counts as a separator: blocks start at a
        // value or a separator) and where they end with a separator after them in the block.
        uint64_t starts = values & ~(values << 1);
        uint64_t ends = values & ~(values >> 1) & ~(uint64_t{1} << 63);
        const char* next = p + kBlock;
        while (starts != 0) {
            const unsigned first = static_cast<unsigned>(std::countr_zero(starts));
            if (ends == 0) {
                // The value runs on past the block: the next block starts with it, unless it
                // fills this one.
                next = p + first;
                break;
            }
            if (!visit(p, first, static_cast<unsigned>(std::countr_zero(ends)), m))
                return true;
            starts &= starts - 1;
            ends &= ends - 1;
        }
        if (next == p)
            return false;
        p = next;
    }
    return false;
}

// Takes up to n values from p while the window lies before limit, and returns how many it took;
// p is left after the last value taken, or at the first value it cannot take.
template <bool kReals, class Take>
inline size_t TakeBlocks(const char*& p, const char* limit, uint32_t* out, size_t n, Take take)
{
    size_t i = 0;
    const char* stop = p;
    if (n > 0 && VisitBlocks<kReals>(p, limit, [&](const char* block, unsigned first, unsigned last, const BlockMasks& m) {
            if (!take(block, first, last, m, out[i])) {
                stop = block + first;
                return false;
            }
            stop = block + last + 1;
            return ++i < n;
        }))
        p = stop;
    return i;
}

} // namespace

bool TextLexer::IsIdentifier(std::string_view text)
{
    if (text.empty() || !IsIdentifierStart(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return IsIdentifierChar(static_cast<unsigned char>(c)); });
}

bool TextLexer::IsName(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

TextLexer::TextLexer(std::string_view text, size_t start)
    : begin_(text.data()), pos_(text.data() + (start < text.size() ? start : text.size())),
      end_(text.data() + text.size()), fileEnd_(end_), released_(begin_), releasedLineStart_(begin_)
{
}

void TextLexer::SetSource(const char* loaded, size_t ahead, std::function<const char*(const char* want)> load)
{
    // Room for a value run's quick steps beyond any token.
    ahead_ = std::max<size_t>(ahead, 4 * kQuickWindow);
    load_ = std::move(load);
    end_ = std::clamp(loaded, pos_, fileEnd_);
    more_ = end_ < fileEnd_ && load_;
}

void TextLexer::CutAtEnd()
{
    if (!more_)
        return;
    cut_ = true;
    fileEnd_ = end_;
    more_ = false;
}

void TextLexer::Load(bool atToken)
{
    if (atToken && pos_ >= end_) {
        // The token before ran on to the end of what was loaded: it is longer than a token may be.
        CutAtEnd();
        return;
    }
    const size_t want = std::min(2 * ahead_, static_cast<size_t>(fileEnd_ - pos_));
    const char* const loaded = load_(pos_ + want);
    // A source that comes up short ends the text there.
    end_ = std::clamp(loaded, end_, fileEnd_);
    if (end_ < pos_ + want)
        fileEnd_ = end_;
    more_ = end_ < fileEnd_;
}

void TextLexer::ReleaseBehind()
{
    // Given back in steps, a way behind: the value runs, which call this, look at nothing behind the
    // reading position, and tokens are read whole before a run begins. In a buffer loaded as the
    // lexer goes, a quarter megabyte (at most the read-ahead) and so in steps of half a megabyte:
    // the chunk passed is given back before the one the read-ahead asks for is loaded, and two
    // chunks of the file's take it all.
    const size_t margin = ahead_ > 0 ? std::min(ahead_, size_t{256} << 10) : size_t{1} << 20;
    const size_t step = 2 * margin;
    if (!release_ || static_cast<size_t>(pos_ - released_) < step + margin)
        return;
    const char* const to = pos_ - margin;
    const char* p = released_;
    size_t lines = 0;
#if defined(__SSE2__)
    // Counted in 16 byte lanes (each comparison adds 1 where it finds one), summed before a lane
    // can overflow.
    while (to - p >= 16) {
        __m128i counts = _mm_setzero_si128();
        for (int k = 0; k < 255 && to - p >= 16; ++k, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        lines += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; p < to; ++p)
        lines += *p == '\n' ? 1 : 0;
    if (lines > 0) {
        releasedLines_ += lines;
        const char* lineStart = to;
        while (lineStart[-1] != '\n')
            --lineStart;
        releasedLineStart_ = lineStart;
    }
    released_ = to;
    release_(to);
}

void TextLexer::SkipComment()
{
    for (;;) {
        const void* newline = std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_));
        if (newline) {
            pos_ = static_cast<const char*>(newline) + 1;
            return;
        }
        pos_ = end_;
        if (!more_)
            return;
        Load(false);
    }
}

bool TextLexer::AtIdentifierStart() const
{
    return pos_ < end_ && IsIdentifierStart(static_cast<unsigned char>(*pos_));
}

bool TextLexer::AtNumberStart() const
{
    if (pos_ >= end_)
        return false;
    const char c = *pos_;
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

bool TextLexer::ReadIdentifier(std::string_view& out)
{
    if (!AtIdentifierStart())
        return false;
    const char* start = pos_++;
    while (pos_ < end_ && IsIdentifierChar(static_cast<unsigned char>(*pos_)))
        ++pos_;
    out = std::string_view(start, static_cast<size_t>(pos_ - start));
    return true;
}

bool TextLexer::ReadName(std::string_view& out)
{
    const char* start = pos_;
    while (pos_ < end_ && IsNameChar(static_cast<unsigned char>(*pos_)))
        ++pos_;
    out = std::string_view(start, static_cast<size_t>(pos_ - start));
    return !out.empty();
}

bool TextLexer::ReadGuid(Guid& out)
{
    const char* start = pos_;
    if (!Consume('<'))
        return false;
    while (pos_ < end_ && (*pos_ == ' ' || *pos_ == '\t'))
        ++pos_;
    const char* digits = pos_;
    while (pos_ < end_ && (std::isxdigit(static_cast<unsigned char>(*pos_)) || *pos_ == '-'))
        ++pos_;
    const std::string_view text(digits, static_cast<size_t>(pos_ - digits));
    while (pos_ < end_ && (*pos_ == ' ' || *pos_ == '\t'))
        ++pos_;
    const auto guid = Guid::Parse(text);
    if (!guid || !Consume('>')) {
        pos_ = start;
        return false;
    }
    out = *guid;
    return true;
}

bool TextLexer::ReadInteger(int64_t& out)
{
    uint32_t word = 0;
    if (QuickDWord(pos_, end_, word)) {
        out = word;
        return true;
    }
    const char* start = pos_;
    const char* p = pos_;
    if (p < end_ && *p == '+')
        ++p;
    const auto result = std::from_chars(p, end_, out);
    if (result.ec == std::errc() && (result.ptr >= end_ || (*result.ptr != '.' && *result.ptr != 'e' && *result.ptr != 'E'))) {
        pos_ = result.ptr;
        return true;
    }
    // Some exporters write whole numbers as reals.
    double real = 0;
    if (!ReadReal(real, false))
        return false;
    if (!(real >= -9.2e18 && real <= 9.2e18) || real != std::floor(real)) {
        pos_ = start;
        return false;
    }
    out = static_cast<int64_t>(real);
    return true;
}

bool TextLexer::ReadSpecialReal(double& out)
{
    // Microsoft run-time libraries print NaN and infinity as "1.#QNAN0", "-1.#IND00", "1.#INF00".
    static constexpr std::string_view kForms[] = {"#QNAN", "#SNAN", "#IND", "#INF"};
    const std::string_view rest(pos_, static_cast<size_t>(end_ - pos_));
    for (std::string_view form : kForms) {
        if (rest.substr(0, form.size()) == form) {
            pos_ += form.size();
            while (pos_ < end_ && *pos_ >= '0' && *pos_ <= '9')
                ++pos_;
            const bool negative = out < 0;
            out = form == "#INF" ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
            if (negative)
                out = -out;
            return true;
        }
    }
    return false;
}

bool TextLexer::ReadReal(double& out, bool single)
{
    const char* p = pos_;
    if (p < end_ && *p == '+')
        ++p;
    DecimalParts parts;
    const char* quick = p;
    if (QuickDecimal(quick, end_, parts)) {
        float f = 0;
        if (single ? QuickFloatOf(parts, f) : QuickDoubleOf(parts, out)) {
            if (single)
                out = f;
            pos_ = quick;
            return true;
        }
    }
    std::from_chars_result result{};
    if (single) {
        float value = 0;
        result = std::from_chars(p, end_, value);
        out = value;
    } else {
        result = std::from_chars(p, end_, out);
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the type's range, as strtod would answer: infinity when too large, zero when too small.
        const bool negative = *p == '-';
        const double magnitude = DecimalMagnitude(p, result.ptr) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        out = negative ? -magnitude : magnitude;
    } else if (result.ec != std::errc()) {
        return false;
    }
    pos_ = result.ptr;
    if (pos_ < end_ && *pos_ == '#')
        ReadSpecialReal(out);
    return true;
}

const char* TextLexer::QuickLimit() const
{
    return static_cast<size_t>(end_ - begin_) > kQuickWindow ? end_ - kQuickWindow : begin_;
}

// A run of values: whole blocks taken the quick way, a chunk at a time (the bytes behind given
// back, those ahead loaded); a value the blocks cannot take (after a comment, near the end of the
// loaded bytes, of another form) goes to `one`, which reads it at pos_ or says it cannot.
template <bool kReals, class Block, class One>
size_t TextLexer::ReadRun(uint32_t* out, size_t n, Block block, One one)
{
    size_t i = 0;
    while (i < n) {
        ReleaseBehind();
        LoadAhead();
        const char* p = pos_;
        const size_t chunk = std::min(n - i, kReleaseChunk);
        const size_t taken = TakeBlocks<kReals>(p, QuickLimit(), out + i, chunk, block);
        pos_ = p;
        i += taken;
        if (taken == chunk)
            continue;
        SkipSpaceAndSeparators();
        if (!one(out[i]))
            return i;
        ++i;
    }
    // Also after the run, so that the read-ahead of the tokens after it finds the chunk passed.
    ReleaseBehind();
    return n;
}

size_t TextLexer::ReadFloatRun(uint32_t* out, size_t n)
{
    return ReadRun<true>(out, n, [](auto&&... a) { return BlockFloat(a...); }, [this](uint32_t& value) {
        const char* p = pos_;
        DecimalParts parts;
        float f = 0;
        if (!QuickDecimal(p, end_, parts) || !QuickFloatOf(parts, f))
            return false;
        value = std::bit_cast<uint32_t>(f);
        pos_ = p;
        return true;
    });
}

size_t TextLexer::ReadDWordRun(uint32_t* out, size_t n)
{
    return ReadRun<false>(out, n, [](auto&&... a) { return BlockDWord(a...); },
                          [this](uint32_t& value) { return QuickDWord(pos_, end_, value); });
}

size_t TextLexer::ReadIndexLists(uint32_t* out, size_t room, size_t lists, uint32_t base, uint32_t* firsts, size_t& used)
{
    size_t done = 0;
    size_t kept = 0;   // values of the whole lists
    size_t at = 0;     // values written, the current list's included
    uint32_t left = 0; // indices of the current list still to come
    bool inList = false;
    bool stopped = false;
    while (!stopped && done < lists) {
        ReleaseBehind();
        LoadAhead();
        const char* const limit = QuickLimit();
        const size_t chunkEnd = done + std::min(lists - done, kReleaseChunk);
        const char* p = pos_;
        const char* resume = p; // after the last whole list
        const bool visited = VisitBlocks<false>(p, limit, [&](const char* block, unsigned first, unsigned last, const BlockMasks& m) {
            uint32_t value = 0;
            if (!BlockDWord(block, first, last, m, value))
                return false;
            if (!inList) {
                // The count and its indices must fit in the room.
                if (value >= room - at)
                    return false;
                firsts[done] = base + static_cast<uint32_t>(at);
                left = value;
                inList = true;
            } else {
                --left;
            }
            out[at++] = value;
            if (left == 0) {
                inList = false;
                kept = at;
                resume = block + last + 1;
                return ++done < chunkEnd;
            }
            return true;
        });
        // At the end of the bytes loaded so far the lists go on after more are loaded.
        stopped = visited ? done < chunkEnd : !(more_ && p >= limit && static_cast<size_t>(end_ - resume) < ahead_);
        // A list begun but not finished is read again (the careful way, when the lists stop).
        pos_ = resume;
        at = kept;
        inList = false;
    }
    ReleaseBehind();
    used = kept;
    return done;
}

bool TextLexer::ReadNumber(int64_t& integer, double& real, bool& isReal)
{
    const char* p = pos_;
    if (p < end_ && (*p == '+' || *p == '-'))
        ++p;
    while (p < end_ && *p >= '0' && *p <= '9')
        ++p;
    isReal = p < end_ && (*p == '.' || *p == 'e' || *p == 'E' || *p == '#');
    if (!isReal) {
        const char* start = pos_ < end_ && *pos_ == '+' ? pos_ + 1 : pos_;
        const auto result = std::from_chars(start, end_, integer);
        if (result.ec == std::errc()) {
            pos_ = result.ptr;
            return true;
        }
        isReal = true; // too large for an integer: keep it as a real
    }
    return ReadReal(real, false);
}

bool TextLexer::ReadPlainString(std::string_view& out)
{
    if (pos_ >= end_ || *pos_ != '"')
        return false;
    const char* start = pos_ + 1;
    for (const char* p = start; p < end_; ++p) {
        if (*p == '\\')
            return false;
        if (*p == '"') {
            out = std::string_view(start, static_cast<size_t>(p - start));
            pos_ = p + 1;
            return true;
        }
    }
    CutAtEnd();
    return false;
}

bool TextLexer::ReadString(std::string& out)
{
    if (pos_ >= end_ || *pos_ != '"')
        return false;
    const char* p = pos_ + 1;
    while (p < end_) {
        const char c = *p;
        if (c == '"') {
            pos_ = p + 1;
            return true;
        }
        if (c == '\\' && p + 1 < end_ && (p[1] == '\\' || p[1] == '"')) {
            out.push_back(p[1]);
            p += 2;
            continue;
        }
        out.push_back(c);
        ++p;
    }
    CutAtEnd();
    return false;
}

namespace {

char PunctChar(Punct p)
{
    static constexpr char kChars[] = {'{', '}', '[', ']', ',', ';', '.'};
    return kChars[static_cast<size_t>(p)];
}

} // namespace

bool TextLexer::AtPunct(Punct p)
{
    SkipSpace();
    return Peek() == PunctChar(p);
}

bool TextLexer::TakePunct(Punct p)
{
    SkipSpace();
    return Consume(PunctChar(p));
}

bool TextLexer::TakeKeyword(std::string_view keyword)
{
    SkipSpace();
    const char* start = pos_;
    std::string_view word;
    if (ReadIdentifier(word) && EqualsNoCase(word, keyword))
        return true;
    pos_ = start;
    return false;
}

bool TextLexer::TakeIdentifier(std::string_view& out)
{
    SkipSpace();
    return ReadIdentifier(out);
}

bool TextLexer::TakeName(std::string_view& out)
{
    SkipSpace();
    return ReadName(out);
}

bool TextLexer::AtGuid()
{
    SkipSpace();
    return Peek() == '<';
}

bool TextLexer::TakeMemberType(TemplateMember& member)
{
    std::string_view word;
    if (!TakeIdentifier(word))
        return false;
    SetMemberType(member, word);
    return true;
}

bool TextLexer::TakeCount(uint32_t& out)
{
    SkipSpace();
    int64_t value = 0;
    if (!ReadInteger(value) || value < 0 || value > 0xFFFFFFFFll)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool TextLexer::AtValue()
{
    SkipSpace();
    return Peek() == '"' || AtNumberStart();
}

bool TextLexer::ReadAnyValue(uint8_t& kind, int64_t& integer, double& real, std::string& text)
{
    if (Peek() == '"') {
        kind = 2;
        return ReadString(text);
    }
    bool isReal = false;
    if (!ReadNumber(integer, real, isReal))
        return false;
    kind = isReal ? 1 : 0;
    return true;
}

std::string TextLexer::DescribeNext() const
{
    return AtEnd() ? std::string("the end of the file") : "\"" + std::string(1, *pos_) + "\"";
}

std::string TextLexer::Where(size_t offset) const
{
    const char* target = begin_ + std::min(offset, static_cast<size_t>(end_ - begin_));
    if (target < released_)
        return "byte " + std::to_string(offset + 1);
    size_t line = 1 + releasedLines_;
    const char* lineStart = releasedLineStart_;
    for (const char* p = released_; p < target; ++p) {
        if (*p == '\n') {
            ++line;
            lineStart = p + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(target - lineStart + 1);
}

} // namespace xfile
