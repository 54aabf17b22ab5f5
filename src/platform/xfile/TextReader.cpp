/*
 * Parses the body of a text-encoded file into DocumentData. A TextFileParser loop reads one
 * identifier at a time: a "template" definition is parsed and queued, and any other word starts a
 * data object. Queued templates go to RegisterFileTemplates before each data object and once more
 * at the end, so an object can use templates written above it. An object whose template the
 * registry knows is filled by a MemberParser that pulls values through TextSource; otherwise
 * ParseGeneric keeps its raw values. Child objects nest recursively, and braced references become
 * ChildLinks carrying a name, a GUID or both.
 */
#include "platform/xfile/BodyParsers.h"

#include "platform/xfile/MemberParser.h"
#include "platform/xfile/TemplateParser.h"
#include "platform/xfile/TextCase.h"
#include "platform/xfile/TextLexer.h"

#include <cctype>

namespace xfile {

namespace {

// Values for the member parser. Separators are skipped before every value: the template says how
// many values an array or struct has, and exporters differ in the ";" and "," they write.
class TextSource {
public:
    // single_ is true only for files that declare 32-bit floats, and ReadReal then narrows only
    // Float members, so Double members keep full precision.
    TextSource(TextLexer& lexer, int floatBits) : lex_(lexer), single_(floatBits == 32) {}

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
    size_t Remaining() const { return lex_.Remaining(); }
    // A value and what parts it from the next: "1," or, at the least, "1-2".
    size_t MinBytesPerValue() const { return 2; }
    std::string Where() const { return lex_.Where(); }

private:
    TextLexer& lex_;
    bool single_;
};

class TextFileParser {
public:
    // source_ holds a reference to lex_ and members_ one to source_; this works because fields are
    // built in declaration order (lex_, doc_, source_, members_), so reordering the fields would
    // hand them objects not yet built.
    TextFileParser(std::string_view buffer, size_t start, DocumentData& doc)
        : lex_(buffer, start), doc_(doc), source_(lex_, doc.floatBits),
          members_(doc, source_, LayoutBudget(buffer.size()))
    {
        // Growing these by doubling costs more than the parse itself on large files.
        doc.values.reserve(doc.values.size() + buffer.size() / 6);
        // For a 1.2 MB body this reserves room for 200 000 more values and 100 000 more layout
        // entries, on top of what the document already holds.
        doc.layout.reserve(doc.layout.size() + buffer.size() / 12);
    }

    // The loop ends when only blanks, comments and separators are left, so an empty body still
    // succeeds once the queued templates are flushed.
    Status Parse()
    {
        for (;;) {
            lex_.SkipSpaceAndSeparators();
            if (lex_.AtEnd())
                break;
            std::string_view word;
            if (!lex_.ReadIdentifier(word))
                return Fail("expected a template or a data object");
            // "template" is matched without regard to case; the definition is only queued here and
            // is registered at the next data object or at the end.
            if (EqualsNoCase(word, "template")) {
                Template t;
                if (Status s = ParseTextTemplate(lex_, t); !s)
                    return s;
                pending_.push_back(std::move(t));
                continue;
            }
            // Flushing before every object means an object can use any template defined earlier in
            // the file.
            if (Status s = FlushTemplates(); !s)
                return s;
            uint32_t index = 0;
            // kNone as the parent marks a top-level object, and nesting depth starts at 0.
            if (Status s = ParseObject(word, kNone, 0, index); !s)
                return s;
            doc_.topLevel.push_back(index);
        }
        return FlushTemplates();
    }

private:
    // The position is where reading has stopped, which may lie past the start of the offending
    // token.
    Status Fail(const std::string& what) const { return Status::Error(lex_.Where() + ": " + what); }

    Status FlushTemplates()
    {
        const Status s = RegisterFileTemplates(doc_, pending_);
        // A registry failure is reported again with the current position, which lies after the
        // word that triggered the flush.
        return s ? s : Fail(s.Message());
    }

