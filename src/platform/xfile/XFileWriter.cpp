#include "platform/xfile/XFileWriter.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/TextLexer.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>

namespace xfile {

namespace {

// Receives an object's values in member order, with the structure the text encoding shows.
class ValueSink {
public:
    virtual ~ValueSink() = default;
    virtual void Integer(int64_t value) = 0;
    virtual void Real(double value, ValueType type) = 0;
    virtual void String(std::string_view value) = 0;
    // Between two elements of an array; structElements when they are structs.
    virtual void Separator(int depth, bool structElements, size_t nextIndex) = 0;
    virtual void EndMember(int depth) = 0;
};

void WalkStruct(const StructRef& s, ValueSink& sink, int depth)
{
    for (size_t k = 0; k < s.MemberCount(); ++k) {
        const MemberRef m = s.Member(k);
        for (size_t i = 0; i < m.Count(); ++i) {
            if (i > 0)
                sink.Separator(depth, m.Type() == ValueType::Struct, i);
            switch (m.Type()) {
            case ValueType::Struct: WalkStruct(m.Element(i), sink, depth + 1); break;
            case ValueType::String: sink.String(m.String(i).value_or("")); break;
            case ValueType::Float:
            case ValueType::Double: sink.Real(m.Real(i).value_or(0), m.Type()); break;
            default: sink.Integer(m.Integer(i).value_or(0)); break;
            }
        }
        sink.EndMember(depth);
    }
}

void WalkGeneric(const DataObject& object, ValueSink& sink)
{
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

// ---- text

class TextWriter : public ValueSink {
public:
    TextWriter(std::string& out, int floatBits) : out_(out), floatBits_(floatBits) {}

    void Integer(int64_t value) override
    {
        BeginToken();
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, r.ptr);
    }

    void Real(double value, ValueType type) override
    {
        BeginToken();
        char buffer[40];
        std::to_chars_result r;
        if (type == ValueType::Float && floatBits_ == 32)
            r = std::to_chars(buffer, buffer + sizeof buffer - 2, static_cast<float>(value));
        else
            r = std::to_chars(buffer, buffer + sizeof buffer - 2, value);
        // Always with a decimal point: readers that take "," for a decimal comma would read the
        // values "1,0" as the one number 1.0.
        const std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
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

    void String(std::string_view value) override
    {
        BeginToken();
        out_ += '"';
        for (char c : value) {
            if (c == '\\' || c == '"')
                out_ += '\\';
            out_ += c;
        }
        out_ += '"';
    }

    void Separator(int depth, bool structElements, size_t nextIndex) override
    {
        out_ += ',';
        if (depth == 0 && (structElements || nextIndex % 16 == 0))
            NewLine();
    }

    void EndMember(int depth) override
    {
        out_ += ';';
        if (depth == 0)
            NewLine();
    }

    Status WriteObject(const DataObject& object, int indent)
    {
        const std::string_view templateName = object.TemplateName();
        if (!TextLexer::IsIdentifier(templateName))
            return Status::Error("template name \"" + std::string(templateName) + "\" cannot be written as text");
        if (!object.Name().empty() && !TextLexer::IsName(object.Name()))
            return Status::Error("object name \"" + std::string(object.Name()) + "\" cannot be written as text");
        indent_ = indent;
        BeginToken();
        out_ += templateName;
        if (!object.Name().empty()) {
            out_ += ' ';
            out_ += object.Name();
        }
        out_ += " {";
        indent_ = indent + 1;
        NewLine();
        if (const auto guid = object.InstanceGuid()) {
            BeginToken();
            out_ += '<' + guid->ToString() + '>';
            NewLine();
        }
        if (object.GetTemplate())
            WalkStruct(object.Data(), *this, 0);
        else
            WalkGeneric(object, *this);
        for (size_t i = 0; i < object.ChildCount(); ++i) {
            const ChildRef child = object.Child(i);
            if (child.isReference) {
                const std::string_view name = child.object.IsValid() && !child.object.Name().empty()
                    ? child.object.Name() : child.referenceName;
                if (!name.empty() && !TextLexer::IsName(name))
                    return Status::Error("reference \"" + std::string(name) + "\" cannot be written as text");
                BeginToken();
                out_ += "{ ";
                if (!name.empty())
                    out_ += std::string(name) + ' ';
                if (child.referenceGuid)
                    out_ += '<' + child.referenceGuid->ToString() + "> ";
                out_ += '}';
                NewLine();
            } else if (child.object.IsValid()) {
                if (Status s = WriteObject(child.object, indent + 1); !s)
                    return s;
                indent_ = indent + 1;
                NewLine();
            }
        }
        indent_ = indent;
        BeginToken();
        out_ += '}';
        return Status::Ok();
    }

private:
    // Lines are indented when their first token comes, so that a closing brace can take its own depth.
    void NewLine()
    {
        out_ += '\n';
        lineStart_ = true;
    }
    void BeginToken()
    {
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

class BinaryWriter : public ValueSink {
public:
    BinaryWriter(std::string& out, int floatBits) : out_(out), floatBits_(floatBits) {}

    void Integer(int64_t value) override
    {
        if (!floats_.empty())
            FlushLists();
        integers_.push_back(static_cast<uint32_t>(value));
    }

    void Real(double value, ValueType) override
    {
        if (!integers_.empty())
            FlushLists();
        floats_.push_back(value);
    }

    void String(std::string_view value) override
    {
        FlushLists();
        Token(kTokenString);
        DWord(static_cast<uint32_t>(value.size()));
        out_ += value;
        Token(kTokenSemicolon);
    }

    void Separator(int, bool, size_t) override {}
    void EndMember(int) override {}

    void WriteTemplate(const Template& t)
    {
        Token(kTokenTemplate);
        Name(t.name);
        Token(kTokenOBrace);
        Token(kTokenGuid);
        GuidRecord(t.guid);
        for (const TemplateMember& m : t.members) {
            if (m.IsArray())
                Token(kTokenArray);
            if (m.type == ValueType::Struct) {
                Token(kTokenName);
                Name(m.structType ? m.structType->name : m.typeName, false);
            } else {
                Token(TypeToken(m.type));
            }
            if (!m.name.empty())
                Name(m.name);
            for (const Dimension& d : m.dims) {
                Token(kTokenOBracket);
                if (d.IsLiteral()) {
                    Token(kTokenInteger);
                    DWord(d.literal);
                } else {
                    Name(d.memberName);
                }
                Token(kTokenCBracket);
            }
            Token(kTokenSemicolon);
        }
        if (t.openness == Openness::Open) {
            Token(kTokenOBracket);
            Token(kTokenDot);
            Token(kTokenDot);
            Token(kTokenDot);
            Token(kTokenCBracket);
        } else if (t.openness == Openness::Restricted) {
            Token(kTokenOBracket);
            for (size_t i = 0; i < t.restrictions.size(); ++i) {
                if (i > 0)
                    Token(kTokenComma);
                Name(t.restrictions[i].name);
                if (t.restrictions[i].guid) {
                    Token(kTokenGuid);
                    GuidRecord(*t.restrictions[i].guid);
                }
            }
            Token(kTokenCBracket);
        }
        Token(kTokenCBrace);
    }

    void WriteObject(const DataObject& object)
    {
        Name(object.TemplateName());
        if (!object.Name().empty())
            Name(object.Name());
        Token(kTokenOBrace);
        if (const auto guid = object.InstanceGuid()) {
            Token(kTokenGuid);
            GuidRecord(*guid);
        }
        if (object.GetTemplate())
            WalkStruct(object.Data(), *this, 0);
        else
            WalkGeneric(object, *this);
        FlushLists();
        for (size_t i = 0; i < object.ChildCount(); ++i) {
            const ChildRef child = object.Child(i);
            if (child.isReference) {
                const std::string_view name = child.object.IsValid() && !child.object.Name().empty()
                    ? child.object.Name() : child.referenceName;
                Token(kTokenOBrace);
                if (!name.empty())
                    Name(name);
                if (child.referenceGuid) {
                    Token(kTokenGuid);
                    GuidRecord(*child.referenceGuid);
                }
                Token(kTokenCBrace);
            } else if (child.object.IsValid()) {
                WriteObject(child.object);
            }
        }
        Token(kTokenCBrace);
    }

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
    void Name(std::string_view name, bool withToken = true)
    {
        if (withToken)
            Token(kTokenName);
        DWord(static_cast<uint32_t>(name.size()));
        out_ += name;
    }
    void GuidRecord(const Guid& guid)
    {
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
    out += "xof 0303";
    out += encoding == Encoding::Text ? "txt " : "bin ";
    out += floatBits == 64 ? "0064" : "0032";
}

} // namespace

std::string TemplateText(const Template& t)
{
    std::string out = "template " + t.name + " {\n <" + t.guid.ToString() + ">\n";
    for (const TemplateMember& m : t.members) {
        out += ' ';
        if (m.IsArray())
            out += "array ";
        out += m.type == ValueType::Struct ? (m.structType ? m.structType->name : m.typeName) : std::string(TypeKeyword(m.type));
        if (!m.name.empty())
            out += ' ' + m.name;
        for (const Dimension& d : m.dims)
            out += '[' + (d.IsLiteral() ? std::to_string(d.literal) : d.memberName) + ']';
        out += ";\n";
    }
    if (t.openness == Openness::Open) {
        out += " [...]\n";
    } else if (t.openness == Openness::Restricted) {
        out += " [";
        for (size_t i = 0; i < t.restrictions.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += t.restrictions[i].name;
            if (t.restrictions[i].guid)
                out += " <" + t.restrictions[i].guid->ToString() + '>';
        }
        out += "]\n";
    }
    out += "}\n";
    return out;
}

Status WriteXFile(const Document& doc, const WriteOptions& options, std::string& out)
{
    out.clear();
    const int floatBits = options.floatBits == 64 ? 64 : 32;
    AppendHeader(out, options.encoding, floatBits);
    const std::vector<const Template*>& templates = options.templates ? *options.templates : doc.FileTemplates();
    if (options.encoding == Encoding::Text) {
        out += '\n';
        TextWriter writer(out, floatBits);
        for (const Template* t : templates)
            out += '\n' + TemplateText(*t);
        for (size_t i = 0; i < doc.TopLevelCount(); ++i) {
            out += '\n';
            if (Status s = writer.WriteObject(doc.TopLevel(i), 0); !s)
                return s;
            out += '\n';
        }
    } else {
        BinaryWriter writer(out, floatBits);
        for (const Template* t : templates)
            writer.WriteTemplate(*t);
        for (size_t i = 0; i < doc.TopLevelCount(); ++i)
            writer.WriteObject(doc.TopLevel(i));
    }
    return Status::Ok();
}

Status WriteXFileToPath(const Document& doc, const WriteOptions& options, const std::string& path)
{
    std::string bytes;
    if (Status s = WriteXFile(doc, options, bytes); !s)
        return s;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return Status::Error("cannot create " + path);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        return Status::Error("cannot write " + path);
    return Status::Ok();
}

} // namespace xfile
