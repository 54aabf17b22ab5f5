#include "platform/xfile/BodyParsers.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/MemberParser.h"
#include "platform/xfile/TemplateParser.h"
#include "platform/xfile/TextLexer.h"

namespace xfile {

namespace {

// The member parser's view of each lexer: primitive values one at a time (see MemberParser.h). Kept
// local to this file so that the compiler may specialise the value loops for each.
template <class Lexer>
class ValueSource;

// Separators are skipped before every value: the template says how many values an array or struct
// has, and exporters differ in the ";" and "," they write.
template <>
class ValueSource<TextLexer> {
public:
    ValueSource(TextLexer& lexer, int floatBits) : lex_(lexer), single_(floatBits == 32) {}

    bool ReadInteger(int64_t& out)
    {
        lex_.SkipSpaceAndSeparators();
        return lex_.ReadInteger(out);
    }
    bool ReadReal(double& out, ValueType type)
    {
        lex_.SkipSpaceAndSeparators();
        return lex_.ReadReal(out, single_ && type == ValueType::Float);
    }
    bool ReadString(std::string& out)
    {
        lex_.SkipSpaceAndSeparators();
        return lex_.ReadString(out);
    }
    size_t ReadFloatRun(uint32_t* out, size_t n) { return single_ ? lex_.ReadFloatRun(out, n) : 0; }
    size_t ReadDWordRun(uint32_t* out, size_t n) { return lex_.ReadDWordRun(out, n); }
    size_t ReadIndexLists(uint32_t* out, size_t room, size_t lists, uint32_t base, uint32_t* firsts, size_t& used)
    {
        return lex_.ReadIndexLists(out, room, lists, base, firsts, used);
    }
    size_t Remaining() const { return lex_.Remaining(); }
    // A value and what parts it from the next: "1," or, at the least, "1-2".
    size_t MinBytesPerValue() const { return 2; }
    std::string Where() const { return lex_.Where(); }
    // Bytes of input per value and per layout entry, to reserve the document's arrays up front.
    static constexpr size_t kBytesPerValueGuess = 6;
    static constexpr size_t kBytesPerLayoutGuess = 12;

private:
    TextLexer& lex_;
    bool single_;
};

template <>
class ValueSource<BinaryLexer> {
public:
    ValueSource(BinaryLexer& lexer, int) : lex_(lexer) {}

    bool ReadInteger(int64_t& out) { return lex_.ReadInteger(out); }
    bool ReadReal(double& out, ValueType) { return lex_.ReadReal(out); }
    bool ReadString(std::string& out) { return lex_.ReadString(out); }
    size_t ReadFloatRun(uint32_t* out, size_t n) { return lex_.ReadFloatRun(out, n); }
    size_t ReadDWordRun(uint32_t* out, size_t n) { return lex_.ReadDWordRun(out, n); }
    size_t ReadIndexLists(uint32_t* out, size_t room, size_t lists, uint32_t base, uint32_t* firsts, size_t& used)
    {
        return lex_.ReadIndexLists(out, room, lists, base, firsts, used);
    }
    size_t Remaining() const { return lex_.Remaining(); }
    size_t MinBytesPerValue() const { return 4; }
    std::string Where() const { return lex_.Where(); }
    static constexpr size_t kBytesPerValueGuess = 4;
    static constexpr size_t kBytesPerLayoutGuess = 8;

private:
    BinaryLexer& lex_;
};

// The file body: templates and data objects at top level; an object is its template name, an
// optional name, "{", an optional GUID, the values its template says, then child objects and
// references ("{ name <guid> }") up to "}".
template <GrammarLexer Lexer>
class BodyParser {
public:
    BodyParser(Lexer& lexer, size_t bufferSize, DocumentData& doc)
        : lex_(lexer), doc_(doc), source_(lex_, doc.floatBits), members_(doc, source_, LayoutBudget(bufferSize))
    {
        // Growing these by doubling costs more than the parse itself on large files. The values
        // have room for long arrays to end at a huge page too (address space only: pages are made
        // where values are written).
        const size_t values = bufferSize / Source::kBytesPerValueGuess;
        doc.values.reserve(doc.values.size() + values + std::min(2 * values, kRunRoom));
        doc.layout.reserve(doc.layout.size() + bufferSize / Source::kBytesPerLayoutGuess);
        members_.EndRunsAtPages();
    }

