/*
 * Reads the body of a binary-encoded file into a DocumentData. At top level each token starts
 * either a template definition or a data object; templates are held in pending_ and registered as
 * a group just before the next data object, or at the end. Each object is parsed recursively: its
 * optional name and GUID, then its values, then its child objects and references up to the closing
 * brace. Values go through the member parser when the template is known, and are kept as tagged
 * generic values when it is not. BinarySource hands the member parser the same lexer, so both read
 * from one position, and every failure carries the lexer's offset.
 */
#include "platform/xfile/BodyParsers.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/MemberParser.h"
#include "platform/xfile/TemplateParser.h"

namespace xfile {

namespace {

// Forwards value reads to the lexer. ReadReal ignores the ValueType because the lexer decides how
// each real is decoded. Each value is reported as taking at least 4 bytes.
class BinarySource {
public:
    explicit BinarySource(BinaryLexer& lexer) : lex_(lexer) {}

    bool ReadInteger(int64_t& out) { return lex_.ReadInteger(out); }
    bool ReadReal(double& out, ValueType) { return lex_.ReadReal(out); }
    bool ReadString(std::string& out) { return lex_.ReadString(out); }
    size_t Remaining() const { return lex_.Remaining(); }
    size_t MinBytesPerValue() const { return 4; }
    std::string Where() const { return lex_.Where(); }

private:
    BinaryLexer& lex_;
};

class BinaryFileParser {
public:
    BinaryFileParser(std::string_view buffer, size_t start, DocumentData& doc)
        : lex_(buffer, start, doc.floatBits), doc_(doc), source_(lex_),
          members_(doc, source_, LayoutBudget(buffer.size()))
    {
        // Growing these by doubling costs more than the parse itself on large files.
        doc.values.reserve(doc.values.size() + buffer.size() / 4);
        // For a 1000-byte buffer, this reserves room for 250 more values and 125 more layout
        // entries.
        doc.layout.reserve(doc.layout.size() + buffer.size() / 8);
    }

    Status Parse()
    {
        while (!lex_.AtEnd()) {
            uint16_t token = 0;
            // A token needs two bytes, so one odd trailing byte fails here.
            if (!lex_.ReadToken(token))
                return Fail("truncated token");
            if (token == kTokenTemplate) {
                Template t;
                if (Status s = ParseBinaryTemplate(lex_, t); !s)
                    return s;
                pending_.push_back(std::move(t));
                continue;
            }
            std::string_view templateName;
            if (token != kTokenName || !lex_.ReadNameRecord(templateName))
                return Fail("expected a template or a data object (token " + std::to_string(token) + ")");
            // Templates defined before this object are registered first, so that the template
            // lookup below can find them.
            if (Status s = FlushTemplates(); !s)
                return s;
            uint32_t index = 0;
            if (Status s = ParseObject(templateName, kNone, 0, index); !s)
                return s;
            doc_.topLevel.push_back(index);
        }
        // Templates after the last object are registered too, even when the file holds no objects.
        return FlushTemplates();
    }

private:
    Status Fail(const std::string& what) const { return Status::Error(lex_.Where() + ": " + what); }

    Status FlushTemplates()
    {
        const Status s = RegisterFileTemplates(doc_, pending_);
        // A success is returned unchanged; a failure keeps its message with the lexer offset put
        // in front.
        return s ? s : Fail(s.Message());
    }

