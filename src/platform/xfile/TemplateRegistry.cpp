/*
 * Holds registered templates and finds them by exact name, by name in any case, or by GUID,
 * searching this registry first and then each parent in turn. RegisterTemplates turns a template
 * text into Template values; the text may be plain or MSZIP-compressed, and text or binary. Add
 * then links the batch: struct member types are looked up in the batch before the registry,
 * dimension names are bound to earlier single integer members, and sizes and layouts are derived
 * depth-first, with a check for cycles. The batch is indexed and owned only after every template
 * passes, so a failing batch leaves the registry's indexes unchanged.
 */
#include "platform/xfile/TemplateRegistry.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/FileHeader.h"
#include "platform/xfile/MsZip.h"
#include "platform/xfile/TemplateParser.h"
#include "platform/xfile/TextCase.h"
#include "platform/xfile/TextLexer.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace xfile {

namespace {

// Limits how deeply derive recurses through struct members.
constexpr int kMaxTemplateNesting = 32;
// Values in one instance of a fixed-size template; more is not a real template.
constexpr uint64_t kMaxFixedSize = uint64_t{1} << 26;

template <GrammarLexer Lexer>
Status ParseTemplates(Lexer& lexer, std::vector<Template>& out)
{
    // Anything other than a template keyword ends the loop: at the end of input that is success,
    // and anywhere else it is an error. Definitions parsed before an error stay in out, but
    // RegisterTemplates drops them along with the error.
    for (;;) {
        if (!lexer.TakeTemplateKeyword())
            return lexer.AtEnd() ? Status::Ok()
                                 : Status::Error(lexer.Where() + ": a template text holds only template definitions");
        Template t;
        if (Status s = ParseTemplate(lexer, t); !s)
            return s;
        out.push_back(std::move(t));
    }
}

// Reads the template definitions of a template text.
Status ParseTemplateText(std::string_view text, std::vector<Template>& out)
{
    FileHeader header;
    if (Status s = ParseHeader(text, header); !s)
        return s;
    InflatedBytes inflated;
    std::string_view body = text;
    size_t start = kHeaderSize;
    // Compressed bodies are inflated into a buffer owned by this function, and the lexer starts at
    // offset 0 of that buffer, which must outlive it. Uncompressed bodies are lexed in place,
    // starting just past the header.
    if (header.format == Format::CompressedText || header.format == Format::CompressedBinary) {
        if (Status s = DecompressMsZip(text.substr(kHeaderSize), inflated); !s)
            return s;
        body = std::string_view(inflated.data(), inflated.size());
        start = 0;
    }
    if (header.format == Format::Text || header.format == Format::CompressedText) {
        TextLexer lexer(body, start);
        return ParseTemplates(lexer, out);
    }
    // Every format that is not text is read as binary, with the float width taken from the header.
    BinaryLexer lexer(body, start, header.floatBits);
    return ParseTemplates(lexer, out);
}

} // namespace

// A null parent ends the lookup chain at this registry.
TemplateRegistry::TemplateRegistry(std::shared_ptr<const TemplateRegistry> parent) : parent_(std::move(parent))
{
}

Status TemplateRegistry::RegisterTemplates(std::string_view text)
{
    std::vector<Template> templates;
    // The whole text is parsed before Add runs, so a text with a syntax error registers none of
    // its templates.
    if (Status s = ParseTemplateText(text, templates); !s)
        return s;
    return Add(std::move(templates));
}

const Template* TemplateRegistry::FindExact(std::string_view name) const
{
    // The nearest registry wins, so a definition here shadows a parent's definition of the same
    // name.
    for (const TemplateRegistry* r = this; r; r = r->parent_.get()) {
        const auto it = r->byName_.find(name);
        if (it != r->byName_.end())
            return it->second;
    }
    return nullptr;
}

// The name must already be lowered, because byLowerName_ is keyed by ToLower of each template
// name.
const Template* TemplateRegistry::FindNoCase(const std::string& lowerName) const
{
    for (const TemplateRegistry* r = this; r; r = r->parent_.get()) {
        const auto it = r->byLowerName_.find(lowerName);
        if (it != r->byLowerName_.end())
            return it->second;
    }
    return nullptr;
}

