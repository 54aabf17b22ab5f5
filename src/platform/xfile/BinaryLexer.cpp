/*
 * Reads little-endian binary data from a byte buffer held as a string_view: 16-bit tokens, DWORDs,
 * counted name records, GUIDs, strings, and lists of integers or floats whose width is floatBits_.
 * The buffer may arrive bit by bit. SetSource installs a loader that Load calls to extend loaded_,
 * and ReleaseBehind passes bytes already read to release_. OpenList reads a list header into list_
 * and listLeft_. The value readers then consume that open list across calls and open the next when
 * it runs out. Strings are read only while no list is open. Most reads that fail put pos_ back
 * where they started.
 */
#include "platform/xfile/BinaryLexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace xfile {

namespace {

// memcpy lets values sit at any alignment. On a big-endian host the bytes are reversed, so the
// bytes 01 00 read as 1 on either kind of host.
template <class T>
T LoadLittleEndian(const char* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
        std::reverse(bytes.begin(), bytes.end());
        value = std::bit_cast<T>(bytes);
    }
    return value;
}

} // namespace

// A start past the end is clamped to the end. loaded_ starts at the full size, so without
// SetSource the whole buffer counts as loaded.
BinaryLexer::BinaryLexer(std::string_view data, size_t start, int floatBits)
    : data_(data), loaded_(data.size()), pos_(start < data.size() ? start : data.size()), floatBits_(floatBits)
{
}

void BinaryLexer::SetSource(const char* loaded, size_t ahead, std::function<const char*(const char* want)> load)
{
    // The loaded pointer is clamped to lie between the current position and the end. With 100
    // bytes, pos_ at 10 and a pointer at 5, loaded_ becomes 10. The loader is kept only while part
    // of the buffer is still unloaded.
    loaded_ = static_cast<size_t>(std::clamp(loaded, data_.data() + pos_, data_.data() + data_.size()) - data_.data());
    ahead_ = ahead;
    load_ = loaded_ < data_.size() ? std::move(load) : nullptr;
}

bool BinaryLexer::Load(size_t n) const
{
    if (!load_ || n > data_.size() - pos_)
        return false;
    // Asks for at least n bytes and up to ahead_ bytes, never past the end. With pos_ 100, n 4,
    // ahead_ 1000 and size 600, want = 100 + max(4, min(1000, 500)) = 600.
    const size_t want = pos_ + std::max(n, std::min(ahead_, data_.size() - pos_));
    const char* const end = load_(data_.data() + want);
    // loaded_ never shrinks and never passes the end, whatever pointer the loader returns.
    loaded_ = std::clamp(static_cast<size_t>(std::max(end, data_.data()) - data_.data()), loaded_, data_.size());
    if (loaded_ < want)
        data_ = data_.substr(0, loaded_); // came up short: the buffer ends there
    if (loaded_ == data_.size())
        load_ = nullptr;
    // True only when n bytes now lie loaded from pos_.
    return n <= loaded_ - pos_;
}

void BinaryLexer::ReleaseBehind()
{
    // Given back in steps, a way behind the values being read (nothing behind them is looked at
    // again: names and the like are done with before a run of values begins). In a buffer loaded as
    // the lexer goes, a quarter megabyte behind in steps of half a megabyte, so that the chunk
    // passed is given back before the read-ahead asks for the next; else in large steps.
    const size_t margin = load_ ? size_t{256} << 10 : size_t{1} << 20;
    const size_t step = load_ ? 2 * margin : size_t{8} << 20;
    // With a loader the margin is 256K and the step 512K. With released_ at 0 and pos_ at 768K,
    // released_ becomes 512K, and the next release comes at pos_ 1280K.
    if (release_ && pos_ - released_ >= step + margin) {
        released_ = pos_ - margin;
        release_(data_.data() + released_);
    }
}

bool BinaryLexer::PeekToken(uint16_t& token) const
{
    if (!Have(2))
        return false;
    token = LoadLittleEndian<uint16_t>(data_.data() + pos_);
    return true;
}

bool BinaryLexer::ReadToken(uint16_t& token)
{
    if (!PeekToken(token))
        return false;
    pos_ += 2;
    return true;
}

bool BinaryLexer::ReadDWord(uint32_t& out)
{
    if (!Have(4))
        return false;
    out = LoadLittleEndian<uint32_t>(data_.data() + pos_);
    pos_ += 4;
    return true;
}

bool BinaryLexer::ReadNameRecord(std::string_view& out)
{
    const size_t start = pos_;
    uint32_t count = 0;
    // On any failure pos_ goes back to before the count. The result is a view into the lexer's
    // buffer, not a copy.
    if (!ReadDWord(count) || count > Remaining() || !Have(count)) {
        pos_ = start;
        return false;
    }
    out = data_.substr(pos_, count);
    pos_ += count;
    return true;
}