    // After the object's template name.
    Status ParseObject(std::string_view templateName, uint32_t parent, int depth, uint32_t& index)
    {
        // Top-level objects have depth 0 and each child adds one, which bounds the recursion
        // through ParseObject.
        if (depth > kMaxObjectNesting)
            return Fail("objects are nested too deeply");
        uint16_t token = 0;
        std::string_view name;
        // The name is optional: it is taken only when a name token follows the template name
        // directly.
        if (lex_.PeekToken(token) && token == kTokenName) {
            lex_.ReadToken(token);
            if (!lex_.ReadNameRecord(name))
                return Fail("truncated object name");
        }
        if (!lex_.ReadToken(token) || token != kTokenOBrace)
            return Fail("expected \"{\" to open " + std::string(templateName) + " " + std::string(name));

        std::optional<Guid> guid;
        // The GUID is optional too, and is taken only when it comes right after "{".
        if (lex_.PeekToken(token) && token == kTokenGuid) {
            lex_.ReadToken(token);
            guid.emplace();
            if (!lex_.ReadGuidRecord(*guid))
                return Fail("truncated GUID");
        }
        index = StartObject(doc_, parent, name, guid);
        if (const Template* t = doc_.templates->Find(templateName)) {
            doc_.objects[index].tmpl = t;
            if (!members_.Parse(*t, doc_.objects[index]))
                return Status::Error(members_.Error());
            // An open list the members did not use up is an error. For example, a list of 5
            // integers read for a template of 4 leaves 1 pending value.
            if (lex_.PendingValues() > 0)
                return Fail(std::to_string(lex_.PendingValues()) + " values more than template " + t->name + " holds");
        } else {
            doc_.objects[index].templateName = doc_.AddString(templateName);
            if (Status s = ParseGeneric(doc_.objects[index]); !s)
                return s;
        }

        // Separators between children are skipped, and any other token ends the object with an
        // error.
        for (;;) {
            if (!lex_.ReadToken(token))
                return Fail(std::string(templateName) + " " + std::string(name) + " is not closed");
            if (token == kTokenCBrace)
                return Status::Ok();
            if (token == kTokenSemicolon || token == kTokenComma)
                continue;
            ChildLink link;
            if (token == kTokenOBrace) {
                if (Status s = ParseReference(link); !s)
                    return s;
            } else if (token == kTokenName) {
                std::string_view childTemplate;
                if (!lex_.ReadNameRecord(childTemplate))
                    return Fail("truncated template name");
                if (Status s = ParseObject(childTemplate, index, depth + 1, link.object); !s)
                    return s;
            } else {
                return Fail("unexpected token " + std::to_string(token) + " after the data of "
                    + std::string(templateName) + " " + std::string(name));
            }
            // The record is looked up by index again because parsing the child added its own
            // records to doc_.objects in between.
            doc_.objects[index].children.push_back(std::move(link));
        }
    }

    // After the "{" of a reference.
    Status ParseReference(ChildLink& link)
    {
        link.isReference = true;
        uint16_t token = 0;
        if (lex_.PeekToken(token) && token == kTokenName) {
            lex_.ReadToken(token);
            std::string_view name;
            if (!lex_.ReadNameRecord(name))
                return Fail("truncated reference");
            link.referenceName = doc_.AddString(name);
        }
        if (lex_.PeekToken(token) && token == kTokenGuid) {
            lex_.ReadToken(token);
            Guid guid;
            if (!lex_.ReadGuidRecord(guid))
                return Fail("truncated GUID in a reference");
            link.referenceGuid = guid;
        }
        // A reference may give a name, a GUID or both, but not neither.
        if (link.referenceName == kNone && !link.referenceGuid)
            return Fail("a reference names no object");
        if (!lex_.ReadToken(token) || token != kTokenCBrace)
            return Fail("expected \"}\" to close a reference");
        return Status::Ok();
    }

    Status ParseGeneric(ObjectRecord& rec)
    {
        // The object's generic values are the range from valueStart to valueEnd, and their kinds
        // start at kindStart, one kind per value.
        rec.valueStart = static_cast<uint32_t>(doc_.values.size());
        rec.kindStart = static_cast<uint32_t>(doc_.kinds.size());
        for (;;) {
            lex_.SkipSeparatorsOutsideList();
            if (!lex_.AtValue())
                break;
            uint8_t kind = 0;
            int64_t integer = 0;
            double real = 0;
            std::string text;
            if (!lex_.ReadAnyValue(kind, integer, real, text))
                return Fail("malformed value");
            Scalar value{};
            // Kind 2 stores the string's index from AddString, kind 1 the real, and anything else
            // the integer.
            if (kind == 2)
                value.i = doc_.AddString(text);
            else if (kind == 1)
                value.d = real;
            else
                value.i = integer;
            doc_.values.push_back(value);
            doc_.kinds.push_back(kind);
        }
        rec.valueEnd = static_cast<uint32_t>(doc_.values.size());
        return Status::Ok();
    }

    // The members are built in declaration order, which this order follows: source_ refers to
    // lex_, and members_ refers to source_.
    BinaryLexer lex_;
    DocumentData& doc_;
    BinarySource source_;
    MemberParser<BinarySource> members_;
    std::vector<Template> pending_;
};

} // namespace

Status ParseBinaryBody(std::string_view buffer, size_t start, DocumentData& doc)
{
    return BinaryFileParser(buffer, start, doc).Parse();
}

} // namespace xfile
