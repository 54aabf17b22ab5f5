#pragma once

// What the one .x grammar (BodyParser, TemplateParser) asks of a lexer. TextLexer and BinaryLexer
// both answer it; the text one skips blanks and comments before each question.

#include "platform/xfile/Guid.h"
#include "platform/xfile/Template.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace xfile {

// Punctuation the grammar itself uses (data values have their own separators).
enum class Punct : uint8_t { OBrace, CBrace, OBracket, CBracket, Comma, Semicolon, Dot };

template <class L>
concept GrammarLexer = requires(L& lex, const L& clex, Punct p, std::string_view& word, Guid& guid,
    TemplateMember& member, uint32_t& count, uint8_t& kind, int64_t& integer, double& real, std::string& text) {
    { lex.AtEnd() } -> std::same_as<bool>;
    { clex.Where() } -> std::same_as<std::string>;
    // The next token, for messages.
    { lex.DescribeNext() } -> std::same_as<std::string>;
    // "," and ";" between objects, members and values.
    lex.SkipSeparators();
    { lex.AtPunct(p) } -> std::same_as<bool>;
    { lex.TakePunct(p) } -> std::same_as<bool>;
    { lex.TakeTemplateKeyword() } -> std::same_as<bool>;
    { lex.TakeArrayKeyword() } -> std::same_as<bool>;
    // Template, member and type names.
    { lex.TakeIdentifier(word) } -> std::same_as<bool>;
    // Object names and the names in references.
    { lex.TakeName(word) } -> std::same_as<bool>;
    { lex.AtGuid() } -> std::same_as<bool>;
    // After AtGuid(): false when the GUID is malformed or cut short.
    { lex.TakeGuid(guid) } -> std::same_as<bool>;
    // A member's type: a primitive type or the name of a template.
    { lex.TakeMemberType(member) } -> std::same_as<bool>;
    // A literal array dimension.
    { lex.TakeCount(count) } -> std::same_as<bool>;
    // Values of an object whose template is unknown: kind as GenericValue::Kind.
    { lex.AtValue() } -> std::same_as<bool>;
    { lex.ReadAnyValue(kind, integer, real, text) } -> std::same_as<bool>;
    // Values read ahead that the object's template did not take.
    { clex.PendingValues() } -> std::convertible_to<uint32_t>;
};

// Sets member's type from a type keyword or, failing that, a template name.
inline void SetMemberType(TemplateMember& member, std::string_view typeWord)
{
    if (const auto type = TypeFromKeyword(typeWord)) {
        member.type = *type;
    } else {
        member.type = ValueType::Struct;
        member.typeName = std::string(typeWord);
    }
}

} // namespace xfile