const Template* TemplateRegistry::Find(std::string_view name) const
{
    // The exact spelling is tried through the whole chain first, so an exact match in a parent
    // beats a case-insensitive match in this registry.
    if (const Template* t = FindExact(name))
        return t;
    return FindNoCase(ToLower(name));
}

const Template* TemplateRegistry::Find(const Guid& guid) const
{
    for (const TemplateRegistry* r = this; r; r = r->parent_.get()) {
        const auto it = r->byGuid_.find(guid);
        if (it != r->byGuid_.end())
            return it->second;
    }
    return nullptr;
}

Status TemplateRegistry::Add(std::vector<Template> templates, std::vector<const Template*>* added)
{
    // Each template is moved to the heap so that its address stays fixed: structType pointers and
    // the registry's indexes keep pointing at it after the unique_ptr moves into owned_.
    std::vector<std::unique_ptr<Template>> batch;
    batch.reserve(templates.size());
    for (Template& t : templates)
        batch.push_back(std::make_unique<Template>(std::move(t)));

    // Later definitions of a name shadow earlier ones, within the batch as in the registry.
    const auto findInBatch = [&batch](std::string_view name) -> const Template* {
        // A batch that defines Foo twice resolves "Foo" to the second definition, and an exact
        // match anywhere in the batch is preferred to a case-insensitive one.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            if ((*it)->name == name)
                return it->get();
        const std::string lower = ToLower(name);
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            if (ToLower((*it)->name) == lower)
                return it->get();
        return nullptr;
    };

    for (auto& t : batch) {
        if (t->name.empty())
            return Status::Error("a template has no name");
        // A template named like a keyword could not be written back as the same template.
        if (TypeFromKeyword(t->name) || ToLower(t->name) == "array" || ToLower(t->name) == "template")
            return Status::Error("a template cannot be named " + t->name);
        for (size_t k = 0; k < t->members.size(); ++k) {
            TemplateMember& m = t->members[k];
            if (m.type == ValueType::Struct) {
                // Batch templates are tried before registered ones, so a batch may refer to
                // templates it defines later in the same text.
                m.structType = findInBatch(m.typeName);
                if (!m.structType)
                    m.structType = Find(m.typeName);
                if (!m.structType)
                    return Status::Error("template " + t->name + ": member " + m.name + " has unknown type " + m.typeName);
            }
            for (Dimension& dim : m.dims) {
                if (dim.memberName.empty())
                    continue;
                dim.memberIndex = -1;
                // Only members before k are searched, so an array can be sized only by an earlier
                // member; if two earlier members share the name, the later one is used.
                for (size_t j = 0; j < k; ++j)
                    if (t->members[j].name == dim.memberName)
                        dim.memberIndex = static_cast<int>(j);
                if (dim.memberIndex < 0)
                    return Status::Error("template " + t->name + ": array " + m.name + " is sized by " + dim.memberName
                        + ", which is not an earlier member");
                const TemplateMember& sizer = t->members[static_cast<size_t>(dim.memberIndex)];
                if (!IsIntegerType(sizer.type) || sizer.IsArray())
                    return Status::Error("template " + t->name + ": array " + m.name + " is sized by " + dim.memberName
                        + ", which is not a single integer");
            }
        }
    }

    // Sizes, struct members first; a template that contains itself is refused.
    enum class State { Fresh, Visiting, Done };
    // Only batch templates enter this map, so a struct type that is already registered is read as
    // it stands and never derived again.
    std::unordered_map<const Template*, State> state;
    for (auto& t : batch)
        state[t.get()] = State::Fresh;
    std::function<Status(Template&, int)> derive = [&](Template& t, int depth) -> Status {
        State& st = state[&t];
        if (st == State::Done)
            return Status::Ok();
        if (st == State::Visiting)
            return Status::Error("template " + t.name + " contains itself");
        // Depth 0 is a batch template reached directly, and each struct member adds one level.
        if (depth > kMaxTemplateNesting)
            return Status::Error("template " + t.name + " nests templates too deeply");
        st = State::Visiting;
        bool fixed = true;
        uint64_t size = 0;
        std::vector<uint32_t> offsets;
        std::optional<ValueType> uniform;
        bool uniformPossible = true;
        for (TemplateMember& m : t.members) {
            bool elementFixed = true;
            // A primitive element counts as one value, and a struct element counts as its
            // template's fixedSize.
            uint64_t elementSize = 1;
            std::optional<ValueType> elementUniform = m.type;
            if (m.type == ValueType::Struct) {
                const auto it = state.find(m.structType);
                if (it != state.end()) {
                    // Reached only for batch templates, which are owned by batch as non-const
                    // objects, so writing through the pointer is sound.
                    if (Status s = derive(*const_cast<Template*>(m.structType), depth + 1); !s)
                        return s;
                }
                elementFixed = m.structType->fixed;
                elementSize = m.structType->fixedSize;
                elementUniform = m.structType->uniformType;
            }
            uint64_t count = 1;
            for (const Dimension& dim : m.dims) {
                if (!dim.IsLiteral()) {
                    fixed = false;
                    continue;
                }
                // Capping each product at kMaxFixedSize + 1 keeps it from overflowing while still
                // exceeding the limit: dimensions [100000][100000] give 10^10, which is capped to
                // 2^26 + 1.
                count = std::min<uint64_t>(count * dim.literal, kMaxFixedSize + 1);
            }
            if (!elementFixed)
                fixed = false;
            // Once any member has a data-dependent size, fixed stays false, so offsets stop
            // growing and are dropped below.
            if (fixed) {
                offsets.push_back(static_cast<uint32_t>(size));
                size += std::min<uint64_t>(count * elementSize, kMaxFixedSize + 1);
                if (size > kMaxFixedSize)
                    return Status::Error("template " + t.name + " is too large");
            }
            // Members that hold no values do not affect uniformity, and a struct with no uniform
            // type makes this template non-uniform. Three FLOAT members give Float; a FLOAT
            // followed by a DWORD gives none.
            if (count * elementSize > 0) {
                if (!elementUniform)
                    uniformPossible = false;
                else if (!uniform)
                    uniform = elementUniform;
                else if (*uniform != *elementUniform)
                    uniformPossible = false;
            }
        }
        t.fixed = fixed;
        t.fixedSize = fixed ? static_cast<uint32_t>(size) : 0;
        t.fixedOffsets = fixed ? std::move(offsets) : std::vector<uint32_t>{};
        t.uniformType = fixed && uniformPossible ? uniform : std::nullopt;
        t.places.clear();
        t.layoutStride = 0;
        // For DWORD n, array DWORD v[n] and FLOAT w: n gets slot 0 at offset 0, v gets slot 0 at
        // offset 1, and w needs slot 1, so layoutStride is 2.
        if (!fixed) {
            // A member after one of fixed size starts at a known distance from it; after one whose
            // size depends on the data, it needs a slot of its own.
            bool anchored = false;
            Template::MemberPlace place;
            for (const TemplateMember& m : t.members) {
                if (!anchored) {
                    place.slot = t.layoutStride++;
                    place.offset = 0;
                }
                Template::MemberPlace here = place;
                const bool variableElements = m.type == ValueType::Struct && !m.structType->fixed;
                if (variableElements)
                    here.elementsSlot = static_cast<int32_t>(t.layoutStride++);
                t.places.push_back(here);
                bool literal = true;
                uint64_t count = 1;
                for (const Dimension& dim : m.dims) {
                    literal = literal && dim.IsLiteral();
                    count *= dim.literal;
                }
                // A variable dimension or a struct of variable size breaks the anchor, because the
                // next member's start is known only from the data.
                anchored = literal && !variableElements;
                if (anchored)
                    place.offset += static_cast<uint32_t>(count * (m.type == ValueType::Struct ? m.structType->fixedSize : 1));
            }
        }
        st = State::Done;
        return Status::Ok();
    };
    // Already derived templates return at once as Done, so each template in the batch is derived
    // exactly once.
    for (auto& t : batch)
        if (Status s = derive(*t, 0); !s)
            return s;

    // Indexing runs in batch order, so a later template with the same name or GUID overwrites an
    // earlier one's index entries; a null GUID is not indexed.
    for (auto& t : batch) {
        const Template* p = t.get();
        order_.push_back(p);
        byName_[p->name] = p;
        byLowerName_[ToLower(p->name)] = p;
        if (!p->guid.IsNull())
            byGuid_[p->guid] = p;
        if (added)
            added->push_back(p);
        owned_.push_back(std::move(t));
    }
    return Status::Ok();
}

} // namespace xfile
