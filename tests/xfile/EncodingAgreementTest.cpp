// The text and binary encodings are one grammar: the same objects, references and templates read
// the same from either, and the same mistakes fail with the same message.

#include "XFileTestSupport.h"

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/XFileReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>

using namespace xfile;
using namespace xfiletest;

namespace {

// Builds a binary body by appending to out: two-byte tokens, little-endian integers and
// length-prefixed records, with out already starting with the binary header.
class BinaryBuilder {
public:
    void Token(uint16_t token) { Raw(token, 2); }
    // Low byte first: Raw(0x0102, 2) appends 0x02 and then 0x01.
    void Raw(uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    }
    // A record is its token, the text's length in four bytes, and the text itself with no
    // terminator.
    void Record(uint16_t token, std::string_view text)
    {
        Token(token);
        Raw(static_cast<uint32_t>(text.size()), 4);
        out += text;
    }
    std::string out = "xof 0303bin 0032";
};

// A word may contain '-' and '.' after its first character; a leading '.' is taken as punctuation
// and a leading digit or '-' as a number before this test is reached.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// The binary twin of a small text body: names, punctuation, GUIDs, strings, array dimensions, and
// runs of numbers as integer or float lists (one kind per run, separators inside a run dropped).
std::string ToBinary(std::string_view text)
{
    // Keywords turn into their own tokens; any other word, such as Frame or a member name, becomes
    // a name record.
    static const std::map<std::string_view, uint16_t> kWords = {{"template", kTokenTemplate}, {"array", kTokenArray},
        {"DWORD", kTokenDWord}, {"WORD", kTokenWord}, {"FLOAT", kTokenFloat}, {"STRING", kTokenLpstr}};
    static const std::map<char, uint16_t> kPuncts = {{'{', kTokenOBrace}, {'}', kTokenCBrace}, {'[', kTokenOBracket},
        {']', kTokenCBracket}, {',', kTokenComma}, {';', kTokenSemicolon}, {'.', kTokenDot}};
    BinaryBuilder b;
    size_t i = 0;
    // A digit or '-' starts a number, so a word that begins with '-' is read as a number.
    const auto number = [&](size_t at) { return at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '-'); };
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (number(i) && i > 0 && text[i - 1] == '[') {
            // An array dimension of a template.
            b.Token(kTokenInteger);
            // The number right after '[' (the 2 in "w[2]") becomes one integer token with a
            // four-byte value; stoul stops at ']', and i moves to the ']' so the bracket is still
            // emitted as punctuation.
            b.Raw(static_cast<uint32_t>(std::stoul(std::string(text.substr(i)))), 4);
            i = text.find(']', i);
        } else if (number(i)) {
            // A run of numbers of one kind becomes one list.
            const auto isReal = [&](size_t at) {
                // A value ends at a blank, newline, ';', ',' or '}', and it counts as real when it
                // holds a '.': "2.5" is real, "2" is not.
                const size_t end = text.find_first_of(" \n;,}", at);
                return text.substr(at, end - at).find('.') != std::string_view::npos;
            };
            const bool real = isReal(i);
            std::vector<std::string> run;
            // The run stops where the kind changes, so "1; 2; 2.5;" gives an integer list {1, 2}
            // and then a float list {2.5}.
            while (number(i) && isReal(i) == real) {
                const size_t end = text.find_first_of(" \n;,}", i);
                run.emplace_back(text.substr(i, end - i));
                // Separators inside a run are skipped and emit no tokens; a '}' is left for the
                // punctuation branch.
                for (i = end; i < text.size() && std::strchr(" \n;,", text[i]) != nullptr;)
                    ++i;
            }
            b.Token(real ? kTokenFloatList : kTokenIntegerList);
            b.Raw(static_cast<uint32_t>(run.size()), 4);
            for (const std::string& v : run) {
                const float f = std::stof(v);
                // An integer keeps the value from stol; a real overwrites it with the float's bit
                // pattern.
                uint32_t bits = static_cast<uint32_t>(std::stol(v));
                if (real)
                    std::memcpy(&bits, &f, 4);
                b.Raw(bits, 4);
            }
        } else if (c == '<') {
            const size_t end = text.find('>', i);
            const Guid guid = *Guid::Parse(text.substr(i + 1, end - i - 1));
            b.Token(kTokenGuid);
            // The GUID is written as data1 in four bytes, data2 and data3 in two each, then the
            // eight bytes of data4 as they are stored.
            b.Raw(guid.data1, 4);
            b.Raw(guid.data2, 2);
            b.Raw(guid.data3, 2);
            b.out.append(reinterpret_cast<const char*>(guid.data4.data()), 8);
            i = end + 1;
        } else if (c == '"') {
            const size_t end = text.find('"', i + 1);
            b.Record(kTokenString, text.substr(i + 1, end - i - 1));
            // Each string record is followed by a semicolon token; the ';' written after the
            // closing quote in the text then adds a token of its own.
            b.Token(kTokenSemicolon);
            i = end + 1;
        } else if (kPuncts.count(c)) {
            b.Token(kPuncts.at(c));
            ++i;
        } else {
            size_t end = i;
            while (end < text.size() && IsWordChar(text[end]))
                ++end;
            const std::string_view word = text.substr(i, end - i);
            if (kWords.count(word))
                b.Token(kWords.at(word));
            else
                b.Record(kTokenName, word);
            i = end;
        }
    }
    return b.out;
}

