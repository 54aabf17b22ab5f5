/*
 * Writes a Document as a text or binary file. Shared templates (WalkStruct, WalkGeneric,
 * WriteObject, WriteTemplate) walk templates and objects in file order and call a Sink for each
 * part: TextSink renders the parts as indented text, BinarySink as two-byte tokens and four-byte
 * DWORDs, low byte first. WriteXFile appends the header, then the templates (those from the
 * options or the document's own), then each top-level object with its data, children and
 * references in order; if any step fails the output is cleared. WriteXFileToPath opens the file
 * only after the whole output has been built.
 */
#include "platform/xfile/XFileWriter.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/TextLexer.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>

namespace xfile {

namespace {

// The structure both encodings share, said once: a Sink (TextSink, BinarySink) puts each part in
// its encoding. Values come in member order with the structure the text encoding shows.

template <class Sink>
void WalkStruct(const StructRef& s, Sink& sink, int depth)
{
    // Members follow template order; each has Count() values (more than one for an array), with a
    // Separator between elements and EndMember after the last.
    for (size_t k = 0; k < s.MemberCount(); ++k) {
        const MemberRef m = s.Member(k);
        for (size_t i = 0; i < m.Count(); ++i) {
            // i is the index of the element about to be written; TextSink uses it to break lines
            // every 16 values.
            if (i > 0)
                sink.Separator(depth, m.Type() == ValueType::Struct, i);
            switch (m.Type()) {
            // Nested structs pass depth + 1, so TextSink breaks lines only for top-level members.
            case ValueType::Struct: WalkStruct(m.Element(i), sink, depth + 1); break;
            // value_or fills in "" or 0 for an absent value, so the number of values written still
            // matches the template.
            case ValueType::String: sink.String(m.String(i).value_or("")); break;
            case ValueType::Float:
            case ValueType::Double: sink.Real(m.Real(i).value_or(0), m.Type()); break;
            default: sink.Integer(m.Integer(i).value_or(0)); break;
            }
        }
        sink.EndMember(depth);
    }
}

template <class Sink>
void WalkGeneric(const DataObject& object, Sink& sink)
{
    // Each generic value is closed with EndMember(0), so in text every value ends with ";" on its
    // own line; reals go out as Double, so TextSink never narrows them to float.
    for (size_t i = 0; i < object.GenericValueCount(); ++i) {
        const GenericValue v = *object.GenericValueAt(i);
        if (v.kind == GenericValue::Kind::String)
            sink.String(v.string);
        else if (v.kind == GenericValue::Kind::Real)
            sink.Real(v.real, ValueType::Double);
        else
            sink.Integer(v.integer);
        sink.EndMember(0);
    }
}

template <class Sink>
Status WriteObject(Sink& sink, const DataObject& object)
{
    // An object whose data was taken out fails the whole write rather than being skipped.
    if (object.IsTaken())
        return Status::Error(std::string(object.TemplateName()) + " " + std::string(object.Name())
            + ": its data was taken out of the document");
    if (Status s = sink.BeginObject(object.TemplateName(), object.Name()); !s)
        return s;
    // The GUID is written right after the object opens, which is the only place the text reader
    // looks for it.
    if (const auto guid = object.InstanceGuid())
        sink.InstanceGuid(*guid);
    if (object.GetTemplate())
        WalkStruct(object.Data(), sink, 0);
    else
        WalkGeneric(object, sink);
    // BinarySink flushes its buffered value lists here, so the values come before the child
    // tokens; TextSink has nothing to do.
    sink.EndData();
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        const ChildRef child = object.Child(i);
        // References write the target's current name when it has one, falling back to the name
        // read from the file; a child object that is not valid is skipped without error.
        if (child.isReference) {
            // The target's own name when it is in the document: it may have been renamed.
            const std::string_view name = child.object.IsValid() && !child.object.Name().empty()
                ? child.object.Name() : child.referenceName;
            if (Status s = sink.Reference(name, child.referenceGuid); !s)
                return s;
        } else if (child.object.IsValid()) {
            if (Status s = WriteObject(sink, child.object); !s)
                return s;
        }
    }
    sink.EndObject();
    return Status::Ok();
}

std::string_view MemberTypeName(const TemplateMember& m)
{
    // A struct-typed member is named by its resolved structType when there is one, otherwise by
    // the type name as it was written.
    return m.structType ? std::string_view(m.structType->name) : std::string_view(m.typeName);
}

template <class Sink>
void WriteTemplate(Sink& sink, const Template& t)
{
    sink.BeginTemplate(t.name, t.guid);
    for (const TemplateMember& m : t.members) {
        sink.BeginMember(m);
        for (const Dimension& d : m.dims)
            sink.Dimension(d);
        sink.EndTemplateMember();
    }
    // Open templates write "[...]", restricted ones list the allowed templates, and closed ones
    // write nothing here.
    if (t.openness == Openness::Open) {
        sink.OpenTemplate();
    } else if (t.openness == Openness::Restricted) {
        sink.BeginRestrictions();
        // first is true only for the opening entry, so a comma goes only between restrictions.
        for (size_t i = 0; i < t.restrictions.size(); ++i)
            sink.Restriction(t.restrictions[i], i == 0);
        sink.EndRestrictions();
    }
    sink.EndTemplate();
}

// ---- text

class TextSink {
public:
    TextSink(std::string& out, int floatBits) : out_(out), floatBits_(floatBits) {}