    Status Parse()
    {
        for (;;) {
            lex_.SkipSeparators();
            if (lex_.AtEnd())
                break;
            if (lex_.TakeTemplateKeyword()) {
                Template t;
                if (Status s = ParseTemplate(lex_, t); !s)
                    return s;
                pending_.push_back(std::move(t));
                continue;
            }
            std::string_view templateName;
            if (!lex_.TakeIdentifier(templateName))
                return Fail("expected a template or a data object, not " + lex_.DescribeNext());
            if (Status s = FlushTemplates(); !s)
                return s;
            uint32_t index = 0;
            if (Status s = ParseObject(templateName, kNone, 0, index); !s)
                return s;
            doc_.topLevel.push_back(index);
        }
        return FlushTemplates();
    }

private:
    using Source = ValueSource<Lexer>;
    // Values of room for long arrays to end at a huge page: 32 of them.
    static constexpr size_t kRunRoom = 32 * kRunCells;

    Status Fail(const std::string& what) const { return Status::Error(lex_.Where() + ": " + what); }

    // Registers the templates defined since the last data object. They are registered as a group,
    // so that a template may use one defined after it in the same group.
    Status FlushTemplates()
    {
        if (pending_.empty())
            return Status::Ok();
        std::vector<const Template*> added;
        const Status s = doc_.templates->Add(std::move(pending_), &added);
        pending_.clear();
        if (!s)
            return Fail(s.Message());
        doc_.fileTemplates.insert(doc_.fileTemplates.end(), added.begin(), added.end());
        return s;
    }

    // After the object's template name.
    Status ParseObject(std::string_view templateName, uint32_t parent, int depth, uint32_t& index)
    {
        if (depth > kMaxObjectNesting)
            return Fail("objects are nested too deeply");
        std::string_view name;
        if (!lex_.AtPunct(Punct::OBrace) && !lex_.TakeName(name))
            return Fail("expected an object name or \"{\" after " + std::string(templateName));
        const std::string what = std::string(templateName) + (name.empty() ? "" : " " + std::string(name));
        if (!lex_.TakePunct(Punct::OBrace))
            return Fail("expected \"{\" to open " + what);
        std::optional<Guid> guid;
        if (lex_.AtGuid() && !lex_.TakeGuid(guid.emplace()))
            return Fail("malformed GUID in " + what);

        index = StartObject(parent, name, guid);
        if (const Template* t = doc_.templates->Find(templateName)) {
            doc_.objects[index].tmpl = t;
            if (!members_.Parse(*t, doc_.objects[index]))
                return Status::Error(members_.Error());
            if (lex_.PendingValues() > 0)
                return Fail(std::to_string(lex_.PendingValues()) + " values more than template " + t->name + " holds");
        } else {
            doc_.objects[index].templateName = doc_.AddString(templateName);
            if (Status s = ParseGeneric(doc_.objects[index]); !s)
                return s;
        }

        for (;;) {
            lex_.SkipSeparators();
            if (lex_.TakePunct(Punct::CBrace))
                return Status::Ok();
            ChildLink link;
            std::string_view childTemplate;
            if (lex_.TakePunct(Punct::OBrace)) {
                if (Status s = ParseReference(link); !s)
                    return s;
            } else if (lex_.TakeIdentifier(childTemplate)) {
                if (Status s = ParseObject(childTemplate, index, depth + 1, link.object); !s)
                    return s;
            } else if (lex_.AtEnd()) {
                return Fail(what + " is not closed");
            } else {
                return Fail("unexpected " + lex_.DescribeNext() + " after the data of " + what);
            }
            doc_.objects[index].children.push_back(std::move(link));
        }
    }