// The message without its position ("line 3, column 2: " or "offset 40: ").
std::string WhatFailed(const Status& s)
{
    const size_t colon = s.Message().find(": ");
    return colon == std::string::npos ? s.Message() : s.Message().substr(colon + 2);
}

struct AgreementCase {
    const char* what;
    std::string body;
    // Null means both encodings must read the body and give the same document.
    const char* error; // part of the message both must give; null when both read
};

TEST(EncodingAgreement, TextAndBinaryReadTheSameDocumentOrFailTheSameWay)
{
    const std::string g = "<01234567-89AB-CDEF-0123-456789ABCDEF>";
    const std::string frameA = "Frame a { " + g + " }\n";
    const std::vector<AgreementCase> cases = {
        {"reference by name", frameA + "Frame b { { a } }", nullptr},
        {"reference by GUID", frameA + "Frame b { { " + g + " } }", nullptr},
        {"reference by name and GUID", frameA + "Frame b { { a " + g + " } ; }", nullptr},
        {"reference to nothing in the file", "Frame b { { elsewhere } }", nullptr},
        {"reference that names nothing", "Frame b { { } }", "a reference names no object"},
        {"reference left open", frameA + "Frame b { { a Frame c { } } }", "expected \"}\" to close the reference to a"},
        {"separators between top-level objects", "; Frame a { } ;, Frame b { } ;", nullptr},
        {"unknown template keeps its values", "Unknown u { 1; 2; 2.5; \"s\"; Frame c { } { u } }", nullptr},
        {"template with restrictions",
            "template T { " + g + " DWORD n; array FLOAT v[n]; array WORD w[2]; [Frame, Mesh " + g + "] }\n"
            "T t { 2; 1.5, 2.5; 7, 8; Frame f { } }", nullptr},
        {"open template", "template T { " + g + " DWORD n; [ ... ] }\nT t { 3; Unknown u { } }", nullptr},
        {"template not closed", "template T { " + g + " DWORD n;", "template T is not closed"},
        {"array without a dimension", "template T { " + g + " array FLOAT v; }", "array v of template T has no dimension"},
        {"object not closed", "Frame b { Frame c { } ", "Frame b is not closed"},
        {"object without its brace", "Frame b ; }", "expected \"{\" to open Frame b"},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both encodings share the body; the text header is added here, and the binary header
        // comes from BinaryBuilder inside ToBinary.
        const std::string text = "xof 0303txt 0032\n" + c.body;
        const std::string binary = ToBinary(c.body);
        Document fromText;
        Document fromBinary;
        const Status textStatus = ReadXFile(text, fromText);
        const Status binaryStatus = ReadXFile(binary, fromBinary);
        if (!c.error) {
            ASSERT_TRUE(textStatus) << textStatus.Message();
            ASSERT_TRUE(binaryStatus) << binaryStatus.Message();
            EXPECT_TRUE(SameDocuments(fromText, fromBinary));
            continue;
        }
        // Both must fail, the text message must contain the expected words, and the two messages
        // must match once the position is removed, since each encoding gives its position in its
        // own form.
        ASSERT_FALSE(textStatus);
        ASSERT_FALSE(binaryStatus);
        EXPECT_NE(textStatus.Message().find(c.error), std::string::npos) << textStatus.Message();
        EXPECT_EQ(WhatFailed(textStatus), WhatFailed(binaryStatus)) << binaryStatus.Message();
    }
}

} // namespace

