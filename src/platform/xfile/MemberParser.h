#pragma once

// Template-driven reading of an object's member values, shared by the text and binary readers and
// the document builder. A Source supplies primitive values:
//   bool ReadInteger(int64_t&); bool ReadReal(double&, ValueType); bool ReadString(std::string&);
//   size_t Remaining() const;            // input left, in bytes (or values)
//   size_t MinBytesPerValue() const;     // the least input one value takes (with what parts it
//                                        // from the next, so n values take at least n * this - 1)
//   std::string Where() const;           // position for messages
// and may supply runs of them, for the long arrays of meshes:
//   size_t ReadFloatRun(uint32_t* out, size_t n);  // FLOATs of a 32-bit document, as their bits
//   size_t ReadDWordRun(uint32_t* out, size_t n);  // DWORDs
// A run reads the values it can take quickly and stops before the first it cannot (returning how
// many it read); the parser reads that one through ReadReal or ReadInteger, which decide whether
// it is a value at all, then carries on with a run.

#include "platform/xfile/DocumentData.h"

#include <algorithm>
#include <bit>
#include <string>

namespace xfile {

constexpr int kMaxObjectNesting = 256;

// Layout entries a document may use for its input size: generous for real files, and a bound on
// what a hostile file can make us allocate.
inline size_t LayoutBudget(size_t inputSize)
{
    const uint64_t budget = 8 * static_cast<uint64_t>(inputSize) + 4096;
    return static_cast<size_t>(std::min<uint64_t>(budget, std::numeric_limits<uint32_t>::max() / 2));
}

template <class Source>
class MemberParser {
public:
    MemberParser(DocumentData& doc, Source& source, size_t layoutBudget)
        : doc_(doc), src_(source), layoutBudget_(layoutBudget)
    {
    }

    // Ends an object's long arrays at a huge page (see CellRun), where the values have room
    // reserved for it: for documents read from files, whose meshes may be taken out (TakeMesh).
    void EndRunsAtPages() { endRuns_ = true; }

    // Reads the data of an object of template t; sets rec.dataBase and the value range.
    bool Parse(const Template& t, ObjectRecord& rec)
    {
        rec.valueStart = static_cast<uint32_t>(doc_.values.size());
        bool ok = false;
        if (t.fixed) {
            rec.dataBase = rec.valueStart;
            ok = ParseFixed(t);
        } else {
            const size_t node = doc_.layout.size();
            if (!ReserveLayout(1, t))
                return false;
            rec.dataBase = static_cast<uint32_t>(node);
            ok = ParseVariable(t, static_cast<uint32_t>(node), endRuns_);
        }
        rec.valueEnd = static_cast<uint32_t>(doc_.values.size());
        return ok;
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what, const Template& owner, const TemplateMember* member)
    {
        error_ = src_.Where() + ": " + what;
        if (member && !member->name.empty())
            error_ += " (member " + member->name + " of " + owner.name + ")";
        else
            error_ += " (in " + owner.name + ")";
        return false;
    }

    bool Fits(uint64_t values) const
    {
        return values <= (src_.Remaining() + 1) / src_.MinBytesPerValue()
            && doc_.values.size() + values < std::numeric_limits<uint32_t>::max();
    }

    bool ReserveLayout(uint64_t instances, const Template& t)
    {
        const uint64_t entries = instances * t.layoutStride;
        if (doc_.layout.size() + entries > layoutBudget_)
            return Fail("the file's structure is too large for its size", t, nullptr);
        doc_.layout.resize(doc_.layout.size() + static_cast<size_t>(entries));
        return true;
    }

    bool ParseValues(ValueType type, uint64_t count, const Template& owner, const TemplateMember& member)
    {
        if (count == 0)
            return true;
        if (!Fits(count))
            return Fail(std::to_string(count) + " values cannot fit in the rest of the file", owner, &member);
        const size_t base = doc_.values.size();
        doc_.values.resize(base + static_cast<size_t>(count));
        uint32_t* out = doc_.values.data() + base;
        const size_t n = static_cast<size_t>(count);
        if (IsRealType(type)) {
            if (doc_.IsWide(type))
                return ParseWideReals(out, n, type, owner, member);
            for (size_t i = 0; i < n;) {
                if constexpr (requires { src_.ReadFloatRun(out, n); }) {
                    i += src_.ReadFloatRun(out + i, n - i);
                    if (i == n)
                        break;
                }
                double v = 0;
                if (!src_.ReadReal(v, type))
                    return Fail("expected a number", owner, &member);
                out[i++] = std::bit_cast<uint32_t>(static_cast<float>(v));
            }
        } else if (type == ValueType::String) {
            for (size_t i = 0; i < n; ++i) {
                std::string text;
                if (!src_.ReadString(text))
                    return Fail("expected a string", owner, &member);
                out[i] = doc_.AddString(text);
            }
        } else {
            for (size_t i = 0; i < n;) {
                if constexpr (requires { src_.ReadDWordRun(out, n); }) {
                    if (type == ValueType::DWord) {
                        i += src_.ReadDWordRun(out + i, n - i);
                        if (i == n)
                            break;
                    }
                }
                int64_t v = 0;
                if (!src_.ReadInteger(v))
                    return Fail("expected an integer", owner, &member);
                if (type == ValueType::DWord && v >= 0 && v <= 0xFFFFFFFFll) {
                    out[i++] = static_cast<uint32_t>(v);
                    continue;
                }
                std::optional<int64_t> normal = NormalizeInteger(v, type);
                // Binary lists hold DWORDs: a negative WORD arrives as 0xFFFFxxxx.
                if (!normal && v > 0x7FFFFFFF && v <= 0xFFFFFFFFll)
                    normal = NormalizeInteger(v - 0x100000000ll, type);
                if (!normal)
                    return Fail("value " + std::to_string(v) + " is out of range for " + std::string(TypeKeyword(type)), owner, &member);
                out[i++] = static_cast<uint32_t>(*normal);
            }
        }
        return true;
    }