    void Integer(int64_t value)
    {
        BeginToken();
        char buffer[24];
        // 24 characters is enough for any int64 value, which needs at most 20 including the sign.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, r.ptr);
    }

    void Real(double value, ValueType type)
    {
        BeginToken();
        char buffer[40];
        std::to_chars_result r;
        // Only Float members in a 32-bit file are narrowed, and their shortest form at float
        // precision is written, so 0.1f prints as "0.1" and not as its double expansion.
        if (type == ValueType::Float && floatBits_ == 32)
            r = std::to_chars(buffer, buffer + sizeof buffer - 2, static_cast<float>(value));
        else
            r = std::to_chars(buffer, buffer + sizeof buffer - 2, value);
        // Always with a decimal point: readers that take "," for a decimal comma would read the
        // values "1,0" as the one number 1.0.
        const std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
        // Text that already has a "." or is "nan" or "inf" (both contain an "n") is written as it
        // is; "1e+20" becomes "1.0e+20" and "3" becomes "3.0".
        if (text.find_first_of(".na") != std::string_view::npos) {
            out_ += text;
        } else if (const size_t e = text.find('e'); e != std::string_view::npos) {
            out_ += text.substr(0, e);
            out_ += ".0";
            out_ += text.substr(e);
        } else {
            out_ += text;
            out_ += ".0";
        }
    }

    void String(std::string_view value)
    {
        BeginToken();
        out_ += '"';
        for (char c : value) {
            // Only backslash and quote are escaped, the two escapes the lexer's ReadString undoes;
            // other bytes, newlines included, go out raw.
            if (c == '\\' || c == '"')
                out_ += '\\';
            out_ += c;
        }
        out_ += '"';
    }

    // Between two elements of an array; structElements when they are structs.
    void Separator(int depth, bool structElements, size_t nextIndex)
    {
        out_ += ',';
        // At top level a line break comes before every struct element and before every 16th value,
        // giving 16 values to a line; nested arrays stay on one line.
        if (depth == 0 && (structElements || nextIndex % 16 == 0))
            NewLine();
    }

    void EndMember(int depth)
    {
        out_ += ';';
        // Inside structs members are closed by ";" on the same line.
        if (depth == 0)
            NewLine();
    }

