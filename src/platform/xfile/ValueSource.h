#pragma once

// The member parser's view of each lexer: primitive values one at a time (see MemberParser.h).

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/Template.h"
#include "platform/xfile/TextLexer.h"

namespace xfile {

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
    size_t Remaining() const { return lex_.Remaining(); }
    size_t MinBytesPerValue() const { return 4; }
    std::string Where() const { return lex_.Where(); }
    static constexpr size_t kBytesPerValueGuess = 4;
    static constexpr size_t kBytesPerLayoutGuess = 8;

private:
    BinaryLexer& lex_;
};

} // namespace xfile
