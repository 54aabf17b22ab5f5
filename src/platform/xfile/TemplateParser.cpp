#include "platform/xfile/TemplateParser.h"

#include "platform/xfile/TextCase.h"

#include <cctype>

namespace xfile {

namespace {

void SetMemberType(TemplateMember& member, std::string_view typeWord)
{
    if (const auto type = TypeFromKeyword(typeWord)) {
        member.type = *type;
    } else {
        member.type = ValueType::Struct;
        member.typeName = std::string(typeWord);
    }
}

// ---- text

class TextTemplateParser {
public:
    TextTemplateParser(TextLexer& lexer, Template& out) : lex_(lexer), out_(out) {}

    Status Parse()
    {
        lex_.SkipSpace();
        std::string_view name;
        if (!lex_.ReadIdentifier(name))
            return Fail("expected a template name");
        out_.name = std::string(name);
        lex_.SkipSpace();
        if (!lex_.Consume('{'))
            return Fail("expected \"{\" after template " + out_.name);
        lex_.SkipSpace();
        if (lex_.Peek() == '<' && !lex_.ReadGuid(out_.guid))
            return Fail("malformed GUID in template " + out_.name);
        for (;;) {
            lex_.SkipSpace();
            const char c = lex_.Peek();
            if (lex_.Consume('}'))
                return Status::Ok();
            if (c == '[') {
                if (Status s = ParseRestriction(); !s)
                    return s;
                continue;
            }
            if (lex_.AtEnd())
                return Fail("template " + out_.name + " is not closed");
            if (Status s = ParseMember(); !s)
                return s;
        }
    }

private:
    Status Fail(const std::string& what) const { return Status::Error(lex_.Where() + ": " + what); }

    Status ParseMember()
    {
        std::string_view word;
        if (!lex_.ReadIdentifier(word))
            return Fail("expected a member of template " + out_.name);
        TemplateMember member;
        const bool isArray = EqualsNoCase(word, "array");
        if (isArray) {
            lex_.SkipSpace();
            if (!lex_.ReadIdentifier(word))
                return Fail("expected the element type of an array in template " + out_.name);
        }
        SetMemberType(member, word);
        lex_.SkipSpace();
        std::string_view name;
        if (lex_.ReadIdentifier(name))
            member.name = std::string(name);
        else if (isArray)
            return Fail("expected the name of an array in template " + out_.name);
        if (isArray) {
            lex_.SkipSpace();
            while (lex_.Consume('[')) {
                lex_.SkipSpace();
                Dimension dim;
                if (lex_.AtIdentifierStart()) {
                    std::string_view dimName;
                    lex_.ReadIdentifier(dimName);
                    dim.memberName = std::string(dimName);
                } else {
                    int64_t literal = 0;
                    if (!lex_.ReadInteger(literal) || literal < 0 || literal > 0xFFFFFFFFll)
                        return Fail("bad array dimension in template " + out_.name);
                    dim.literal = static_cast<uint32_t>(literal);
                }
                lex_.SkipSpace();
                if (!lex_.Consume(']'))
                    return Fail("expected \"]\" after an array dimension in template " + out_.name);
                member.dims.push_back(std::move(dim));
                lex_.SkipSpace();
            }
            if (member.dims.empty())
                return Fail("array " + member.name + " of template " + out_.name + " has no dimension");
        }
        lex_.SkipSpace();
        if (!lex_.Consume(';'))
            return Fail("expected \";\" after member " + member.name + " of template " + out_.name);
        out_.members.push_back(std::move(member));
        return Status::Ok();
    }

    Status ParseRestriction()
    {
        lex_.Consume('[');
        lex_.SkipSpace();
        if (lex_.Peek() == '.') {
            for (int i = 0; i < 3; ++i) {
                lex_.SkipSpace();
                if (!lex_.Consume('.'))
                    return Fail("expected \"...\" in template " + out_.name);
            }
            lex_.SkipSpace();
            if (!lex_.Consume(']'))
                return Fail("expected \"]\" after \"...\" in template " + out_.name);
            out_.openness = Openness::Open;
            return Status::Ok();
        }
        for (;;) {
            lex_.SkipSpace();
            std::string_view name;
            if (!lex_.ReadIdentifier(name))
                return Fail("expected a template name in the restrictions of template " + out_.name);
            Restriction r;
            r.name = std::string(name);
            lex_.SkipSpace();
            if (lex_.Peek() == '<') {
                Guid guid;
                if (!lex_.ReadGuid(guid))
                    return Fail("malformed GUID in the restrictions of template " + out_.name);
                r.guid = guid;
                lex_.SkipSpace();
            }
            out_.restrictions.push_back(std::move(r));
            if (lex_.Consume(','))
                continue;
            if (lex_.Consume(']'))
                break;
            return Fail("expected \",\" or \"]\" in the restrictions of template " + out_.name);
        }
        if (out_.openness != Openness::Open)
            out_.openness = Openness::Restricted;
        return Status::Ok();
    }

    TextLexer& lex_;
    Template& out_;
};

// ---- binary

std::optional<ValueType> TypeFromToken(uint16_t token)
{
    switch (token) {
    case kTokenWord: return ValueType::Word;
    case kTokenDWord: return ValueType::DWord;
    case kTokenFloat: return ValueType::Float;
    case kTokenDouble: return ValueType::Double;
    case kTokenChar: return ValueType::Char;
    case kTokenUChar: return ValueType::UChar;
    case kTokenSWord: return ValueType::SWord;
    case kTokenSDWord: return ValueType::SDWord;
    case kTokenLpstr:
    case kTokenUnicode:
    case kTokenCString: return ValueType::String;
    default: return std::nullopt;
    }
}

class BinaryTemplateParser {
public:
    BinaryTemplateParser(BinaryLexer& lexer, Template& out) : lex_(lexer), out_(out) {}