    Status BeginObject(std::string_view templateName, std::string_view name)
    {
        // Names are checked against the lexer's rules before anything is appended, so a failing
        // object leaves out_ unchanged.
        if (!TextLexer::IsIdentifier(templateName))
            return Status::Error("template name \"" + std::string(templateName) + "\" cannot be written as text");
        if (!name.empty() && !TextLexer::IsName(name))
            return Status::Error("object name \"" + std::string(name) + "\" cannot be written as text");
        BeginToken();
        out_ += templateName;
        if (!name.empty()) {
            out_ += ' ';
            out_ += name;
        }
        out_ += " {";
        // Each nesting level indents by one more space, applied when the next token begins.
        ++indent_;
        NewLine();
        return Status::Ok();
    }

    void InstanceGuid(const Guid& guid)
    {
        BeginToken();
        out_ += '<' + guid.ToString() + '>';
        NewLine();
    }

    void EndData() {}

    Status Reference(std::string_view name, const std::optional<Guid>& guid)
    {
        if (!name.empty() && !TextLexer::IsName(name))
            return Status::Error("reference \"" + std::string(name) + "\" cannot be written as text");
        BeginToken();
        out_ += "{ ";
        // A reference comes out as "{ name <guid> }", either part left out when absent.
        if (!name.empty())
            out_ += std::string(name) + ' ';
        if (guid)
            out_ += '<' + guid->ToString() + "> ";
        out_ += '}';
        NewLine();
        return Status::Ok();
    }

    // A closing brace takes its own depth; each object ends its line.
    void EndObject()
    {
        // The indent drops before the brace is placed, so "}" lines up with the line that opened
        // its object.
        --indent_;
        BeginToken();
        out_ += '}';
        NewLine();
    }

    // Templates use a fixed one-space indent and are only written at top level, outside any
    // object.
    void BeginTemplate(const std::string& name, const Guid& guid) { out_ += "template " + name + " {\n <" + guid.ToString() + ">\n"; }
    void BeginMember(const TemplateMember& m)
    {
        out_ += m.IsArray() ? " array " : " ";
        out_ += m.type == ValueType::Struct ? MemberTypeName(m) : TypeKeyword(m.type);
        if (!m.name.empty())
            out_ += ' ' + m.name;
    }
    // A dimension is either a literal count or the name of the member that holds it.
    void Dimension(const xfile::Dimension& d) { out_ += '[' + (d.IsLiteral() ? std::to_string(d.literal) : d.memberName) + ']'; }
    void EndTemplateMember() { out_ += ";\n"; }
    void OpenTemplate() { out_ += " [...]\n"; }
    void BeginRestrictions() { out_ += " ["; }
    void Restriction(const xfile::Restriction& r, bool first)
    {
        if (!first)
            out_ += ", ";
        out_ += r.name;
        if (r.guid)
            out_ += " <" + r.guid->ToString() + '>';
    }
    void EndRestrictions() { out_ += "]\n"; }
    void EndTemplate() { out_ += "}\n"; }

private:
    // Lines are indented when their first token comes, so that a closing brace can take its own depth.
    void NewLine()
    {
        out_ += '\n';
        lineStart_ = true;
    }
    void BeginToken()
    {
        // Indentation waits for a line's first token, so empty lines get no spaces.
        if (lineStart_)
            out_.append(static_cast<size_t>(indent_), ' ');
        lineStart_ = false;
    }

    std::string& out_;
    int floatBits_;
    int indent_ = 0;
    bool lineStart_ = true;
};

// ---- binary

class BinarySink {
public:
    BinarySink(std::string& out, int floatBits) : out_(out), floatBits_(floatBits) {}

    void Integer(int64_t value)
    {
        // Integers and floats are buffered into runs, and a change of kind flushes the other run
        // first, so order is kept: 1, 2, 0.5, 3 becomes an integer list of 2, a float list of 1
        // and an integer list of 1.
        if (!floats_.empty())
            FlushLists();
        // Binary integer lists hold DWORDs, so only the low 32 bits of the value are kept.
        integers_.push_back(static_cast<uint32_t>(value));
    }

    void Real(double value, ValueType)
    {
        if (!integers_.empty())
            FlushLists();
        floats_.push_back(value);
    }

