#pragma once

#include "platform/xfile/Guid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xfile {

// Member types of the format. Struct members name another template.
enum class ValueType : uint8_t { Word, DWord, Float, Double, Char, UChar, SWord, SDWord, String, Struct };

bool IsIntegerType(ValueType type);
bool IsRealType(ValueType type);
// Keyword of the text encoding ("DWORD", "FLOAT", "STRING", ...).
std::string_view TypeKeyword(ValueType type);
// Recognises the primitive keywords of the text encoding, any case.
std::optional<ValueType> TypeFromKeyword(std::string_view word);
// Fits an integer read from a file into the range of an integer member type: unsigned types take
// their value modulo 2^bits (so -1 is accepted as all bits set), signed types are sign-extended.
// Values outside both the signed and the unsigned range of the type are refused.
std::optional<int64_t> NormalizeInteger(int64_t value, ValueType type);

struct Template;

// An array dimension: a literal count or the value of an earlier integer member.
struct Dimension {
    uint32_t literal = 0;
    std::string memberName; // names the member that holds the count; empty for a literal
    int memberIndex = -1;   // resolved index of that member

    bool IsLiteral() const { return memberIndex < 0; }
};

struct TemplateMember {
    std::string name;                 // may be empty
    ValueType type = ValueType::DWord;
    std::string typeName;             // the template named by a Struct member
    const Template* structType = nullptr;
    std::vector<Dimension> dims;      // empty for a single value

    bool IsArray() const { return !dims.empty(); }
};

// A child template allowed by a restricted template: by name, optionally by GUID.
struct Restriction {
    std::string name;
    std::optional<Guid> guid;
};

enum class Openness : uint8_t { Closed, Open, Restricted };

struct Template {
    std::string name;
    Guid guid;
    std::vector<TemplateMember> members;
    Openness openness = Openness::Closed;
    std::vector<Restriction> restrictions;

    // Derived when the template is registered.
    bool fixed = true;                     // no member size depends on data
    uint32_t fixedSize = 0;                // primitive values in one instance, when fixed
    std::vector<uint32_t> fixedOffsets;    // per member, when fixed
    std::optional<ValueType> uniformType;  // all primitives of one instance share this type

    // Where a document finds the members of an instance of variable size: layoutStride entries of
    // its layout per instance. A member starts at the value layout[slot] + offset: members that
    // follow members of fixed size share the slot of the first of them, so that an element such as
    // a MeshFace needs one entry. A struct member of variable size has its first element's layout
    // in elementsSlot (-1 for other members).
    struct MemberPlace {
        uint32_t slot = 0;
        uint32_t offset = 0;
        int32_t elementsSlot = -1;
    };
    std::vector<MemberPlace> places;       // per member, when not fixed
    uint32_t layoutStride = 0;

    int MemberIndex(std::string_view memberName) const;
    // Whether a child object of the given template may appear in data of this template.
    bool AllowsChild(const Template* child) const;
};

} // namespace xfile