    Status ParseObject(std::string_view templateName, uint32_t parent, int depth, uint32_t& index)
    {
        // Depth starts at 0, so kMaxObjectNesting + 1 levels are accepted; one more level fails.
        if (depth > kMaxObjectNesting)
            return Fail("objects are nested too deeply");
        lex_.SkipSpace();
        std::string_view name;
        // The name is optional: "Mesh {" has none and "Mesh body {" has one; when it is left out,
        // name stays empty for StartObject and for error messages.
        if (lex_.Peek() != '{') {
            if (!lex_.ReadName(name))
                return Fail("expected an object name or \"{\" after " + std::string(templateName));
            lex_.SkipSpace();
        }
        if (!lex_.Consume('{'))
            return Fail("expected \"{\" to open " + std::string(templateName) + " " + std::string(name));

        lex_.SkipSpace();
        std::optional<Guid> guid;
        // An instance GUID may only come straight after the opening brace, before any data.
        if (lex_.Peek() == '<') {
            guid.emplace();
            if (!lex_.ReadGuid(*guid))
                return Fail("malformed GUID");
        }
        index = StartObject(doc_, parent, name, guid);
        if (const Template* t = doc_.templates->Find(templateName)) {
            doc_.objects[index].tmpl = t;
            if (!members_.Parse(*t, doc_.objects[index]))
                return Status::Error(members_.Error());
        } else {
            // With no Template to name the object, its template name is stored in the document's
            // strings.
            doc_.objects[index].templateName = doc_.AddString(templateName);
            if (Status s = ParseGeneric(doc_.objects[index]); !s)
                return s;
        }

        // After the data, children are read until "}": "{" opens a reference and an identifier a
        // nested object, with separators between them skipped.
        for (;;) {
            lex_.SkipSpaceAndSeparators();
            if (lex_.Consume('}'))
                return Status::Ok();
            if (lex_.Peek() == '{') {
                ChildLink link;
                if (Status s = ParseReference(link); !s)
                    return s;
                doc_.objects[index].children.push_back(std::move(link));
            } else if (lex_.AtIdentifierStart()) {
                std::string_view childTemplate;
                // The result can be ignored because AtIdentifierStart has just said an identifier
                // begins here.
                lex_.ReadIdentifier(childTemplate);
                ChildLink link;
                if (Status s = ParseObject(childTemplate, index, depth + 1, link.object); !s)
                    return s;
                doc_.objects[index].children.push_back(std::move(link));
            } else if (lex_.AtEnd()) {
                // Running out of text here means the object's closing brace is missing.
                return Fail(std::string(templateName) + " " + std::string(name) + " is not closed");
            } else {
                return Fail("unexpected \"" + std::string(1, lex_.Peek()) + "\" after the data of "
                    + std::string(templateName) + " " + std::string(name));
            }
        }
    }

    Status ParseReference(ChildLink& link)
    {
        // Cannot fail: the caller has already seen "{" with Peek.
        lex_.Consume('{');
        lex_.SkipSpace();
        link.isReference = true;
        std::string_view name;
        // A name is read only when the reference does not begin with "<", so "{ <guid> }" refers
        // by GUID alone and "{ name <guid> }" by both.
        if (lex_.Peek() != '<' && lex_.ReadName(name)) {
            link.referenceName = doc_.AddString(name);
            lex_.SkipSpace();
        }
        if (lex_.Peek() == '<') {
            Guid guid;
            if (!lex_.ReadGuid(guid))
                return Fail("malformed GUID in a reference");
            link.referenceGuid = guid;
            lex_.SkipSpace();
        }
        // An empty "{ }" refers to nothing and is rejected.
        if (name.empty() && !link.referenceGuid)
            return Fail("a reference names no object");
        if (!lex_.Consume('}'))
            return Fail("expected \"}\" to close the reference to " + std::string(name));
        return Status::Ok();
    }

    // An object whose template is unknown keeps its values as the file writes them.
    Status ParseGeneric(ObjectRecord& rec)
    {
        // Generic values occupy the range [valueStart, valueEnd) of doc.values, and doc.kinds
        // grows in step from kindStart, one kind for each value.
        rec.valueStart = static_cast<uint32_t>(doc_.values.size());
        rec.kindStart = static_cast<uint32_t>(doc_.kinds.size());
        for (;;) {
            lex_.SkipSpaceAndSeparators();
            Scalar value{};
            GenericValue::Kind kind;
            if (lex_.Peek() == '"') {
                std::string text;
                if (!lex_.ReadString(text))
                    return Fail("unterminated string");
                value.i = doc_.AddString(text);
                kind = GenericValue::Kind::String;
            } else if (lex_.AtNumberStart()) {
                bool isReal = false;
                int64_t integer = 0;
                double real = 0;
                if (!lex_.ReadNumber(integer, real, isReal))
                    return Fail("malformed number");
                if (isReal)
                    value.d = real;
                else
                    value.i = integer;
                kind = isReal ? GenericValue::Kind::Real : GenericValue::Kind::Integer;
            } else {
                // The first token that is neither a string nor a number ends the data and is left
                // for the child loop in ParseObject, which expects "}", "{" or an identifier.
                break;
            }
            doc_.values.push_back(value);
            doc_.kinds.push_back(static_cast<uint8_t>(kind));
        }
        rec.valueEnd = static_cast<uint32_t>(doc_.values.size());
        return Status::Ok();
    }

    TextLexer lex_;
    DocumentData& doc_;
    TextSource source_;
    MemberParser<TextSource> members_;
    std::vector<Template> pending_;
};

} // namespace

// start is where the body begins in buffer, so line numbers in messages still count from the
// buffer's start; each call builds and runs its own parser.
Status ParseTextBody(std::string_view buffer, size_t start, DocumentData& doc)
{
    return TextFileParser(buffer, start, doc).Parse();
}

} // namespace xfile
