#pragma once

#include "platform/xfile/GrammarTokens.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace xfile {

// Token values of the binary encoding (little-endian WORDs).
enum Token : uint16_t {
    kTokenName = 1,
    kTokenString = 2,
    kTokenInteger = 3,
    kTokenGuid = 5,
    kTokenIntegerList = 6,
    kTokenFloatList = 7,
    kTokenOBrace = 10,
    kTokenCBrace = 11,
    kTokenOParen = 12,
    kTokenCParen = 13,
    kTokenOBracket = 14,
    kTokenCBracket = 15,
    kTokenOAngle = 16,
    kTokenCAngle = 17,
    kTokenDot = 18,
    kTokenComma = 19,
    kTokenSemicolon = 20,
    kTokenTemplate = 31,
    kTokenWord = 40,
    kTokenDWord = 41,
    kTokenFloat = 42,
    kTokenDouble = 43,
    kTokenChar = 44,
    kTokenUChar = 45,
    kTokenSWord = 46,
    kTokenSDWord = 47,
    kTokenVoid = 48,
    kTokenLpstr = 49,
    kTokenUnicode = 50,
    kTokenCString = 51,
    kTokenArray = 52,
};

// Reader of binary tokens and their records, every length checked against the rest of the buffer.
// Data values are taken one at a time from the integer and float lists.
class BinaryLexer {
public:
    BinaryLexer(std::string_view data, size_t start, int floatBits);

    // Reads a buffer that is filled as the lexer goes: only the bytes before loaded are there yet,
    // and load(want) makes those before want readable (up to the end of the buffer) and returns the
    // end of the readable bytes (short of want only when the buffer ends there: then it ends
    // there). The lexer asks for ahead bytes beyond what it reads.
    void SetSource(const char* loaded, size_t ahead, std::function<const char*(const char* want)> load);

    size_t Offset() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    std::string Where() const { return Where(pos_); }
    static std::string Where(size_t offset) { return "offset " + std::to_string(offset); }

    bool PeekToken(uint16_t& token) const;
    bool ReadToken(uint16_t& token);
    // Records of record-bearing tokens, read after the token itself.
    bool ReadNameRecord(std::string_view& out);
    bool ReadGuidRecord(Guid& out);
    bool ReadDWord(uint32_t& out);

    // Data values. A list token is opened when the previous one is used up; separators between
    // values are skipped. Integers from a float list (and the reverse, for whole numbers) are
    // accepted, since writers do not agree on which list a value goes in.
    bool ReadInteger(int64_t& out);
    bool ReadReal(double& out);
    bool ReadString(std::string& out);
    // Runs of values for the member parser (see MemberParser.h): the lists' bytes are copied as
    // they are, a list at a time. They stop at a list of the other kind (and at 64-bit floats), and
    // return how many values they read.
    size_t ReadFloatRun(uint32_t* out, size_t n) { return ReadRun(ListKind::Floats, out, n); }
    size_t ReadDWordRun(uint32_t* out, size_t n) { return ReadRun(ListKind::Integers, out, n); }
    // Whole index lists ("count, indices", as faces) from integer lists, as TextLexer's: up to
    // lists of them into out (room cells), the first cell of each at firsts (base added); used
    // tells the cells they take. Stops before a list it cannot take whole from the list that is
    // open (a list of the other kind, one that goes on in the next list, one without room).
    size_t ReadIndexLists(uint32_t* out, size_t room, size_t lists, uint32_t base, uint32_t* firsts, size_t& used);
    // The next value whatever its type, for objects of unknown templates: kind 0 integer, 1 real,
    // 2 string (as GenericValue::Kind).
    bool ReadAnyValue(uint8_t& kind, int64_t& integer, double& real, std::string& text);
    // Values still waiting in the open list.
    uint32_t PendingValues() const { return listLeft_; }
    void DropPendingValues() { listLeft_ = 0; }
    // Skips "," and ";" tokens between values (not inside an open list).
    void SkipSeparatorsOutsideList();
    // Whether the next token starts a value (a list, an integer or a string).
    bool AtValue() const;

    // The grammar's questions (see GrammarTokens.h).
    void SkipSeparators() { SkipSeparatorsOutsideList(); }
    bool AtPunct(Punct p) const { return AtToken(PunctToken(p)); }
    bool TakePunct(Punct p) { return TakeToken(PunctToken(p)); }
    bool TakeTemplateKeyword() { return TakeToken(kTokenTemplate); }
    bool TakeArrayKeyword() { return TakeToken(kTokenArray); }
    bool TakeIdentifier(std::string_view& out) { return TakeRecord(kTokenName, [&] { return ReadNameRecord(out); }); }
    bool TakeName(std::string_view& out) { return TakeIdentifier(out); }
    bool AtGuid() const { return AtToken(kTokenGuid); }
    bool TakeGuid(Guid& out) { return TakeRecord(kTokenGuid, [&] { return ReadGuidRecord(out); }); }
    bool TakeMemberType(TemplateMember& member);
    bool TakeCount(uint32_t& out) { return TakeRecord(kTokenInteger, [&] { return ReadDWord(out); }); }
    std::string DescribeNext() const;

    // As TextLexer::SetRelease: release(to) is told now and then of a point well behind the
    // reading position; nothing before it is read again.
    void SetRelease(std::function<void(const char* to)> release) { release_ = std::move(release); }

private:
    static uint16_t PunctToken(Punct p)
    {
        static constexpr uint16_t kTokens[] = {kTokenOBrace, kTokenCBrace, kTokenOBracket, kTokenCBracket, kTokenComma,
            kTokenSemicolon, kTokenDot};
        return kTokens[static_cast<size_t>(p)];
    }
    // Whether n bytes from the reading position are there, loading them when they are not yet.
    bool Have(size_t n) const { return n <= loaded_ - pos_ || Load(n); }
    bool Load(size_t n) const;
    void ReleaseBehind();

    bool AtToken(uint16_t token) const
    {
        uint16_t next = 0;
        return listLeft_ == 0 && PeekToken(next) && next == token;
    }
    bool TakeToken(uint16_t token)
    {
        if (!AtToken(token))
            return false;
        pos_ += 2;
        return true;
    }
    // A token and its record, or nothing read.
    template <class ReadRecord>
    bool TakeRecord(uint16_t token, ReadRecord readRecord)
    {
        const size_t start = pos_;
        if (TakeToken(token) && readRecord())
            return true;
        pos_ = start;
        return false;
    }

    enum class ListKind : uint8_t { None, Integers, Floats };

    bool OpenList();
    size_t ReadRun(ListKind kind, uint32_t* out, size_t n);
    bool TakeListValue(bool& isReal, int64_t& integer, double& real);
    void SkipSeparatorTokens();

    // The buffer, and the bytes of it that are there (all but for a buffer filled as it is read); a
    // buffer that ends short of its size is cut where it ends.
    mutable std::string_view data_;
    mutable size_t loaded_ = 0;
    mutable std::function<const char*(const char*)> load_;
    size_t ahead_ = 0;
    size_t pos_;
    std::function<void(const char*)> release_;
    size_t released_ = 0;
    int floatBits_;
    ListKind list_ = ListKind::None;
    uint32_t listLeft_ = 0;
};

} // namespace xfile
