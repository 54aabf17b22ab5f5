/*
 * Implements read-only views over a DocumentData. DataObject indexes an object record. StructRef
 * finds a template instance's members, either straight in the flat value array (fixed-size
 * templates, by fixed offsets) or through layout entries (variable-size templates). MemberRef
 * describes one member as a value start, an element count and, for arrays of variable-size
 * structs, the layout entry of element 0. Member counts come from dimensions that are either
 * literals or are read from an earlier sizing member of the same instance. ResolveReferences binds
 * reference children to objects, by GUID first and then by name.
 */
#include "platform/xfile/Document.h"

#include "platform/xfile/DocumentData.h"
#include "platform/xfile/TextCase.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace xfile {

namespace {

// Elements of a member: the product of its dimensions.
uint64_t ElementCount(const DocumentData& doc, const TemplateMember& member, const Template& owner, const StructRef& ref,
    uint32_t (*memberStart)(const StructRef&, size_t))
{
    // Starting at 1 makes a member with no dimensions a single value. A sizing value of zero or
    // less makes the whole count 0. For example, dimensions [3, nFaces] with nFaces reading 4 give
    // 12.
    uint64_t count = 1;
    for (const Dimension& dim : member.dims) {
        uint64_t n = dim.literal;
        if (!dim.IsLiteral()) {
            const size_t sizer = static_cast<size_t>(dim.memberIndex);
            const uint32_t at = memberStart(ref, sizer);
            // A sizing member whose start lies outside the values is read as 0 instead of past the
            // end.
            const int64_t value = at < doc.values.size() ? doc.IntegerAt(at, owner.members[sizer].type) : 0;
            n = value > 0 ? static_cast<uint64_t>(value) : 0;
        }
        count *= n;
    }
    return count;
}

// Values taken by one element of a struct member of fixed size, or 1 for primitives.
uint32_t ElementSize(const TemplateMember& member)
{
    // An element of a fixed struct occupies fixedSize cells; a primitive occupies one cell.
    return member.type == ValueType::Struct ? member.structType->fixedSize : 1;
}

bool IsUnsigned(ValueType t)
{
    return t == ValueType::DWord || t == ValueType::Word || t == ValueType::UChar;
}

bool AllUnsigned(const TemplateMember& member, int depth)
{
    if (member.type != ValueType::Struct)
        return IsUnsigned(member.type);
    // The depth cap ends the recursion through deeply nested struct templates, answering false.
    if (depth > 64)
        return false;
    for (const TemplateMember& m : member.structType->members)
        if (!AllUnsigned(m, depth + 1))
            return false;
    return true;
}

} // namespace

// ---- MemberRef

ValueType MemberRef::Type() const
{
    return member_ ? member_->type : ValueType::DWord;
}

bool MemberRef::IsArray() const
{
    return member_ && member_->IsArray();
}

std::optional<int64_t> MemberRef::Integer(size_t index) const
{
    if (!member_ || !IsIntegerType(member_->type) || index >= count_)
        return std::nullopt;
    // The member's type is passed along so that the cell is read as that integer type.
    return doc_->IntegerAt(valueStart_ + static_cast<uint32_t>(index), member_->type);
}

std::optional<uint32_t> MemberRef::UInt(size_t index) const
{
    if (!member_ || index >= count_)
        return std::nullopt;
    const ValueType t = member_->type;
    if (t != ValueType::DWord && t != ValueType::Word && t != ValueType::UChar)
        return std::nullopt;
    // Unsigned integer cells hold the value itself, so the cell is returned directly.
    return doc_->values[valueStart_ + index];
}

std::optional<double> MemberRef::Real(size_t index) const
{
    if (!member_ || !IsRealType(member_->type) || index >= count_)
        return std::nullopt;
    return doc_->RealAt(valueStart_ + static_cast<uint32_t>(index), member_->type);
}

std::optional<std::string_view> MemberRef::String(size_t index) const
{
    if (!member_ || member_->type != ValueType::String || index >= count_)
        return std::nullopt;
    // A string member's cell holds an index into the document's strings.
    return doc_->StringAt(doc_->values[valueStart_ + index]);
}