    Status Parse()
    {
        std::string_view name;
        uint16_t token = 0;
        if (!lex_.ReadToken(token) || token != kTokenName || !lex_.ReadNameRecord(name))
            return Fail("expected a template name");
        out_.name = std::string(name);
        if (!lex_.ReadToken(token) || token != kTokenOBrace)
            return Fail("expected \"{\" after template " + out_.name);
        if (lex_.PeekToken(token) && token == kTokenGuid) {
            lex_.ReadToken(token);
            if (!lex_.ReadGuidRecord(out_.guid))
                return Fail("truncated GUID in template " + out_.name);
        }
        for (;;) {
            if (!lex_.PeekToken(token))
                return Fail("template " + out_.name + " is not closed");
            if (token == kTokenCBrace) {
                lex_.ReadToken(token);
                return Status::Ok();
            }
            Status s = token == kTokenOBracket ? ParseRestriction() : ParseMember();
            if (!s)
                return s;
        }
    }

private:
    Status Fail(const std::string& what) const { return Status::Error(lex_.Where() + ": " + what); }

    bool ReadType(TemplateMember& member)
    {
        uint16_t token = 0;
        if (!lex_.ReadToken(token))
            return false;
        if (const auto type = TypeFromToken(token)) {
            member.type = *type;
            return true;
        }
        std::string_view name;
        if (token != kTokenName || !lex_.ReadNameRecord(name))
            return false;
        member.type = ValueType::Struct;
        member.typeName = std::string(name);
        return true;
    }

    Status ParseMember()
    {
        uint16_t token = 0;
        lex_.PeekToken(token);
        TemplateMember member;
        const bool isArray = token == kTokenArray;
        if (isArray)
            lex_.ReadToken(token);
        if (!ReadType(member))
            return Fail("expected a member type in template " + out_.name);
        std::string_view name;
        if (lex_.PeekToken(token) && token == kTokenName) {
            lex_.ReadToken(token);
            if (!lex_.ReadNameRecord(name))
                return Fail("truncated member name in template " + out_.name);
            member.name = std::string(name);
        } else if (isArray) {
            return Fail("expected the name of an array in template " + out_.name);
        }
        while (isArray && lex_.PeekToken(token) && token == kTokenOBracket) {
            lex_.ReadToken(token);
            Dimension dim;
            if (!lex_.ReadToken(token))
                return Fail("truncated array dimension in template " + out_.name);
            if (token == kTokenInteger) {
                uint32_t literal = 0;
                if (!lex_.ReadDWord(literal))
                    return Fail("truncated array dimension in template " + out_.name);
                dim.literal = literal;
            } else if (token == kTokenName) {
                std::string_view dimName;
                if (!lex_.ReadNameRecord(dimName))
                    return Fail("truncated array dimension in template " + out_.name);
                dim.memberName = std::string(dimName);
            } else {
                return Fail("bad array dimension in template " + out_.name);
            }
            if (!lex_.ReadToken(token) || token != kTokenCBracket)
                return Fail("expected \"]\" after an array dimension in template " + out_.name);
            member.dims.push_back(std::move(dim));
        }
        if (isArray && member.dims.empty())
            return Fail("array " + member.name + " of template " + out_.name + " has no dimension");
        if (!lex_.ReadToken(token) || token != kTokenSemicolon)
            return Fail("expected \";\" after member " + member.name + " of template " + out_.name);
        out_.members.push_back(std::move(member));
        return Status::Ok();
    }

    Status ParseRestriction()
    {
        uint16_t token = 0;
        lex_.ReadToken(token); // "["
        if (lex_.PeekToken(token) && token == kTokenDot) {
            for (int i = 0; i < 3; ++i)
                if (!lex_.ReadToken(token) || token != kTokenDot)
                    return Fail("expected \"...\" in template " + out_.name);
            if (!lex_.ReadToken(token) || token != kTokenCBracket)
                return Fail("expected \"]\" after \"...\" in template " + out_.name);
            out_.openness = Openness::Open;
            return Status::Ok();
        }
        for (;;) {
            std::string_view name;
            if (!lex_.ReadToken(token) || token != kTokenName || !lex_.ReadNameRecord(name))
                return Fail("expected a template name in the restrictions of template " + out_.name);
            Restriction r;
            r.name = std::string(name);
            if (lex_.PeekToken(token) && token == kTokenGuid) {
                lex_.ReadToken(token);
                Guid guid;
                if (!lex_.ReadGuidRecord(guid))
                    return Fail("truncated GUID in the restrictions of template " + out_.name);
                r.guid = guid;
            }
            out_.restrictions.push_back(std::move(r));
            if (!lex_.ReadToken(token))
                return Fail("restrictions of template " + out_.name + " are not closed");
            if (token == kTokenComma)
                continue;
            if (token == kTokenCBracket)
                break;
            return Fail("expected \",\" or \"]\" in the restrictions of template " + out_.name);
        }
        if (out_.openness != Openness::Open)
            out_.openness = Openness::Restricted;
        return Status::Ok();
    }

    BinaryLexer& lex_;
    Template& out_;
};

} // namespace

Status ParseTextTemplate(TextLexer& lexer, Template& out)
{
    return TextTemplateParser(lexer, out).Parse();
}

Status ParseBinaryTemplate(BinaryLexer& lexer, Template& out)
{
    return BinaryTemplateParser(lexer, out).Parse();
}

} // namespace xfile
