#pragma once

// Storage behind Document, shared by the readers, the builder and the writer.

#include "platform/xfile/Document.h"
#include "platform/xfile/LargeArrayAllocator.h"

#include <bit>
#include <limits>
#include <string>

namespace xfile {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// A value of eight bytes: DOUBLE members, FLOAT members of a 64-bit document, and the values of
// objects of unknown templates (whose integers may need 64 bits). Left uninitialised when arrays
// grow: the readers write every value they make room for.
struct Scalar {
    Scalar() {}
    union {
        int64_t i;
        double d;
    };
};

struct ChildLink {
    uint32_t object = kNone;        // the child, or the referenced object once resolved
    uint32_t referenceName = kNone; // string index of "{ name }"
    std::optional<Guid> referenceGuid;
    bool isReference = false;
};

struct ObjectRecord {
    uint32_t name = kNone;          // string index, kNone when unnamed
    uint32_t templateName = kNone;  // string index, for objects of an unknown template only
    const Template* tmpl = nullptr;
    std::optional<Guid> guid;
    uint32_t parent = kNone;
    uint32_t dataBase = 0;          // first value (fixed-size template) or layout entry
    uint32_t valueStart = 0;        // the object's own values are [valueStart, valueEnd)
    uint32_t valueEnd = 0;
    uint32_t kindStart = 0;         // kinds of generic values, for objects of an unknown template
    bool referenced = false;        // another object names it by reference ("{ name }")
    bool taken = false;             // its values were taken out of the document (TakeMesh)
    std::vector<ChildLink> children;
};

// A long array of cells [start, end) of a pool (the values, or the layout) whose huge pages can be
// handed over whole (TakeCells): what shares them with it is known. Before it on its first page
// are cells in use; after it on its last page only [end, tail), and the next long array starts on
// a page of its own. Values go on at the next huge page after a long array (tail = end: an object's
// values cannot move, so the next one could not be put on a page of its own); layouts go on where
// it ends, and move to the next huge page when another long array comes.
struct CellRun {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t tail = 0;
};

// Layout of variable-size template instances: Template::layoutStride entries each, which give the
// members' first values and, for struct members of variable size, the layout entry of their first
// element (elements follow one another, layoutStride entries apart; see Template::MemberPlace).
struct DocumentData {
    std::shared_ptr<TemplateRegistry> templates;
    std::vector<const Template*> fileTemplates;
    Encoding encoding = Encoding::Text;
    bool compressed = false;
    int floatBits = 32;

    // Every value in four bytes, in file order: integers as their 32 bits (their member type says
    // whether to sign-extend; integers are kept normalised to it, see NormalizeInteger), FLOAT of a
    // 32-bit document as its bits, strings as an index into strings, and wide values (IsWide) as an
    // index into wide. Four bytes halve the memory a large mesh takes, and its vertex and index
    // arrays are then copied out in one piece.
    std::vector<uint32_t, UnsetArrayAllocator<uint32_t>> values;
    std::vector<Scalar, UnsetArrayAllocator<Scalar>> wide;
    std::vector<uint32_t, UnsetArrayAllocator<uint32_t>> layout;
    std::vector<uint8_t> kinds;
    std::vector<std::string> strings;
    std::vector<ObjectRecord> objects;
    std::vector<uint32_t> topLevel;
    std::vector<CellRun> runs;     // of values, in value order
    std::vector<CellRun> layoutRuns; // of layout entries (a long array's element layouts), in order

    // Whether a member type's values live in wide.
    bool IsWide(ValueType type) const { return type == ValueType::Double || (type == ValueType::Float && floatBits == 64); }

    // Value i of an integer member type, sign-extended for the signed types.
    static int64_t IntegerOf(uint32_t cell, ValueType type)
    {
        if (type == ValueType::Char || type == ValueType::SWord || type == ValueType::SDWord)
            return static_cast<int32_t>(cell);
        return cell;
    }
    int64_t IntegerAt(uint32_t i, ValueType type) const { return IntegerOf(values[i], type); }
    // Value i of a real member type.
    double RealAt(uint32_t i, ValueType type) const
    {
        return IsWide(type) ? wide[values[i]].d : static_cast<double>(std::bit_cast<float>(values[i]));
    }

    uint32_t AddString(std::string_view text)
    {
        strings.emplace_back(text);
        return static_cast<uint32_t>(strings.size() - 1);
    }
    std::string_view StringAt(uint32_t index) const
    {
        return index < strings.size() ? std::string_view(strings[index]) : std::string_view();
    }
};

// Long arrays of a read document (see CellRun): at least this many values (a megabyte, the least a
// block of their own takes, see LargeArrayAllocator).
constexpr size_t kRunCells = size_t{1} << 18;

// Moves the pages under cells [start, start + count) of pool (the values or the layout) out of the
// document into a block of their own and returns where the cells are now: a block for AdoptBlock
// (a LargeArrayAllocator block of count cells). Only a whole run of runs (the pool's) is taken, and
// only once; the cells there then read as zeros. Null (and nothing changed) when they cannot be
// moved: copy them.
using CellPool = std::vector<uint32_t, UnsetArrayAllocator<uint32_t>>;
uint32_t* TakeCells(CellPool& pool, std::vector<CellRun>& runs, uint32_t start, size_t count);

// Points each reference at the object it names: by GUID when it gives one, else by name (the first
// object of that name in file order), and marks the objects named so. Unresolved references stay
// as they are.
void ResolveReferences(DocumentData& data);

} // namespace xfile