StructRef MemberRef::Element(size_t index) const
{
    if (!member_ || member_->type != ValueType::Struct || index >= count_)
        return {};
    const Template* sub = member_->structType;
    // Fixed-size elements lie back to back, so with fixedSize 3, element 2 starts at valueStart_ +
    // 6. Variable-size elements are reached through layout entries spaced layoutStride apart from
    // elements_.
    if (sub->fixed)
        return StructRef(doc_, sub, valueStart_ + static_cast<uint32_t>(index) * sub->fixedSize);
    return StructRef(doc_, sub, elements_ + static_cast<uint32_t>(index) * sub->layoutStride);
}

uint32_t MemberRef::ValueEnd() const
{
    if (member_->type != ValueType::Struct || member_->structType->fixed)
        return valueStart_ + count_ * ElementSize(*member_);
    // A variable-size struct array ends where its last element ends, which is found recursively.
    // An empty array ends where it starts.
    return count_ == 0 ? valueStart_ : Element(count_ - 1).ValueEnd();
}

bool MemberRef::CopyRange(CopyKind kind, uint32_t& start, size_t& count, bool& narrow) const
{
    if (!member_)
        return false;
    start = valueStart_;
    // A UInt copy takes every cell from the member's start to its end, including the per-element
    // counts of variable-size structs. Such cells hold unsigned values as they are, so the copy is
    // always narrow.
    if (kind == CopyKind::UInt) {
        if (!AllUnsigned(*member_, 0))
            return false;
        const uint32_t end = ValueEnd();
        // This check guards against a damaged layout that puts the end before the start or past
        // the values.
        if (end < valueStart_ || end > doc_->values.size())
            return false;
        count = end - valueStart_;
        narrow = true;
        return true;
    }
    ValueType type = member_->type;
    uint64_t total = count_;
    if (type == ValueType::Struct) {
        const Template* sub = member_->structType;
        // A fixed struct with no values gives an empty copy that still succeeds.
        if (sub->fixed && sub->fixedSize == 0) {
            count = 0;
            narrow = false;
            return true;
        }
        if (!sub->fixed || !sub->uniformType)
            return false;
        type = *sub->uniformType;
        // For a real copy, the struct must be fixed and all of one type. The count is elements
        // times fixedSize, so 8 vertices of 3 floats give 24.
        total *= sub->fixedSize;
    }
    if (!IsRealType(type))
        return false;
    count = static_cast<size_t>(total);
    // Four-byte real cells can be read in place only when floats are wanted. A double target, or a
    // wide type, goes through CopyTo.
    narrow = !doc_->IsWide(type) && kind == CopyKind::Float;
    return true;
}

bool MemberRef::CellRange(bool reals, uint32_t& start, size_t& count) const
{
    bool narrow = false;
    // This succeeds only where the values lie as four-byte cells usable in place, not when
    // CopyRange would need a conversion.
    return CopyRange(reals ? CopyKind::Float : CopyKind::UInt, start, count, narrow) && narrow;
}

bool MemberRef::ElementLayoutRange(uint32_t& first, size_t& count) const
{
    // A stride of 1 means each element's layout is a single entry, so the entries run contiguously
    // from elements_.
    if (!member_ || member_->type != ValueType::Struct || member_->structType->fixed || member_->structType->layoutStride != 1)
        return false;
    first = elements_;
    count = count_;
    return true;
}

const uint32_t* MemberRef::Cells(uint32_t start) const
{
    return doc_->values.data() + start;
}

// Wide values and narrow ones copied as doubles.
void MemberRef::CopyTo(void* out, CopyKind kind, uint32_t start, size_t count) const
{
    const uint32_t* cells = doc_->values.data() + start;
    // A struct without a uniform type falls back to Double here.
    const ValueType type = member_->type == ValueType::Struct ? member_->structType->uniformType.value_or(ValueType::Double)
                                                              : member_->type;
    // CopyTo is reached only when the copy is not narrow. Here the cells hold float bits and the
    // target is double.
    if (!doc_->IsWide(type)) {
        for (size_t i = 0; i < count; ++i)
            static_cast<double*>(out)[i] = std::bit_cast<float>(cells[i]);
        return;
    }
    // Wide cells hold indices into the wide scalar table, not values.
    const Scalar* wide = doc_->wide.data();
    if (kind == CopyKind::Float) {
        for (size_t i = 0; i < count; ++i)
            static_cast<float*>(out)[i] = static_cast<float>(wide[cells[i]].d);
    } else {
        for (size_t i = 0; i < count; ++i)
            static_cast<double*>(out)[i] = wide[cells[i]].d;
    }
}