bool BinaryLexer::ReadGuidRecord(Guid& out)
{
    if (!Have(16))
        return false;
    const char* p = data_.data() + pos_;
    out.data1 = LoadLittleEndian<uint32_t>(p);
    out.data2 = LoadLittleEndian<uint16_t>(p + 4);
    out.data3 = LoadLittleEndian<uint16_t>(p + 6);
    // data4 is copied as raw bytes with no byte swap, unlike the three fields before it.
    std::memcpy(out.data4.data(), p + 8, 8);
    pos_ += 16;
    return true;
}

namespace {

std::optional<ValueType> TypeFromToken(uint16_t token)
{
    switch (token) {
    case kTokenWord: return ValueType::Word;
    case kTokenDWord: return ValueType::DWord;
    case kTokenFloat: return ValueType::Float;
    case kTokenDouble: return ValueType::Double;
    case kTokenChar: return ValueType::Char;
    case kTokenUChar: return ValueType::UChar;
    case kTokenSWord: return ValueType::SWord;
    case kTokenSDWord: return ValueType::SDWord;
    case kTokenLpstr:
    case kTokenUnicode:
    case kTokenCString: return ValueType::String;
    default: return std::nullopt;
    }
}

} // namespace

bool BinaryLexer::TakeMemberType(TemplateMember& member)
{
    uint16_t token = 0;
    if (!PeekToken(token))
        return false;
    // A built-in type token is consumed. Any other token is tried as an identifier naming a struct
    // type, and when that fails member is left unchanged.
    if (const auto type = TypeFromToken(token)) {
        pos_ += 2;
        member.type = *type;
        return true;
    }
    std::string_view name;
    if (!TakeIdentifier(name))
        return false;
    member.type = ValueType::Struct;
    member.typeName = std::string(name);
    return true;
}

std::string BinaryLexer::DescribeNext() const
{
    uint16_t token = 0;
    if (PeekToken(token))
        return "token " + std::to_string(token);
    // Tells the end of the data apart from a lone byte too short to hold a token.
    return AtEnd() ? "the end of the file" : "truncated token";
}

void BinaryLexer::SkipSeparatorTokens()
{
    uint16_t token = 0;
    while (PeekToken(token) && (token == kTokenSemicolon || token == kTokenComma))
        pos_ += 2;
}

void BinaryLexer::SkipSeparatorsOutsideList()
{
    // Inside an open list the bytes are values, so a value that happens to equal a separator token
    // must not be skipped.
    if (listLeft_ == 0)
        SkipSeparatorTokens();
}

bool BinaryLexer::AtValue() const
{
    uint16_t token = 0;
    // While a list is open there is always a value next, whatever its bytes look like.
    return listLeft_ > 0
        || (PeekToken(token)
            && (token == kTokenIntegerList || token == kTokenFloatList || token == kTokenInteger || token == kTokenString));
}

bool BinaryLexer::OpenList()
{
    SkipSeparatorTokens();
    const size_t start = pos_;
    uint16_t token = 0;
    if (!ReadToken(token))
        return false;
    // Only the token is consumed; the four value bytes stay for TakeListValue.
    if (token == kTokenInteger) {
        // A single integer: a list of one.
        list_ = ListKind::Integers;
        listLeft_ = 1;
        if (!Have(4)) {
            pos_ = start;
            return false;
        }
        return true;
    }
    uint32_t count = 0;
    if ((token != kTokenIntegerList && token != kTokenFloatList) || !ReadDWord(count)) {
        pos_ = start;
        return false;
    }
    // A float takes floatBits_ / 8 bytes, so 64 bits gives 8.
    const size_t itemSize = token == kTokenIntegerList ? 4 : static_cast<size_t>(floatBits_ / 8);
    // Dividing Remaining() rather than multiplying the count keeps a huge count from overflowing.
    // With 100 remaining and 8-byte items, a count of 12 passes and 13 fails.
    if (count > Remaining() / itemSize) {
        pos_ = start;
        return false;
    }
    list_ = token == kTokenIntegerList ? ListKind::Integers : ListKind::Floats;
    listLeft_ = count;
    return true;
}

size_t BinaryLexer::ReadRun(ListKind kind, uint32_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // Also within a long list, whose bytes pass through the reading window.
        ReleaseBehind();
        if (listLeft_ == 0 && !OpenList())
            break;
        // Stops at a list of another kind, or at 64-bit floats, and leaves that list open for the
        // other readers. 32-bit floats are copied as raw words.
        if (list_ != kind || (kind == ListKind::Floats && floatBits_ != 32))
            break;
        // OpenList checked that the list's values lie within the buffer; as many as are there.
        if (!Have(4))
            break;
        // The take is bounded by what the list still holds, the room left in out, and the whole
        // values loaded. With 10 left, room for 6 and 20 bytes loaded, 5 values are taken.
        const size_t take = std::min<size_t>({listLeft_, n - done, (loaded_ - pos_) / 4});
        const char* p = data_.data() + pos_;
        if constexpr (std::endian::native == std::endian::little) {
            if (take <= 8) {
                // A face's few indices: a call to memcpy would cost more than the copy.
                for (size_t i = 0; i < take; ++i)
                    std::memcpy(out + done + i, p + 4 * i, 4);
            } else {
                std::memcpy(out + done, p, take * 4);
            }
        } else {
            for (size_t i = 0; i < take; ++i)
                out[done + i] = LoadLittleEndian<uint32_t>(p + 4 * i);
        }
        pos_ += take * 4;
        listLeft_ -= static_cast<uint32_t>(take);
        done += take;
    }
    ReleaseBehind();
    return done;
}

