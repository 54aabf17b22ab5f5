/*
 * Parses one template definition from either lexer into a Template. It reads the name, an optional
 * GUID right after "{", then members and restriction clauses in any order until "}". A member is
 * an optional array keyword, a type, a name (required only for arrays) and, for arrays, one or
 * more bracketed dimensions. A dimension is either a literal count or a member name that is left
 * unresolved here. A "[" in the body starts a restriction clause: "[...]" opens the template,
 * while a comma-separated list of names restricts it. Every error message is prefixed with the
 * lexer's position.
 */
#include "platform/xfile/TemplateParser.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/TextLexer.h"

namespace xfile {

namespace {

template <GrammarLexer Lexer>
class TemplateParser {
public:
    TemplateParser(Lexer& lexer, Template& out) : lex_(lexer), out_(out) {}

    Status Parse()
    {
        std::string_view name;
        if (!lex_.TakeIdentifier(name))
            return Fail("expected a template name");
        out_.name = std::string(name);
        if (!lex_.TakePunct(Punct::OBrace))
            return Fail("expected \"{\" after template " + out_.name);
        // Only a token that looks like a GUID is parsed, so a template without one goes straight
        // to its members, and a malformed GUID fails instead of being read as a member.
        if (lex_.AtGuid() && !lex_.TakeGuid(out_.guid))
            return Fail("malformed GUID in template " + out_.name);
        for (;;) {
            // The closing brace is tested first, so an empty body ends cleanly, and AtEnd is
            // reached only when neither "}" nor "[" comes next.
            if (lex_.TakePunct(Punct::CBrace))
                return Status::Ok();
            if (lex_.TakePunct(Punct::OBracket)) {
                // Restriction clauses may repeat; each list appends to the restrictions already
                // read.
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
        TemplateMember member;
        const bool isArray = lex_.TakeArrayKeyword();
        if (!lex_.TakeMemberType(member))
            return Fail(isArray ? "expected the element type of an array in template " + out_.name
                                : "expected a member of template " + out_.name);
        std::string_view name;
        // A plain member may be unnamed and carry only its type, but an array needs a name.
        if (lex_.TakeIdentifier(name))
            member.name = std::string(name);
        else if (isArray)
            return Fail("expected the name of an array in template " + out_.name);
        // Dimensions are read only for arrays, so a "[" after a plain member is left to the ";"
        // check below, which then fails.
        while (isArray && lex_.TakePunct(Punct::OBracket)) {
            Dimension dim;
            std::string_view dimName;
            // A name here refers to a sizing member that TemplateRegistry::Add resolves later;
            // otherwise the dimension must be a literal count, so "[3]" gives literal 3 and an
            // empty member name.
            if (lex_.TakeIdentifier(dimName))
                dim.memberName = std::string(dimName);
            else if (!lex_.TakeCount(dim.literal))
                return Fail("bad array dimension in template " + out_.name);
            if (!lex_.TakePunct(Punct::CBracket))
                return Fail("expected \"]\" after an array dimension in template " + out_.name);
            member.dims.push_back(std::move(dim));
        }
        if (isArray && member.dims.empty())
            return Fail("array " + member.name + " of template " + out_.name + " has no dimension");
        if (!lex_.TakePunct(Punct::Semicolon))
            return Fail("expected \";\" after member " + member.name + " of template " + out_.name);
        out_.members.push_back(std::move(member));
        return Status::Ok();
    }

    // After the "[": "[...]" opens the template, a list of templates restricts it.
    Status ParseRestriction()
    {
        // AtPunct only looks at the token, so the loop below consumes all three dots itself.
        if (lex_.AtPunct(Punct::Dot)) {
            for (int i = 0; i < 3; ++i)
                if (!lex_.TakePunct(Punct::Dot))
                    return Fail("expected \"...\" in template " + out_.name);
            if (!lex_.TakePunct(Punct::CBracket))
                return Fail("expected \"]\" after \"...\" in template " + out_.name);
            out_.openness = Openness::Open;
            return Status::Ok();
        }
        for (;;) {
            std::string_view name;
            if (!lex_.TakeIdentifier(name))
                return Fail("expected a template name in the restrictions of template " + out_.name);
            Restriction r;
            r.name = std::string(name);
            // A name may carry its own GUID, which AllowsChild uses in place of the name unless
            // that GUID is null.
            if (lex_.AtGuid()) {
                Guid guid;
                if (!lex_.TakeGuid(guid))
                    return Fail("malformed GUID in the restrictions of template " + out_.name);
                r.guid = guid;
            }
            out_.restrictions.push_back(std::move(r));
            if (lex_.TakePunct(Punct::Comma))
                continue;
            if (lex_.TakePunct(Punct::CBracket))
                break;
            return Fail("expected \",\" or \"]\" in the restrictions of template " + out_.name);
        }
        // Open wins whatever the order: "[...]" after a list sets Open above, and a list after
        // "[...]" leaves it Open here.
        if (out_.openness != Openness::Open)
            out_.openness = Openness::Restricted;
        return Status::Ok();
    }

    Lexer& lex_;
    Template& out_;
};

} // namespace

template <GrammarLexer Lexer>
Status ParseTemplate(Lexer& lexer, Template& out)
{
    return TemplateParser<Lexer>(lexer, out).Parse();
}

// Explicit instantiations keep the parser's body in this file, so only these two lexers can be
// used with ParseTemplate.
template Status ParseTemplate(TextLexer&, Template&);
template Status ParseTemplate(BinaryLexer&, Template&);

} // namespace xfile
