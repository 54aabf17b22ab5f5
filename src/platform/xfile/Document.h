#pragma once

#include "platform/xfile/Guid.h"
#include "platform/xfile/Template.h"
#include "platform/xfile/TemplateRegistry.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <vector>

namespace xfile {

enum class Encoding : uint8_t { Text, Binary };

struct DocumentData;
class StructRef;
class DataObject;

// One member of a template instance. Every getter checks the member's type and the index and
// answers std::nullopt (or an invalid reference) instead of reading out of bounds.
class MemberRef {
public:
    MemberRef() = default;

    bool IsValid() const { return member_ != nullptr; }
    const TemplateMember* Declaration() const { return member_; }
    ValueType Type() const;
    bool IsArray() const;
    // Number of elements: the product of the dimensions, 1 for a single value.
    size_t Count() const { return count_; }

    // Any integer type (WORD, DWORD, CHAR, UCHAR, SWORD, SDWORD).
    std::optional<int64_t> Integer(size_t index = 0) const;
    // Unsigned integer types (WORD, DWORD, UCHAR).
    std::optional<uint32_t> UInt(size_t index = 0) const;
    // FLOAT or DOUBLE.
    std::optional<double> Real(size_t index = 0) const;
    std::optional<std::string_view> String(size_t index = 0) const;
    // Element of a struct member (index 0 for a single struct).
    StructRef Element(size_t index = 0) const;

    // All primitive values of the member in order, for real members and arrays of structs made
    // only of reals (vertices, texture coordinates, matrices). False (and empty) for other members.
    template <class A>
    bool CopyReals(std::vector<float, A>& out) const { return CopyInto(out, CopyKind::Float); }
    template <class A>
    bool CopyReals(std::vector<double, A>& out) const { return CopyInto(out, CopyKind::Double); }
    // All values of the member in order when every primitive in it is an unsigned integer, also
    // for arrays of variable-size structs (faces come out as count, indices, count, indices, ...).
    template <class A>
    bool CopyUInts(std::vector<uint32_t, A>& out) const { return CopyInto(out, CopyKind::UInt); }
    // Where the values CopyReals (to floats) or CopyUInts would give lie in the document, when
    // they lie there as they are, four bytes each: count values from value start. False otherwise.
    bool CellRange(bool reals, uint32_t& start, size_t& count) const;
    // For an array of structs of variable size whose layouts take one entry each (as faces): where
    // those entries lie in the document's layout. False otherwise.
    bool ElementLayoutRange(uint32_t& first, size_t& count) const;

private:
    friend class StructRef;
    enum class CopyKind : uint8_t { Float, Double, UInt };
    // The values a copy gives, or false when they are not all of the kind. narrow: they are kept
    // in four bytes each, at Cells(start).
    bool CopyRange(CopyKind kind, uint32_t& start, size_t& count, bool& narrow) const;
    const uint32_t* Cells(uint32_t start) const;
    void CopyTo(void* out, CopyKind kind, uint32_t start, size_t count) const;

    // Reads four-byte cells as T: unsigned integers as they are, floats from their bits.
    template <class T>
    struct CellReader {
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = T;
        const uint32_t* p;
        T operator*() const
        {
            if constexpr (std::is_same_v<T, uint32_t>)
                return *p;
            else
                return static_cast<T>(std::bit_cast<float>(*p));
        }
        CellReader& operator++() { ++p; return *this; }
        CellReader operator++(int) { CellReader old = *this; ++p; return old; }
        CellReader& operator--() { --p; return *this; }
        CellReader& operator+=(difference_type n) { p += n; return *this; }
        T operator[](difference_type n) const { return *CellReader{p + n}; }
        difference_type operator-(const CellReader& other) const { return p - other.p; }
        bool operator==(const CellReader& other) const { return p == other.p; }
    };

    template <class T, class A>
    bool CopyInto(std::vector<T, A>& out, CopyKind kind) const
    {
        uint32_t start = 0;
        size_t count = 0;
        bool narrow = false;
        if (!CopyRange(kind, start, count, narrow)) {
            out.clear();
            return false;
        }
        if (narrow) {
            // Assigned, not resized and overwritten: a large array is touched once.
            const uint32_t* cells = Cells(start);
            if constexpr (std::is_same_v<T, uint32_t>)
                out.assign(cells, cells + count);
            else
                out.assign(CellReader<T>{cells}, CellReader<T>{cells + count});
            return true;
        }
        out.resize(count);
        CopyTo(out.data(), kind, start, count);
        return true;
    }
    uint32_t ValueEnd() const;