// Each entry is a count n followed by n values. The n + 1 words, count included, go to out, and
// firsts gets the index where each entry begins. For the words 3,a,b,c at an empty out, firsts[0]
// = base and at becomes 4.
size_t BinaryLexer::ReadIndexLists(uint32_t* out, size_t room, size_t lists, uint32_t base, uint32_t* firsts, size_t& used)
{
    size_t done = 0;
    size_t at = 0;
    while (done < lists) {
        ReleaseBehind();
        if (listLeft_ == 0 && !OpenList())
            break;
        if (list_ != ListKind::Integers || !Have(4))
            break;
        const uint32_t n = LoadLittleEndian<uint32_t>(data_.data() + pos_);
        // OpenList checked that the open list lies within the buffer.
        if (n >= room - at || n > listLeft_ - 1 || !Have(4 * (size_t{n} + 1)))
            break;
        firsts[done] = base + static_cast<uint32_t>(at);
        const char* const p = data_.data() + pos_;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out + at, p, 4 * (size_t{n} + 1));
        } else {
            for (size_t i = 0; i <= n; ++i)
                out[at + i] = LoadLittleEndian<uint32_t>(p + 4 * i);
        }
        pos_ += 4 * (size_t{n} + 1);
        listLeft_ -= n + 1;
        at += size_t{n} + 1;
        ++done;
    }
    used = at;
    return done;
}

bool BinaryLexer::TakeListValue(bool& isReal, int64_t& integer, double& real)
{
    // A list with a count of 0 opens with nothing in it, so the next one is opened.
    while (listLeft_ == 0)
        if (!OpenList())
            return false;
    if (!Have(list_ == ListKind::Floats && floatBits_ == 64 ? 8 : 4))
        return false;
    --listLeft_;
    const char* p = data_.data() + pos_;
    if (list_ == ListKind::Integers) {
        isReal = false;
        // Integers are unsigned 32-bit, so the bytes FF FF FF FF read as 4294967295.
        integer = LoadLittleEndian<uint32_t>(p);
        pos_ += 4;
    } else {
        isReal = true;
        if (floatBits_ == 64) {
            real = LoadLittleEndian<double>(p);
            pos_ += 8;
        } else {
            real = LoadLittleEndian<float>(p);
            pos_ += 4;
        }
    }
    return true;
}

bool BinaryLexer::ReadInteger(int64_t& out)
{
    bool isReal = false;
    double real = 0;
    if (!TakeListValue(isReal, out, real))
        return false;
    if (isReal) {
        // A real passes only when it is whole and lies within -2^31 .. 2^32-1: 3.0 gives 3, while
        // 3.5 or NaN gives false. The value is consumed either way.
        if (!(real >= -2147483648.0 && real <= 4294967295.0) || real != std::floor(real))
            return false;
        out = static_cast<int64_t>(real);
    }
    return true;
}

bool BinaryLexer::ReadReal(double& out)
{
    bool isReal = false;
    int64_t integer = 0;
    if (!TakeListValue(isReal, integer, out))
        return false;
    if (!isReal)
        out = static_cast<double>(integer);
    return true;
}

bool BinaryLexer::ReadAnyValue(uint8_t& kind, int64_t& integer, double& real, std::string& text)
{
    SkipSeparatorsOutsideList();
    uint16_t token = 0;
    // Kind 2 is a string, read only outside a list; kind 1 is a real and kind 0 an integer.
    if (listLeft_ == 0 && PeekToken(token) && token == kTokenString) {
        kind = 2;
        return ReadString(text);
    }
    bool isReal = false;
    if (!TakeListValue(isReal, integer, real))
        return false;
    kind = isReal ? 1 : 0;
    return true;
}

bool BinaryLexer::ReadString(std::string& out)
{
    if (listLeft_ > 0)
        return false;
    SkipSeparatorTokens();
    const size_t start = pos_;
    uint16_t token = 0;
    std::string_view text;
    // A failure rewinds to just after the skipped separators, not before them.
    if (!ReadToken(token) || token != kTokenString || !ReadNameRecord(text)) {
        pos_ = start;
        return false;
    }
    out.assign(text);
    // The terminator is a separator token; some writers store it as a DWORD, whose high WORD is 0.
    uint16_t next = 0;
    if (PeekToken(next) && (next == kTokenSemicolon || next == kTokenComma)) {
        pos_ += 2;
        if (PeekToken(next) && next == 0)
            pos_ += 2;
    }
    return true;
}

} // namespace xfile
