// Bad input of every kind ends in an error that says what failed and where.

#include "platform/xfile/XFileReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace xfile;

namespace {

// Feeds the reader a table of malformed inputs (text, binary and compressed) and checks three
// things for each: the read fails, the message holds every expected fragment, and the document is
// left with no objects. A second test checks that a path that cannot be opened is named in the
// message. Binary builds a binary-encoded file: the 16-byte header, then each word written low
// byte first in as many bytes as its matching entry in sizes. So word 1000 with size 4 becomes the
// bytes E8 03 00 00, and with size 2 only E8 03. Sizes is walked in step with words, so it needs
// at least as many entries.
std::string Binary(std::initializer_list<uint32_t> words, std::initializer_list<int> sizes)
{
    std::string out = "xof 0303bin 0032";
    auto size = sizes.begin();
    for (uint32_t w : words) {
        const int n = *size++;
        for (int i = 0; i < n; ++i)
            out += static_cast<char>((w >> (8 * i)) & 0xFF);
    }
    return out;
}

// One row of the table: a label shown through SCOPED_TRACE, the bytes handed to the reader, and
// fragments that must each occur somewhere in the error message, in any order.
struct ErrorCase {
    const char* what;
    std::string input;
    std::vector<std::string> expected; // parts of the message
};

std::vector<ErrorCase> Cases()
{
    const std::string text = "xof 0303txt 0032\n";
    std::string deep = text;
    // 300 unclosed Frame openings, with the nesting message expected, so the depth check must fire
    // before the reader reaches the end of the input and reports an unclosed object instead.
    for (int i = 0; i < 300; ++i)
        deep += "Frame {\n";
    // The two compressed cases share the header and the trailing CK and differ only in the second
    // four-byte field, which moves the expected failure from the block bounds check to inflation.
    std::string compressedPastEnd = "xof 0303tzip0032";
    compressedPastEnd += std::string("\x40\x00\x00\x00", 4) + std::string("\x20\x00\xff\x7f", 4) + "CK";
    std::string compressedShort = "xof 0303tzip0032";
    compressedShort += std::string("\x40\x00\x00\x00", 4) + std::string("\x00\x00\x02\x00", 4) + "CK";
    return {
        {"not a DirectX file", "hello, this is not a model file", {"not a DirectX file"}},
        {"unknown format", "xof 0303zip 0032", {"unknown format"}},
        {"unknown float size", "xof 0303txt 0016", {"float size"}},
        {"file ends inside an array", text + "Mesh m {\n 3;\n 0;0;0;, 1;1;1;, 2;2;2;;\n 1;\n 3;0,1,",
            {"line 6, column 8", "expected an integer", "faceVertexIndices of MeshFace"}},
        {"array longer than the rest of the file", text + "Mesh m {\n 3;\n 0;0;0;,\n", {"line 3", "cannot fit", "vertices of Mesh"}},
        {"count beyond the file", text + "Mesh {\n 4000000000;\n 1;2;3;;\n}", {"line 3", "cannot fit"}},
        {"WORD out of range", text + "XSkinMeshHeader {\n 70000; 1; 1;\n}", {"line 3, column 7", "out of range for WORD"}},
        {"reals where an integer belongs", text + "AnimTicksPerSecond { 2.5; }", {"line 2", "expected an integer"}},
        {"unterminated string", text + "TextureFilename {\n \"abc;\n}\n", {"line 3", "expected a string"}},
        {"object not closed", text + "Frame f {\n", {"f is not closed"}},
        {"extra values", text + "Coords2d { 1.0; 2.0; 3.0; }", {"line 2", "after the data of Coords2d"}},
        {"objects nested too deeply", deep, {"nested too deeply"}},
        {"stray token at top level", text + "}", {"line 2, column 1", "expected a template or a data object"}},
        {"template member of unknown type", text + "template T {\n <11111111-2222-3333-4444-555555555555>\n Nope n;\n}\n",
            {"unknown type Nope"}},
        {"template that contains itself", text + "template T {\n <11111111-2222-3333-4444-555555555555>\n DWORD a;\n T inner;\n}\n",
            {"contains itself"}},
        {"array sized by a later member", text + "template T {\n <11111111-2222-3333-4444-555555555555>\n array DWORD a[n];\n DWORD n;\n}\n",
            {"not an earlier member"}},
        {"array sized by a real", text + "template T {\n <11111111-2222-3333-4444-555555555555>\n FLOAT n;\n array DWORD a[n];\n}\n",
            {"not a single integer"}},
        {"fixed template too large", text + "template T {\n <11111111-2222-3333-4444-555555555555>\n array FLOAT a[4000000][4000];\n}\nT { 1.0; }",
            {"too large"}},
        {"malformed GUID", text + "template T {\n <1111-2222>\n DWORD a;\n}\n", {"line 3", "malformed GUID"}},
        {"binary name past the end", Binary({1, 1000}, {2, 4}) + "ab", {"offset", "expected a template or a data object"}},
        {"binary list longer than the file",
            Binary({1, 4, 0x6873654D, 10, 6, 0x7FFFFFFF, 1}, {2, 4, 4, 2, 2, 4, 4}), {"offset 28", "expected an integer", "nVertices of Mesh"}},
        {"binary object not closed", Binary({1, 5, 0x6D617246, 0x65, 10}, {2, 4, 4, 1, 2}), {"is not closed"}},
        {"compressed block past the end", compressedPastEnd, {"offset 20", "runs past the end"}},
        {"compressed data shorter than declared", compressedShort, {"does not inflate"}},
    };
}

} // namespace

TEST(ReaderErrors, BadInputEndsInAnErrorThatSaysWhatAndWhere)
{
    for (const ErrorCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        Document doc;
        const Status s = ReadXFile(c.input, doc);
        // ASSERT ends the whole loop at the first input that reads without error, since checking
        // the message of a success would mean nothing.
        ASSERT_FALSE(s);
        for (const std::string& part : c.expected)
            EXPECT_NE(s.Message().find(part), std::string::npos) << s.Message();
        // A failed read must not leave partly built objects behind in the document.
        EXPECT_EQ(doc.ObjectCount(), 0u);
    }
}

TEST(ReaderErrors, AFileThatCannotBeOpenedIsNamed)
{
    Document doc;
    // The path runs through a directory that does not exist, so opening fails before any parsing
    // and only the path can explain the error.
    const Status s = ReadXFileFromPath("/nonexistent/dir/model.x", doc);
    ASSERT_FALSE(s);
    EXPECT_NE(s.Message().find("/nonexistent/dir/model.x"), std::string::npos);
}
