#pragma once

#include "platform/xfile/GrammarTokens.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace xfile {

// Tokeniser for the text encoding, working in place on a memory buffer: names and strings come back
// as views or are appended to a caller's buffer, numbers are parsed straight from the text.
class TextLexer {
public:
    // text is the whole buffer (so that line numbers count from its start); reading begins at start.
    explicit TextLexer(std::string_view text, size_t start = 0);

    size_t Offset() const { return static_cast<size_t>(pos_ - begin_); }
    size_t Remaining() const { return static_cast<size_t>(fileEnd_ - pos_); }
    bool AtEnd() const { return pos_ >= end_; }
    char Peek() const { return pos_ < end_ ? *pos_ : '\0'; }

    // Whitespace and comments ("//" or "#" up to the end of the line).
    void SkipSpace() { SkipBlanks<false>(); }
    // Also the value separators "," and ";": the reader lets the template say where values end.
    void SkipSpaceAndSeparators() { SkipBlanks<true>(); }

    bool Consume(char c)
    {
        if (pos_ < end_ && *pos_ == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // What the text encoding can hold as an identifier (template, member and type names) and as an
    // object name; the writer checks names against the same rules.
    static bool IsIdentifier(std::string_view text);
    static bool IsName(std::string_view text);

    bool AtIdentifierStart() const;
    bool AtNumberStart() const;

    // A template, member or type name: a letter or "_" first, then letters, digits, "_", "-", ".".
    bool ReadIdentifier(std::string_view& out);
    // An object name: exporters put all sorts of characters in them, so anything up to whitespace or
    // punctuation of the format.
    bool ReadName(std::string_view& out);
    // "<8-4-4-4-12>", blanks allowed inside the brackets.
    bool ReadGuid(Guid& out);
    // An integer; a number written with a fraction or exponent is accepted when it is whole.
    bool ReadInteger(int64_t& out);
    // A real number; single precision when the file declares 32-bit floats.
    bool ReadReal(double& out, bool single);
    // Runs of values for the member parser (see MemberParser.h), separators skipped before each:
    // 32-bit floats as their bits, and DWORDs written as plain digits. Each stops before the first
    // value it cannot take quickly and returns how many it read.
    size_t ReadFloatRun(uint32_t* out, size_t n);
    size_t ReadDWordRun(uint32_t* out, size_t n);
    // Lists of DWORDs, each a count and that many values ("4; 0, 1, 2, 3;"), as the faces of a
    // mesh: up to `lists` of them, each written to out as its count and its values, within room
    // values in all; firsts[i] receives base plus where list i begins in out, used the values
    // written. Stops before the first list it cannot take quickly and whole; returns how many
    // lists it read.
    size_t ReadIndexLists(uint32_t* out, size_t room, size_t lists, uint32_t base, uint32_t* firsts, size_t& used);
    // A number whose type the file does not say: real when written with a fraction or exponent.
    bool ReadNumber(int64_t& integer, double& real, bool& isReal);
    // A quoted string; "\\" and "\"" are the only escapes, other backslashes stay as written.
    bool ReadString(std::string& out);
    // The body of a quoted string, without its quotes, when it has no escapes (false otherwise).
    bool ReadPlainString(std::string_view& out);

    // The grammar's questions (see GrammarTokens.h); each skips blanks and comments first.
    void SkipSeparators() { SkipSpaceAndSeparators(); }
    bool AtPunct(Punct p);
    bool TakePunct(Punct p);
    bool TakeTemplateKeyword() { return TakeKeyword("template"); }
    bool TakeArrayKeyword() { return TakeKeyword("array"); }
    bool TakeIdentifier(std::string_view& out);
    bool TakeName(std::string_view& out);
    bool AtGuid();
    bool TakeGuid(Guid& out) { return ReadGuid(out); }
    bool TakeMemberType(TemplateMember& member);
    bool TakeCount(uint32_t& out);
    bool AtValue();
    bool ReadAnyValue(uint8_t& kind, int64_t& integer, double& real, std::string& text);
    // Text values are read one at a time: none wait.
    uint32_t PendingValues() const { return 0; }
    std::string DescribeNext() const;

    // Lets the lexer give back the bytes it has left behind, in a long buffer: release(to) is
    // called now and then with a point well behind the reading position; the lexer reads nothing
    // before it again (it counts their lines first, for Where()).
    void SetRelease(std::function<void(const char* to)> release) { release_ = std::move(release); }

    // Reads a buffer that is filled as the lexer goes: only the bytes before loaded are there yet,
    // and load(want) makes those before want readable (up to the end of the buffer) and returns
    // the end of the readable bytes, before want only when there are no more. Before each token
    // the lexer asks for ahead bytes beyond it, so a token (a name, a number, a string) may be up
    // to ahead bytes long; a longer one is cut there, the text ends, and Cut() tells (comments
    // and blanks may be of any length).
    void SetSource(const char* loaded, size_t ahead, std::function<const char*(const char* want)> load);
    bool Cut() const { return cut_; }
    size_t Ahead() const { return ahead_; }

    // "line L, column C" of an offset in the buffer.
    std::string Where(size_t offset) const;
    std::string Where() const { return Where(Offset()); }

private:
    template <bool kSeparators>
    void SkipBlanks()
    {
        LoadAhead();
        for (;;) {
            while (pos_ < end_) {
                const char c = *pos_;
                if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || (kSeparators && (c == ',' || c == ';')))
                    ++pos_;
                else if (c == '#' || (c == '/' && pos_ + 1 < end_ && pos_[1] == '/'))
                    SkipComment();
                else
                    return;
            }
            if (!more_)
                return;
            Load(false);
        }
    }
    void SkipComment();
    // Where the value runs stop taking their quick steps (see TextLexer.cpp).
    const char* QuickLimit() const;
    // Gives back the bytes well behind the reading position, when there are many (see SetRelease).
    void ReleaseBehind();
    // The loop of ReadFloatRun and ReadDWordRun (see TextLexer.cpp).
    template <bool kReals, class Block, class One>
    size_t ReadRun(uint32_t* out, size_t n, Block block, One one);
    // Before a token: at least ahead bytes loaded beyond the reading position, or the buffer's end.
    void LoadAhead()
    {
        if (more_ && static_cast<size_t>(end_ - pos_) < ahead_)
            Load(true);
    }
    // Loads more; atToken: the reading position is where a token may begin, and a token that ran
    // up to the end of the loaded bytes was cut there.
    void Load(bool atToken);
    // A token that is still going at the end of what was loaded is cut there, and the text ends.
    void CutAtEnd();
    bool TakeKeyword(std::string_view keyword);
    bool ReadSpecialReal(double& out);

    const char* begin_;
    const char* pos_;
    const char* end_;                // the end of the bytes loaded
    const char* fileEnd_;            // the end of the buffer
    bool more_ = false;              // bytes are left to load
    bool cut_ = false;
    size_t ahead_ = 0;
    std::function<const char*(const char*)> load_;
    std::function<void(const char*)> release_;
    const char* released_;           // bytes before this are given back
    size_t releasedLines_ = 0;       // line breaks before released_
    const char* releasedLineStart_;  // where the line holding released_ starts
};

} // namespace xfile