// ---- StructRef

size_t StructRef::MemberCount() const
{
    return template_ ? template_->members.size() : 0;
}

uint32_t StructRef::MemberStart(size_t index) const
{
    // Fixed templates use base plus a precomputed offset. Variable templates read a position from
    // the layout entry at base + slot and add the member's offset within it.
    if (template_->fixed)
        return base_ + template_->fixedOffsets[index];
    const Template::MemberPlace& place = template_->places[index];
    return doc_->layout[base_ + place.slot] + place.offset;
}

uint32_t StructRef::ValueEnd() const
{
    if (template_->fixed)
        return base_ + template_->fixedSize;
    const MemberRef last = Member(template_->members.size() - 1);
    // An invalid last member makes the end 0.
    return last.IsValid() ? last.ValueEnd() : 0;
}

MemberRef StructRef::Member(size_t index) const
{
    if (!template_ || index >= template_->members.size())
        return {};
    const TemplateMember& decl = template_->members[index];
    MemberRef ref;
    ref.doc_ = doc_;
    ref.member_ = &decl;
    ref.valueStart_ = MemberStart(index);
    // A negative elementsSlot means the member has no element layout of its own.
    if (!template_->fixed && template_->places[index].elementsSlot >= 0)
        ref.elements_ = doc_->layout[base_ + static_cast<uint32_t>(template_->places[index].elementsSlot)];
    // The sizing members are located in this same instance through MemberStart.
    const uint64_t count = ElementCount(*doc_, decl, *template_, *this,
        [](const StructRef& s, size_t i) { return s.MemberStart(i); });
    ref.count_ = static_cast<uint32_t>(count);
    // Counts were checked against the data when it was read; this only guards a damaged layout.
    const uint64_t end = ref.valueStart_ + count * ElementSize(decl);
    // Primitive and fixed-struct members are checked against the values. Arrays of variable-size
    // structs are checked against the layout.
    if (decl.type != ValueType::Struct || decl.structType->fixed) {
        if (end > doc_->values.size())
            return {};
    } else if (ref.elements_ + count * decl.structType->layoutStride > doc_->layout.size()) {
        return {};
    }
    return ref;
}

MemberRef StructRef::Member(std::string_view name) const
{
    if (!template_)
        return {};
    const int index = template_->MemberIndex(name);
    return index < 0 ? MemberRef{} : Member(static_cast<size_t>(index));
}

// ---- DataObject

std::string_view DataObject::Name() const
{
    return doc_ ? doc_->StringAt(doc_->objects[index_].name) : std::string_view();
}

std::string_view DataObject::TemplateName() const
{
    if (!doc_)
        return {};
    const ObjectRecord& rec = doc_->objects[index_];
    // A known template gives its registered name; otherwise the name string read from the file is
    // used.
    return rec.tmpl ? std::string_view(rec.tmpl->name) : doc_->StringAt(rec.templateName);
}

const Template* DataObject::GetTemplate() const
{
    return doc_ ? doc_->objects[index_].tmpl : nullptr;
}

std::optional<Guid> DataObject::InstanceGuid() const
{
    return doc_ ? doc_->objects[index_].guid : std::nullopt;
}

bool DataObject::Is(std::string_view templateName) const
{
    return doc_ && EqualsNoCase(TemplateName(), templateName);
}

StructRef DataObject::Data() const
{
    // Taken objects give invalid data even though their template is known.
    if (!doc_ || !doc_->objects[index_].tmpl || doc_->objects[index_].taken)
        return {};
    const ObjectRecord& rec = doc_->objects[index_];
    return StructRef(doc_, rec.tmpl, rec.dataBase);
}

bool DataObject::IsTaken() const
{
    return doc_ && doc_->objects[index_].taken;
}

size_t DataObject::GenericValueCount() const
{
    // Only objects without a template have generic values.
    if (!doc_ || doc_->objects[index_].tmpl)
        return 0;
    const ObjectRecord& rec = doc_->objects[index_];
    return rec.valueEnd - rec.valueStart;
}