    // DOUBLEs, and FLOATs of a 64-bit document: each cell names its value in doc.wide.
    bool ParseWideReals(uint32_t* out, size_t n, ValueType type, const Template& owner, const TemplateMember& member)
    {
        const size_t base = doc_.wide.size();
        if (base + n >= std::numeric_limits<uint32_t>::max())
            return Fail(std::to_string(n) + " values are more than a document holds", owner, &member);
        doc_.wide.resize(base + n);
        Scalar* wide = doc_.wide.data() + base;
        for (size_t i = 0; i < n; ++i) {
            if (!src_.ReadReal(wide[i].d, type))
                return Fail("expected a number", owner, &member);
            out[i] = static_cast<uint32_t>(base + i);
        }
        return true;
    }

    bool ParseFixed(const Template& t)
    {
        if (t.fixedSize > 0 && !Fits(t.fixedSize))
            return Fail("the data cannot fit in the rest of the file", t, nullptr);
        for (const TemplateMember& m : t.members) {
            uint64_t count = 1;
            for (const Dimension& d : m.dims)
                count *= d.literal;
            if (!ParseMember(t, m, count))
                return false;
        }
        return true;
    }

    bool ParseMember(const Template& owner, const TemplateMember& m, uint64_t count)
    {
        if (m.type != ValueType::Struct)
            return ParseValues(m.type, count, owner, m);
        const Template& sub = *m.structType;
        if (sub.fixedSize == 0)
            return true;
        if (sub.uniformType)
            return ParseValues(*sub.uniformType, count * sub.fixedSize, owner, m);
        if (!Fits(count * sub.fixedSize))
            return Fail(std::to_string(count) + " elements cannot fit in the rest of the file", owner, &m);
        for (uint64_t i = 0; i < count; ++i)
            if (!ParseFixed(sub))
                return false;
        return true;
    }