// The expected mesh is read from text; each case writes the same mesh in binary with the face
// count and faces cut into lists differently, and every case must give the same document.
TEST(EncodingAgreement, FacesReadTheSameHoweverTheBinaryListsCutThem)
{
    const std::string text = "xof 0303txt 0032\nMesh m { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;;\n"
                             " 3; 3;0,1,2;, 3;1,3,2;, 4;0,1,3,2;; }\n";
    Document expected;
    ASSERT_TRUE(ReadXFile(text, expected));
    // The faces' values as lists: integer lists (I) or float lists (F), separators (;) between.
    struct Case {
        const char* what;
        std::vector<std::pair<char, std::vector<uint32_t>>> lists;
    };
    const Case cases[] = {
        {"the count and every face in one list", {{'I', {3, 3, 0, 1, 2, 3, 1, 3, 2, 4, 0, 1, 3, 2}}}},
        {"a list for each", {{'I', {3}}, {'I', {3, 0, 1, 2}}, {';', {}}, {'I', {3, 1, 3, 2}}, {'I', {4, 0, 1, 3, 2}}}},
        {"faces cut across lists", {{'I', {3, 3, 0, 1}}, {'I', {2, 3, 1, 3, 2, 4}}, {'I', {0, 1, 3, 2}}}},
        {"a face's size in a float list", {{'I', {3}}, {'F', {3}}, {'I', {0, 1, 2, 3, 1, 3, 2, 4, 0, 1, 3, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryBuilder b;
        b.Record(kTokenName, "Mesh");
        b.Record(kTokenName, "m");
        b.Token(kTokenOBrace);
        // The vertex count comes as a one-value integer list, then the four vertices as one float
        // list of 12 coordinates.
        b.Token(kTokenIntegerList);
        b.Raw(1, 4);
        b.Raw(4, 4);
        b.Token(kTokenFloatList);
        b.Raw(12, 4);
        for (const float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            b.Raw(bits, 4);
        }
        for (const auto& [kind, values] : c.lists) {
            // A ';' entry writes a lone semicolon token between two lists.
            if (kind == ';') {
                b.Token(kTokenSemicolon);
                continue;
            }
            b.Token(kind == 'I' ? kTokenIntegerList : kTokenFloatList);
            b.Raw(static_cast<uint32_t>(values.size()), 4);
            for (const uint32_t v : values) {
                uint32_t bits = v;
                // A float list carries the same whole numbers, so the value 3 is written as the
                // bits of 3.0f.
                if (kind == 'F') {
                    const float f = static_cast<float>(v);
                    std::memcpy(&bits, &f, 4);
                }
                b.Raw(bits, 4);
            }
        }
        b.Token(kTokenCBrace);
        Document doc;
        const Status s = ReadXFile(b.out, doc);
        ASSERT_TRUE(s) << s.Message();
        EXPECT_TRUE(SameDocuments(expected, doc));
    }
}