    void String(std::string_view value)
    {
        // A string ends any pending run and is written as a string token, its length as a DWORD,
        // its bytes and a semicolon token.
        FlushLists();
        Token(kTokenString);
        DWord(static_cast<uint32_t>(value.size()));
        out_ += value;
        Token(kTokenSemicolon);
    }

    void Separator(int, bool, size_t) {}
    void EndMember(int) {}

    // The binary encoding carries each name with its length, so names are not checked here as they
    // are for text.
    Status BeginObject(std::string_view templateName, std::string_view name)
    {
        Name(templateName);
        if (!name.empty())
            Name(name);
        Token(kTokenOBrace);
        return Status::Ok();
    }

    void InstanceGuid(const Guid& guid)
    {
        Token(kTokenGuid);
        GuidRecord(guid);
    }

    void EndData() { FlushLists(); }

    Status Reference(std::string_view name, const std::optional<Guid>& guid)
    {
        Token(kTokenOBrace);
        if (!name.empty())
            Name(name);
        if (guid)
            InstanceGuid(*guid);
        Token(kTokenCBrace);
        return Status::Ok();
    }

    void EndObject() { Token(kTokenCBrace); }

    // A template is written as its token, its name, an opening brace and its GUID, the GUID
    // through InstanceGuid so that it gets its own GUID token.
    void BeginTemplate(const std::string& name, const Guid& guid)
    {
        Token(kTokenTemplate);
        Name(name);
        Token(kTokenOBrace);
        InstanceGuid(guid);
    }
    void BeginMember(const TemplateMember& m)
    {
        if (m.IsArray())
            Token(kTokenArray);
        if (m.type == ValueType::Struct)
            Name(MemberTypeName(m));
        else
            Token(TypeToken(m.type));
        if (!m.name.empty())
            Name(m.name);
    }
    void Dimension(const xfile::Dimension& d)
    {
        Token(kTokenOBracket);
        if (d.IsLiteral()) {
            Token(kTokenInteger);
            DWord(d.literal);
        } else {
            Name(d.memberName);
        }
        Token(kTokenCBracket);
    }
    void EndTemplateMember() { Token(kTokenSemicolon); }
    void OpenTemplate()
    {
        for (uint16_t token : {kTokenOBracket, kTokenDot, kTokenDot, kTokenDot, kTokenCBracket})
            Token(token);
    }
    void BeginRestrictions() { Token(kTokenOBracket); }
    void Restriction(const xfile::Restriction& r, bool first)
    {
        if (!first)
            Token(kTokenComma);
        Name(r.name);
        if (r.guid)
            InstanceGuid(*r.guid);
    }
    void EndRestrictions() { Token(kTokenCBracket); }
    void EndTemplate() { Token(kTokenCBrace); }

private:
    static uint16_t TypeToken(ValueType type)
    {
        switch (type) {
        case ValueType::Word: return kTokenWord;
        case ValueType::DWord: return kTokenDWord;
        case ValueType::Float: return kTokenFloat;
        case ValueType::Double: return kTokenDouble;
        case ValueType::Char: return kTokenChar;
        case ValueType::UChar: return kTokenUChar;
        case ValueType::SWord: return kTokenSWord;
        case ValueType::SDWord: return kTokenSDWord;
        // Every type not listed, strings included, maps to kTokenLpstr.
        default: return kTokenLpstr;
        }
    }

    void Raw(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }
    void Token(uint16_t token)
    {
        const unsigned char bytes[2] = {static_cast<unsigned char>(token), static_cast<unsigned char>(token >> 8)};
        Raw(bytes, 2);
    }
    void DWord(uint32_t value)
    {
        unsigned char bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        Raw(bytes, 4);
    }
    void Name(std::string_view name)
    {
        Token(kTokenName);
        DWord(static_cast<uint32_t>(name.size()));
        out_ += name;
    }
    void GuidRecord(const Guid& guid)
    {
        // A GUID record is data1 as a DWORD, data2 and data3 as 16-bit values, then the 8 raw
        // bytes of data4: 16 bytes in all.
        DWord(guid.data1);
        Token(guid.data2);
        Token(guid.data3);
        Raw(guid.data4.data(), 8);
    }