    // A long array of values just read, from start on, as an object's member of variable size (so
    // that what comes next may start anywhere): the values go on at the next huge page.
    void EndValueRun(size_t start)
    {
        CellPool& pool = doc_.values;
        const size_t end = pool.size();
        const size_t next = NextPage(end);
        if (end - start < kRunCells || next > pool.capacity() || !PagesAligned(pool))
            return;
        pool.resize(next); // left unset, untouched
        doc_.runs.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end), static_cast<uint32_t>(end)});
    }

    // Before count element layouts of one entry each, to be reserved at the layout's end: when
    // they make a long array, they start on a page of their own if a long array ends on the
    // current one. Whether they make one (then EndLayoutRun, after).
    bool StartLayoutRun(uint64_t count)
    {
        CellPool& pool = doc_.layout;
        if (count < kRunCells || !PagesAligned(pool))
            return false;
        const size_t at = pool.size();
        std::vector<CellRun>& runs = doc_.layoutRuns;
        if (!runs.empty() && NextPage(runs.back().end) > at) {
            const size_t next = NextPage(at);
            if (next + count > pool.capacity() || next + count > layoutBudget_)
                return false;
            runs.back().tail = static_cast<uint32_t>(at);
            pool.resize(next); // left unset, untouched
        }
        return true;
    }
    void EndLayoutRun(size_t start)
    {
        const size_t end = doc_.layout.size();
        // The cells after it on its last page are in use up to where the next long array starts.
        if (PagesAligned(doc_.layout) && end < std::numeric_limits<uint32_t>::max())
            doc_.layoutRuns.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end), std::numeric_limits<uint32_t>::max()});
    }

    static constexpr size_t kPageCells = LargeArrayAllocator<uint32_t>::kHugePage / sizeof(uint32_t);
    static size_t NextPage(size_t cell) { return (cell + kPageCells - 1) / kPageCells * kPageCells; }
    static bool PagesAligned(const CellPool& pool)
    {
        return reinterpret_cast<uintptr_t>(pool.data()) % LargeArrayAllocator<uint32_t>::kHugePage == 0
            && pool.capacity() < std::numeric_limits<uint32_t>::max();
    }

    // endRuns: the instance is an object's data, whose long arrays end at a huge page (EndRun).
    bool ParseVariable(const Template& t, uint32_t node, bool endRuns = false)
    {
        for (size_t k = 0; k < t.members.size(); ++k) {
            const TemplateMember& m = t.members[k];
            const Template::MemberPlace& place = t.places[k];
            if (place.offset == 0)
                doc_.layout[node + place.slot] = static_cast<uint32_t>(doc_.values.size());
            const size_t start = doc_.values.size();
            bool literal = true;
            uint64_t count = 1;
            for (const Dimension& d : m.dims) {
                int64_t n = d.literal;
                literal = literal && d.IsLiteral();
                if (!d.IsLiteral()) {
                    const size_t sizer = static_cast<size_t>(d.memberIndex);
                    const Template::MemberPlace& at = t.places[sizer];
                    n = doc_.IntegerAt(doc_.layout[node + at.slot] + at.offset, t.members[sizer].type);
                }
                if (n < 0)
                    return Fail("array size " + std::to_string(n) + " is negative", t, &m);
                count *= static_cast<uint64_t>(n);
                if (count > 0xFFFFFFFFull)
                    return Fail("array of " + std::to_string(count) + " elements is too large", t, &m);
            }
            if (m.type != ValueType::Struct || m.structType->fixed) {
                if (!ParseMember(t, m, count))
                    return false;
                if (endRuns && !literal)
                    EndValueRun(start);
                continue;
            }
            // Elements of variable size: each gets its own layout, one after another.
            const Template& sub = *m.structType;
            if (!Fits(count))
                return Fail(std::to_string(count) + " elements cannot fit in the rest of the file", t, &m);
            // Elements of one entry each (as faces): their layouts may become the sizes of a mesh's
            // faces, when they make a long array.
            const bool layoutRun = endRuns && sub.layoutStride == 1 && StartLayoutRun(count);
            const size_t first = doc_.layout.size();
            if (!ReserveLayout(count, sub))
                return false;
            doc_.layout[node + static_cast<uint32_t>(place.elementsSlot)] = static_cast<uint32_t>(first);
            if (IsIndexList(sub)) {
                if (!ParseIndexLists(sub, count, first))
                    return false;
            } else {
                for (uint64_t i = 0; i < count; ++i)
                    if (!ParseVariable(sub, static_cast<uint32_t>(first + i * sub.layoutStride)))
                        return false;
            }
            if (endRuns)
                EndValueRun(start);
            if (layoutRun && doc_.layout.size() == first + count)
                EndLayoutRun(first);
        }
        return true;
    }

    // "DWORD n; array DWORD indices[n];", as MeshFace: the faces of a mesh, the most numerous
    // elements of a large file, read without the general walk.
    static bool IsIndexList(const Template& t)
    {
        return t.members.size() == 2 && t.layoutStride == 1 && t.members[0].type == ValueType::DWord
            && t.members[0].dims.empty() && t.members[1].type == ValueType::DWord && t.members[1].dims.size() == 1
            && t.members[1].dims[0].memberIndex == 0;
    }

    bool ParseIndexLists(const Template& t, uint64_t count, size_t first)
    {
        // Lists the source is asked to take quickly at once: more while they come quickly, few
        // again after one it could not take, so that making room for them never costs more than
        // reading them.
        constexpr size_t kFewLists = 64;
        size_t ask = kFewLists;
        for (uint64_t i = 0; i < count;) {
            if constexpr (requires(size_t used) { src_.ReadIndexLists(nullptr, 0, 0, 0, nullptr, used); }) {
                // Straight into the room the values already have (no list may make them move),
                // as much of it as so many lists of a few indices take.
                const size_t base = doc_.values.size();
                const size_t lists = static_cast<size_t>(std::min<uint64_t>(count - i, ask));
                const size_t room = std::min<size_t>({doc_.values.capacity() - base, 16 * lists + 64,
                    std::numeric_limits<uint32_t>::max() - 1 - base});
                if (room > 1) {
                    doc_.values.resize(base + room);
                    size_t used = 0;
                    const size_t read = src_.ReadIndexLists(doc_.values.data() + base, room, lists, static_cast<uint32_t>(base),
                        doc_.layout.data() + first + i, used);
                    doc_.values.resize(base + used);
                    i += read;
                    if (read == lists) {
                        ask = std::min<size_t>(2 * ask, size_t{1} << 20);
                        continue;
                    }
                    ask = kFewLists;
                }
            }
            doc_.layout[first + i] = static_cast<uint32_t>(doc_.values.size());
            if (!ParseValues(ValueType::DWord, 1, t, t.members[0]))
                return false;
            if (!ParseValues(ValueType::DWord, doc_.values.back(), t, t.members[1]))
                return false;
            ++i;
        }
        return true;
    }

    DocumentData& doc_;
    Source& src_;
    size_t layoutBudget_;
    bool endRuns_ = false;
    std::string error_;
};

} // namespace xfile