std::optional<GenericValue> DataObject::GenericValueAt(size_t index) const
{
    if (index >= GenericValueCount())
        return std::nullopt;
    const ObjectRecord& rec = doc_->objects[index_];
    // Each generic value's cell indexes the wide table. Its kind is found in kinds, starting at
    // kindStart.
    const Scalar value = doc_->wide[doc_->values[rec.valueStart + index]];
    GenericValue out;
    out.kind = static_cast<GenericValue::Kind>(doc_->kinds[rec.kindStart + index]);
    if (out.kind == GenericValue::Kind::Integer)
        out.integer = value.i;
    else if (out.kind == GenericValue::Kind::Real)
        out.real = value.d;
    else
        out.string = doc_->StringAt(static_cast<uint32_t>(value.i));
    return out;
}

size_t DataObject::ChildCount() const
{
    return doc_ ? doc_->objects[index_].children.size() : 0;
}

ChildRef DataObject::Child(size_t index) const
{
    ChildRef ref;
    if (!doc_ || index >= doc_->objects[index_].children.size())
        return ref;
    const ChildLink& link = doc_->objects[index_].children[index];
    // An unresolved reference leaves the object invalid but keeps its name and GUID.
    if (link.object != kNone)
        ref.object = DataObject(doc_, link.object);
    ref.isReference = link.isReference;
    ref.referenceName = doc_->StringAt(link.referenceName);
    ref.referenceGuid = link.referenceGuid;
    return ref;
}

DataObject DataObject::Parent() const
{
    if (!doc_ || doc_->objects[index_].parent == kNone)
        return {};
    return DataObject(doc_, doc_->objects[index_].parent);
}

// ---- Document

Document::Document() : data_(std::make_unique<DocumentData>())
{
    data_->templates = std::make_shared<TemplateRegistry>(StandardTemplates());
}

Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Encoding Document::GetEncoding() const { return data_->encoding; }
bool Document::IsCompressed() const { return data_->compressed; }
int Document::FloatBits() const { return data_->floatBits; }
const TemplateRegistry& Document::Templates() const { return *data_->templates; }
const std::vector<const Template*>& Document::FileTemplates() const { return data_->fileTemplates; }
size_t Document::TopLevelCount() const { return data_->topLevel.size(); }

DataObject Document::TopLevel(size_t index) const
{
    return index < data_->topLevel.size() ? DataObject(data_.get(), data_->topLevel[index]) : DataObject();
}

size_t Document::ObjectCount() const { return data_->objects.size(); }

DataObject Document::ObjectAt(size_t index) const
{
    return index < data_->objects.size() ? DataObject(data_.get(), static_cast<uint32_t>(index)) : DataObject();
}

DataObject Document::FindByName(std::string_view name) const
{
    // This is a linear scan in file order, so the first match wins. Unnamed objects are skipped.
    for (size_t i = 0; i < data_->objects.size(); ++i)
        if (data_->objects[i].name != kNone && data_->StringAt(data_->objects[i].name) == name)
            return DataObject(data_.get(), static_cast<uint32_t>(i));
    return {};
}

void ResolveReferences(DocumentData& data)
{
    // emplace keeps the first object for a duplicate name or GUID, so references bind to the
    // earliest one in file order.
    std::unordered_map<std::string_view, uint32_t> byName;
    std::unordered_map<Guid, uint32_t, GuidHash> byGuid;
    for (uint32_t i = 0; i < data.objects.size(); ++i) {
        ObjectRecord& rec = data.objects[i];
        // The referenced flags are reset first so that each run recomputes them from scratch.
        rec.referenced = false;
        if (rec.name != kNone)
            byName.emplace(data.StringAt(rec.name), i);
        if (rec.guid)
            byGuid.emplace(*rec.guid, i);
    }
    for (ObjectRecord& rec : data.objects) {
        for (ChildLink& link : rec.children) {
            if (!link.isReference)
                continue;
            // The target is cleared first, so a target that no longer matches is not kept from an
            // earlier run.
            link.object = kNone;
            if (link.referenceGuid) {
                const auto it = byGuid.find(*link.referenceGuid);
                if (it != byGuid.end())
                    link.object = it->second;
            }
            // A name is tried only when there is no GUID or the GUID matches no object.
            if (link.object == kNone && link.referenceName != kNone) {
                const auto it = byName.find(data.StringAt(link.referenceName));
                if (it != byName.end())
                    link.object = it->second;
            }
            if (link.object != kNone)
                data.objects[link.object].referenced = true;
        }
    }
}

} // namespace xfile