    void FlushLists()
    {
        if (!integers_.empty()) {
            Token(kTokenIntegerList);
            DWord(static_cast<uint32_t>(integers_.size()));
            for (uint32_t v : integers_)
                DWord(v);
            integers_.clear();
        }
        if (!floats_.empty()) {
            Token(kTokenFloatList);
            DWord(static_cast<uint32_t>(floats_.size()));
            for (double v : floats_) {
                // The list's count is the number of values, not of DWORDs: in a 64-bit file two
                // doubles take a count of 2 and then 16 bytes, each double low half first.
                if (floatBits_ == 64) {
                    uint64_t bits = 0;
                    std::memcpy(&bits, &v, 8);
                    DWord(static_cast<uint32_t>(bits));
                    DWord(static_cast<uint32_t>(bits >> 32));
                } else {
                    const float f = static_cast<float>(v);
                    uint32_t bits = 0;
                    std::memcpy(&bits, &f, 4);
                    DWord(bits);
                }
            }
            floats_.clear();
        }
    }

    std::string& out_;
    int floatBits_;
    std::vector<uint32_t> integers_;
    std::vector<double> floats_;
};

void AppendHeader(std::string& out, Encoding encoding, int floatBits)
{
    // The header is 16 bytes: "xof 0303", "txt " or "bin ", and "0032" or "0064"; this writer
    // never produces the compressed formats.
    out += "xof 0303";
    out += encoding == Encoding::Text ? "txt " : "bin ";
    out += floatBits == 64 ? "0064" : "0032";
}

} // namespace

std::string TemplateText(const Template& t)
{
    std::string out;
    // Template text never contains real values, so the float width passed here has no effect.
    TextSink sink(out, 32);
    WriteTemplate(sink, t);
    return out;
}

namespace {

template <class Sink>
Status WriteBody(const Document& doc, const std::vector<const Template*>& templates, Sink& sink, std::string& out,
    std::string_view gap)
{
    for (const Template* t : templates) {
        // gap puts a blank line before each template and top-level object in text; binary uses no
        // gap.
        out += gap;
        WriteTemplate(sink, *t);
    }
    for (size_t i = 0; i < doc.TopLevelCount(); ++i) {
        out += gap;
        if (Status s = WriteObject(sink, doc.TopLevel(i)); !s)
            return s;
    }
    return Status::Ok();
}

} // namespace

Status WriteXFile(const Document& doc, const WriteOptions& options, std::string& out)
{
    out.clear();
    // Any float width other than 64 is written as 32.
    const int floatBits = options.floatBits == 64 ? 64 : 32;
    AppendHeader(out, options.encoding, floatBits);
    // Templates given in the options replace the document's own list instead of adding to it.
    const std::vector<const Template*>& templates = options.templates ? *options.templates : doc.FileTemplates();
    Status s;
    if (options.encoding == Encoding::Text) {
        // Ends the header line in text; binary tokens follow the header directly.
        out += '\n';
        TextSink sink(out, floatBits);
        s = WriteBody(doc, templates, sink, out, "\n");
    } else {
        BinarySink sink(out, floatBits);
        s = WriteBody(doc, templates, sink, out, "");
    }
    if (!s)
        out.clear();
    return s;
}

Status WriteXFileToPath(const Document& doc, const WriteOptions& options, const std::string& path)
{
    std::string bytes;
    if (Status s = WriteXFile(doc, options, bytes); !s)
        return s;
    // The file is created only once the whole output exists, and trunc replaces any earlier
    // contents.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return Status::Error("cannot create " + path);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checking the stream after close also catches errors raised while the buffered bytes were
    // flushed.
    if (!file)
        return Status::Error("cannot write " + path);
    return Status::Ok();
}

} // namespace xfile