    // After the "{" of a reference: a name, a GUID or both, then "}".
    Status ParseReference(ChildLink& link)
    {
        link.isReference = true;
        std::string_view name;
        if (!lex_.AtGuid() && lex_.TakeName(name))
            link.referenceName = doc_.AddString(name);
        if (lex_.AtGuid()) {
            Guid guid;
            if (!lex_.TakeGuid(guid))
                return Fail("malformed GUID in a reference");
            link.referenceGuid = guid;
        }
        if (name.empty() && !link.referenceGuid)
            return Fail("a reference names no object");
        if (!lex_.TakePunct(Punct::CBrace))
            return Fail("expected \"}\" to close the reference to " + (name.empty() ? link.referenceGuid->ToString() : std::string(name)));
        return Status::Ok();
    }

    // An object whose template is unknown keeps its values as the file writes them.
    Status ParseGeneric(ObjectRecord& rec)
    {
        rec.valueStart = static_cast<uint32_t>(doc_.values.size());
        rec.kindStart = static_cast<uint32_t>(doc_.kinds.size());
        for (;;) {
            lex_.SkipSeparators();
            if (!lex_.AtValue())
                break;
            uint8_t kind = 0;
            int64_t integer = 0;
            double real = 0;
            std::string text;
            if (!lex_.ReadAnyValue(kind, integer, real, text))
                return Fail("malformed value");
            Scalar value{};
            if (kind == static_cast<uint8_t>(GenericValue::Kind::String))
                value.i = doc_.AddString(text);
            else if (kind == static_cast<uint8_t>(GenericValue::Kind::Real))
                value.d = real;
            else
                value.i = integer;
            if (doc_.wide.size() >= std::numeric_limits<uint32_t>::max() - 1)
                return Fail("more values than a document holds");
            doc_.values.push_back(static_cast<uint32_t>(doc_.wide.size()));
            doc_.wide.push_back(value);
            doc_.kinds.push_back(kind);
        }
        rec.valueEnd = static_cast<uint32_t>(doc_.values.size());
        return Status::Ok();
    }

    // Adds the record of a data object under parent (kNone at top level) and returns its index.
    uint32_t StartObject(uint32_t parent, std::string_view name, const std::optional<Guid>& guid)
    {
        ObjectRecord& rec = doc_.objects.emplace_back();
        rec.parent = parent;
        rec.guid = guid;
        if (!name.empty())
            rec.name = doc_.AddString(name);
        return static_cast<uint32_t>(doc_.objects.size() - 1);
    }

    Lexer& lex_;
    DocumentData& doc_;
    Source source_;
    MemberParser<Source> members_;
    std::vector<Template> pending_;
};

} // namespace

Status ParseTextBody(std::string_view buffer, size_t start, DocumentData& doc, std::function<void(const char* to)> release)
{
    TextLexer lexer(buffer, start);
    lexer.SetRelease(std::move(release));
    return BodyParser<TextLexer>(lexer, buffer.size(), doc).Parse();
}

Status ParseTextBody(std::string_view buffer, size_t start, DocumentData& doc, StreamSource source,
    std::function<void(const char* to)> release)
{
    TextLexer lexer(buffer, start);
    lexer.SetSource(source.loaded, source.ahead, std::move(source.load));
    lexer.SetRelease(std::move(release));
    const Status status = BodyParser<TextLexer>(lexer, buffer.size(), doc).Parse();
    if (lexer.Cut())
        return Status::Error(lexer.Where() + ": a name, number or string longer than " + std::to_string(lexer.Ahead())
            + " bytes");
    return status;
}

Status ParseBinaryBody(std::string_view buffer, size_t start, DocumentData& doc, std::function<void(const char* to)> release)
{
    BinaryLexer lexer(buffer, start, doc.floatBits);
    lexer.SetRelease(std::move(release));
    return BodyParser<BinaryLexer>(lexer, buffer.size(), doc).Parse();
}

Status ParseBinaryBody(std::string_view buffer, size_t start, DocumentData& doc, StreamSource source,
    std::function<void(const char* to)> release)
{
    BinaryLexer lexer(buffer, start, doc.floatBits);
    lexer.SetSource(source.loaded, source.ahead, std::move(source.load));
    lexer.SetRelease(std::move(release));
    return BodyParser<BinaryLexer>(lexer, buffer.size(), doc).Parse();
}

} // namespace xfile