    const DocumentData* doc_ = nullptr;
    const TemplateMember* member_ = nullptr;
    uint32_t valueStart_ = 0;
    uint32_t elements_ = 0; // layout of element 0 for arrays of variable-size structs
    uint32_t count_ = 0;
};

// One instance of a template: the data of an object or an element of a struct member.
class StructRef {
public:
    StructRef() = default;

    bool IsValid() const { return template_ != nullptr; }
    const Template* GetTemplate() const { return template_; }
    size_t MemberCount() const;
    MemberRef Member(size_t index) const;
    MemberRef Member(std::string_view name) const;

private:
    friend class MemberRef;
    friend class DataObject;
    StructRef(const DocumentData* doc, const Template* tmpl, uint32_t base) : doc_(doc), template_(tmpl), base_(base) {}
    uint32_t MemberStart(size_t index) const;
    // One past the last value of this instance.
    uint32_t ValueEnd() const;

    const DocumentData* doc_ = nullptr;
    const Template* template_ = nullptr;
    uint32_t base_ = 0; // first value for fixed-size templates, layout entry otherwise
};

// A value of an object whose template is unknown, read as the file writes it.
struct GenericValue {
    enum class Kind : uint8_t { Integer, Real, String } kind = Kind::Integer;
    int64_t integer = 0;
    double real = 0;
    std::string_view string;
};

struct ChildRef;

// A data object of a document. A light view: copy it freely while the document lives.
class DataObject {
public:
    DataObject() = default;

    bool IsValid() const { return doc_ != nullptr; }
    std::string_view Name() const;
    // The template's name (as registered); for objects of an unknown template, as the file writes it.
    std::string_view TemplateName() const;
    // Null for objects read without a known template.
    const Template* GetTemplate() const;
    std::optional<Guid> InstanceGuid() const;
    // Whether the object's template has this name (ignoring case).
    bool Is(std::string_view templateName) const;

    // The object's data; invalid for objects read without a known template and for taken ones.
    StructRef Data() const;
    // Whether its values were taken out of the document (TakeMesh): it keeps its name, GUID and
    // children, but has no data, and the document can no longer be written.
    bool IsTaken() const;
    MemberRef Member(std::string_view name) const { return Data().Member(name); }

    size_t GenericValueCount() const;
    std::optional<GenericValue> GenericValueAt(size_t index) const;

    size_t ChildCount() const;
    ChildRef Child(size_t index) const;
    // The enclosing object; invalid for top-level objects.
    DataObject Parent() const;
    uint32_t Index() const { return index_; }

    friend bool operator==(const DataObject& a, const DataObject& b) { return a.doc_ == b.doc_ && a.index_ == b.index_; }

private:
    friend class Document;
    DataObject(const DocumentData* doc, uint32_t index) : doc_(doc), index_(index) {}

    const DocumentData* doc_ = nullptr;
    uint32_t index_ = 0;
};

// A child of an object: an object given in place, or a reference "{ name }" to an object given
// elsewhere. A reference that names no object of the file keeps its name and an invalid object.
struct ChildRef {
    DataObject object;
    bool isReference = false;
    std::string_view referenceName;
    std::optional<Guid> referenceGuid;
};

// The content of one DirectX file: its templates and data objects.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    Encoding GetEncoding() const;
    bool IsCompressed() const;
    int FloatBits() const;

    // Every template the document's objects can use: the file's own and those it was read with.
    const TemplateRegistry& Templates() const;
    // The templates the file defines (or that a built document will write), in file order.
    const std::vector<const Template*>& FileTemplates() const;

    size_t TopLevelCount() const;
    DataObject TopLevel(size_t index) const;
    // Every object, nested ones included, in file order (an object before its children).
    size_t ObjectCount() const;
    DataObject ObjectAt(size_t index) const;
    // The first object with this name, or an invalid object.
    DataObject FindByName(std::string_view name) const;

    DocumentData& Data() { return *data_; }
    const DocumentData& Data() const { return *data_; }

private:
    std::unique_ptr<DocumentData> data_;
};

} // namespace xfile
