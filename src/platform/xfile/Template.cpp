/*
 * Maps the format's primitive type keywords to ValueType and back, sorts types into integer and
 * real, and fits parsed integers into the range of a member type. It also holds two lookups on a
 * Template: a member found by its exact name, and the rule that decides which child templates a
 * data object may hold. Keywords match in any case, while member names match only exactly.
 */
#include "platform/xfile/Template.h"

#include "platform/xfile/TextCase.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace xfile {

namespace {

struct Keyword {
    std::string_view word;
    ValueType type;
};

// Several spellings share one type, so TypeFromKeyword accepts BYTE, LPSTR, CSTRING and UNICODE,
// while TypeKeyword gives back only UCHAR or STRING for them.
constexpr std::array<Keyword, 13> kKeywords{{
    {"WORD", ValueType::Word},
    {"DWORD", ValueType::DWord},
    {"FLOAT", ValueType::Float},
    {"DOUBLE", ValueType::Double},
    {"CHAR", ValueType::Char},
    {"UCHAR", ValueType::UChar},
    {"BYTE", ValueType::UChar},
    {"SWORD", ValueType::SWord},
    {"SDWORD", ValueType::SDWord},
    {"STRING", ValueType::String},
    {"LPSTR", ValueType::String},
    {"CSTRING", ValueType::String},
    {"UNICODE", ValueType::String},
}};

} // namespace

bool IsIntegerType(ValueType type)
{
    switch (type) {
    case ValueType::Word:
    case ValueType::DWord:
    case ValueType::Char:
    case ValueType::UChar:
    case ValueType::SWord:
    case ValueType::SDWord:
        return true;
    default:
        return false;
    }
}

bool IsRealType(ValueType type)
{
    return type == ValueType::Float || type == ValueType::Double;
}

// Struct has no keyword and yields an empty view.
std::string_view TypeKeyword(ValueType type)
{
    switch (type) {
    case ValueType::Word: return "WORD";
    case ValueType::DWord: return "DWORD";
    case ValueType::Float: return "FLOAT";
    case ValueType::Double: return "DOUBLE";
    case ValueType::Char: return "CHAR";
    case ValueType::UChar: return "UCHAR";
    case ValueType::SWord: return "SWORD";
    case ValueType::SDWord: return "SDWORD";
    case ValueType::String: return "STRING";
    case ValueType::Struct: break;
    }
    return "";
}

std::optional<ValueType> TypeFromKeyword(std::string_view word)
{
    // Linear scan in which the first case-insensitive match wins, so "dword" and "DWord" both give
    // DWord.
    for (const Keyword& k : kKeywords)
        if (EqualsNoCase(k.word, word))
            return k.type;
    return std::nullopt;
}

std::optional<int64_t> NormalizeInteger(int64_t value, ValueType type)
{
    // Each integer type maps to a width and a signedness; Float, Double, String and Struct are
    // refused.
    int bits = 32;
    bool isSigned = false;
    switch (type) {
    case ValueType::Word: bits = 16; break;
    case ValueType::DWord: bits = 32; break;
    case ValueType::Char: bits = 8; isSigned = true; break;
    case ValueType::UChar: bits = 8; break;
    case ValueType::SWord: bits = 16; isSigned = true; break;
    case ValueType::SDWord: bits = 32; isSigned = true; break;
    default: return std::nullopt;
    }
    // The accepted span joins the signed and unsigned ranges: for 8 bits it runs from -128 to 255.
    const int64_t lowest = -(int64_t{1} << (bits - 1));
    const int64_t highest = (int64_t{1} << bits) - 1;
    if (value < lowest || value > highest)
        return std::nullopt;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    // Keeps the low bits, so for UChar -1 becomes 255. For signed types the XOR and subtraction
    // sign-extend: Char 200 gives (200 ^ 128) - 128 = 72 - 128 = -56.
    const uint64_t bitsValue = static_cast<uint64_t>(value) & mask;
    if (!isSigned)
        return static_cast<int64_t>(bitsValue);
    const uint64_t signBit = uint64_t{1} << (bits - 1);
    return static_cast<int64_t>((bitsValue ^ signBit)) - static_cast<int64_t>(signBit);
}

int Template::MemberIndex(std::string_view memberName) const
{
    // Exact, case-sensitive comparison that returns the first of any duplicate names, or -1 when
    // none matches.
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == memberName)
            return static_cast<int>(i);
    return -1;
}

bool Template::AllowsChild(const Template* child) const
{
    // Open allows everything and Closed allows nothing; a restricted template also refuses a null
    // child.
    if (openness == Openness::Open)
        return true;
    if (openness == Openness::Closed || child == nullptr)
        return false;
    return std::any_of(restrictions.begin(), restrictions.end(), [child](const Restriction& r) {
        // A restriction with a non-null GUID matches by GUID alone and ignores the name; otherwise
        // the names are compared without regard to case.
        if (r.guid && !r.guid->IsNull())
            return *r.guid == child->guid;
        return EqualsNoCase(r.name, child->name);
    });
}

} // namespace xfile
