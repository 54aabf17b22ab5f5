// A text or binary file read from disk a chunk at a time: whatever falls on a chunk's edge (a
// number, a name, a comment, a face list, a list's values) reads as it does from the whole bytes in
// memory, the memory of the chunks passed is used again, and a file that is cut or shrinks is an
// error, never a crash.

#include "XFileTestSupport.h"

#include "platform/xfile/BodyParsers.h"
#include "platform/xfile/FileHeader.h"
#include "platform/xfile/MappedFile.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace xfile;
using namespace xfiletest;

namespace {

std::filesystem::path TempPath(const std::string& what)
{
    return std::filesystem::temp_directory_path()
        / ("velmora-streamed-" + what + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file with something of every kind the text reader takes: a template of its own, a mesh whose
// vertices, faces, texture coordinates and material list are long runs, comments of both kinds,
// long blanks, a long name, strings with escapes, GUIDs, an object of an unknown template and
// numbers the quick ways do not take. shift blanks come after the header, so that every byte of
// what follows falls on a chunk's edge for one shift or another.
std::string Fixture(size_t shift, int side)
{
    std::string out = "xof 0303txt 0032\n" + std::string(shift, ' ') + "\n";
    out += "template Tagged {\n <6A1F5E20-3C4B-4D7E-8F90-1A2B3C4D5E6F>\n STRING label;\n DWORD n;\n array FLOAT v[n];\n}\n";
    out += "// a comment of many words " + std::string(3000, 'w') + "\n";
    out += "Frame Root_" + std::string(300, 'n') + " {\n FrameTransformMatrix {\n";
    out += "  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.5e2,-2.5E-1,0.000001,1.0;;\n }\n";
    const int vertices = side * side;
    out += " Mesh grid {\n  " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i) {
        out += "  " + std::to_string(i % side * 0.125 - 3) + ";" + std::to_string((i * 7 % 13) * 0.5) + ";"
            + std::to_string(i / side * -0.25) + (i + 1 < vertices ? ";,\n" : ";;\n");
        if (i % 97 == 0)
            out += "  # a comment between vertices\n" + std::string(i % 5 * 40, ' ');
    }
    const int quads = (side - 1) * (side - 1);
    out += "  " + std::to_string(quads) + ";\n";
    for (int r = 0; r + 1 < side; ++r) {
        for (int c = 0; c + 1 < side; ++c) {
            const int a = r * side + c;
            out += "  4;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + side + 1) + ","
                + std::to_string(a + side) + (r + 2 == side && c + 2 == side ? ";;\n" : ";,\n");
        }
    }
    out += "  MeshTextureCoords {\n   " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i)
        out += "   " + std::to_string(i % side / double(side)) + ";" + std::to_string(i / side / double(side))
            + (i + 1 < vertices ? ";,\n" : ";;\n");
    out += "  }\n  MeshMaterialList {\n   2;\n   " + std::to_string(quads) + ";\n";
    for (int f = 0; f < quads; ++f)
        out += std::string("   ") + (f % 3 == 0 ? "1" : "0") + (f + 1 < quads ? ",\n" : ";\n");
    out += "   Material red { 1.0;0.0;0.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"dir\\\\tex \\\"1\\\".png\"; } }\n";
    out += "   Material green { <11223344-5566-7788-99AA-BBCCDDEEFF00> 0.0;1.0;0.0;1.0;; 2.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;; }\n";
    out += "  }\n }\n}\n" + std::string(5000, '\n');
    out += "Tagged tag { \"" + std::string(700, 's') + "\"; 5; 1.#INF, -1.#IND00, 3.4028236e38, 1e-46, 0.1; }\n";
    out += "Unknown { 1; 2.5; \"text\"; -70000000000; { Root_" + std::string(300, 'n') + " } }\n";
    return out;
}

} // namespace

TEST(Streamed, WhateverFallsOnAChunksEdgeReadsAsFromMemory)
{
    // Chunks of a page, whose memory is used again as the reader goes, and chunks of a few bytes,
    // which put the edges everywhere (the number of blanks shifts them by a byte at a time).
    const std::filesystem::path path = TempPath("edges");
    struct Case {
        ReadWindow window;
        std::vector<size_t> shifts;
        int side;
    };
    const Case cases[] = {
        {{4096, 1024}, {0, 1, 7, 63, 4000}, 60},
        {{64, 1024}, {0, 1, 2, 3, 5, 8, 13, 21, 34, 55}, 12},
        {{100, 4096}, {0, 1, 2, 3, 5, 8, 13, 21, 34, 55}, 12},
    };
    for (const Case& c : cases) {
        for (const size_t shift : c.shifts) {
            SCOPED_TRACE("chunk " + std::to_string(c.window.chunk) + ", shift " + std::to_string(shift));
            const std::string bytes = Fixture(shift, c.side);
            WriteFile(path, bytes);
            Document fromMemory;
            ASSERT_TRUE(ReadXFile(bytes, fromMemory));
            Document fromDisk;
            const Status s = ReadXFileFromPath(path.string(), fromDisk, nullptr, c.window);
            ASSERT_TRUE(s) << s.Message();
            EXPECT_TRUE(SameDocuments(fromMemory, fromDisk));
        }
    }
    std::filesystem::remove(path);
}

TEST(Streamed, TheSampleFilesReadAsFromMemory)
{
    const std::vector<std::string> files = SampleFiles();
    if (files.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadBytes(file);
        Document fromMemory;
        const Status memory = ReadXFile(bytes, fromMemory);
        for (const ReadWindow window : {ReadWindow{64, 1024}, ReadWindow{}}) {
            Document fromDisk;
            const Status disk = ReadXFileFromPath(file, fromDisk, nullptr, window);
            ASSERT_EQ(static_cast<bool>(disk), static_cast<bool>(memory)) << disk.Message() << " / " << memory.Message();
            if (memory)
                EXPECT_TRUE(SameDocuments(fromMemory, fromDisk));
            else
                EXPECT_EQ(disk.Message(), memory.Message());
        }
    }
}

TEST(Streamed, AnErrorNamesTheSamePlaceAsFromMemory)
{
    const std::filesystem::path path = TempPath("error");
    std::string bytes = Fixture(0, 40);
    const size_t at = bytes.find("  4;", bytes.size() / 2);
    bytes.replace(at, 4, "  4:");
    WriteFile(path, bytes);
    Document fromMemory;
    const Status memory = ReadXFile(bytes, fromMemory);
    ASSERT_FALSE(memory);
    for (const ReadWindow window : {ReadWindow{4096, 1024}, ReadWindow{64, 1024}}) {
        Document fromDisk;
        const Status disk = ReadXFileFromPath(path.string(), fromDisk, nullptr, window);
        EXPECT_EQ(disk.Message(), memory.Message());
    }
    std::filesystem::remove(path);
}

TEST(Streamed, ANameOrNumberLongerThanTheReadAheadIsAClearError)
{
    // Comments and blanks may be as long as they like; a token may not run past what is read
    // ahead of it (a megabyte in the program; here a kilobyte).
    const std::filesystem::path path = TempPath("long");
    const ReadWindow window{64, 1024};
    struct Case {
        std::string what;
        std::string body;
        bool reads;
    };
    const Case cases[] = {
        {"a long comment", "# " + std::string(20000, 'c') + "\nFrame f { }\n", true},
        {"long blanks", std::string(20000, ' ') + "Frame f { }\n", true},
        {"a name just short enough", "Frame " + std::string(900, 'n') + " { }\n", true},
        {"a long name", "Frame " + std::string(3000, 'n') + " { }\n", false},
        {"a long number", "Unknown { 1" + std::string(3000, '0') + "; }\n", false},
        {"a long string", "Unknown { \"" + std::string(3000, 's') + "\"; }\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = "xof 0303txt 0032\n" + c.body;
        WriteFile(path, bytes);
        Document doc;
        const Status s = ReadXFileFromPath(path.string(), doc, nullptr, window);
        EXPECT_EQ(static_cast<bool>(s), c.reads) << s.Message();
        if (!c.reads) {
            EXPECT_NE(s.Message().find("a name, number or string longer than 1024 bytes"), std::string::npos) << s.Message();
            EXPECT_EQ(doc.ObjectCount(), 0u);
        }
        // The program's read-ahead takes them all.
        EXPECT_TRUE(ReadXFileFromPath(path.string(), doc));
    }
    std::filesystem::remove(path);
}

TEST(Streamed, AFileThatShrinksWhileItIsReadIsAnError)
{
    const std::filesystem::path path = TempPath("shrinks");
    const std::string bytes = Fixture(0, 40);
    WriteFile(path, bytes);
    MappedFile file(4096);
    ASSERT_TRUE(file.Open(path.string()));
    const Status s = file.Stream([&](std::string_view all, const char* loaded) {
        EXPECT_EQ(all.size(), bytes.size());
        EXPECT_EQ(loaded, all.data() + 4096);
        EXPECT_EQ(std::string_view(all.data(), 4096), std::string_view(bytes).substr(0, 4096));
        // Cut after the first chunk was read: the rest comes up short, and only what is there is
        // said to be there.
        std::filesystem::resize_file(path, 10000);
        EXPECT_EQ(file.LoadTo(all.data() + all.size()), all.data() + 10000);
        EXPECT_EQ(std::string_view(all.data(), 10000), std::string_view(bytes).substr(0, 10000));
        EXPECT_EQ(file.LoadTo(all.data() + all.size()), all.data() + 10000);
        return Status::Ok();
    });
    EXPECT_TRUE(s);
    EXPECT_TRUE(file.Shrank());
    EXPECT_FALSE(file.Failed());

    // A whole read of it now: as far as it goes.
    MappedFile again(4096);
    ASSERT_TRUE(again.Open(path.string()));
    std::filesystem::resize_file(path, 5000);
    EXPECT_TRUE(again.Read([&](std::string_view all) {
        EXPECT_EQ(all, std::string_view(bytes).substr(0, 5000));
        return Status::Ok();
    }));
    EXPECT_TRUE(again.Shrank());
    std::filesystem::remove(path);
}

namespace {

std::string BinaryFixture(int side)
{
    Document doc;
    EXPECT_TRUE(ReadXFile(Fixture(0, side), doc));
    WriteOptions options;
    options.encoding = Encoding::Binary;
    std::string out;
    EXPECT_TRUE(WriteXFile(doc, options, out));
    return out;
}

} // namespace

TEST(Streamed, ABinaryFileReadsAsFromMemoryWhereverTheChunksEnd)
{
    const std::filesystem::path path = TempPath("binary");
    const std::string bytes = BinaryFixture(60);
    WriteFile(path, bytes);
    Document fromMemory;
    ASSERT_TRUE(ReadXFile(bytes, fromMemory));
    // Chunks of odd sizes put their edges inside tokens, counts and list values; a page-sized one
    // gives its memory back as the reader passes it.
    for (const ReadWindow window : {ReadWindow{61, 64}, ReadWindow{64, 1024}, ReadWindow{100, 7}, ReadWindow{4096, 1024}}) {
        SCOPED_TRACE("chunk " + std::to_string(window.chunk) + ", ahead " + std::to_string(window.ahead));
        Document fromDisk;
        const Status s = ReadXFileFromPath(path.string(), fromDisk, nullptr, window);
        ASSERT_TRUE(s) << s.Message();
        EXPECT_EQ(fromDisk.GetEncoding(), Encoding::Binary);
        EXPECT_TRUE(SameDocuments(fromMemory, fromDisk));
    }
    std::filesystem::remove(path);
}

TEST(Streamed, ACutBinaryFileIsTheErrorItIsInMemory)
{
    const std::filesystem::path path = TempPath("binary-cut");
    const std::string whole = BinaryFixture(12);
    for (const size_t keep : {size_t{17}, size_t{18}, size_t{100}, whole.size() / 3, whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE("first " + std::to_string(keep) + " bytes");
        const std::string bytes = whole.substr(0, keep);
        WriteFile(path, bytes);
        Document fromMemory;
        const Status memory = ReadXFile(bytes, fromMemory);
        EXPECT_FALSE(memory);
        for (const ReadWindow window : {ReadWindow{64, 1024}, ReadWindow{}}) {
            Document fromDisk;
            const Status disk = ReadXFileFromPath(path.string(), fromDisk, nullptr, window);
            EXPECT_FALSE(disk);
            EXPECT_EQ(disk.Message(), memory.Message());
            EXPECT_EQ(fromDisk.ObjectCount(), 0u);
        }
    }
    std::filesystem::remove(path);
}

TEST(Streamed, ABinaryBufferThatComesUpShortEndsThereWithAnError)
{
    // The source says the file ends early (it shrank while it was read): the reader reads only
    // what is there and stops with an error, wherever the end falls.
    const std::string bytes = BinaryFixture(12);
    FileHeader header;
    ASSERT_TRUE(ParseHeader(bytes, header));
    for (const size_t there : {size_t{kHeaderSize + 1}, bytes.size() / 4, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE("there " + std::to_string(there));
        // Only the bytes that are there are copied: past them is a pattern no file holds.
        std::vector<char> buffer(bytes.size(), '\xAB');
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize), buffer.begin());
        size_t loaded = kHeaderSize;
        StreamSource source{buffer.data() + loaded, 16, [&](const char* want) {
            const size_t to = std::min(static_cast<size_t>(want - buffer.data()), there);
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(loaded), bytes.begin() + static_cast<std::ptrdiff_t>(std::max(to, loaded)),
                buffer.begin() + static_cast<std::ptrdiff_t>(loaded));
            loaded = std::max(to, loaded);
            return buffer.data() + loaded;
        }};
        DocumentData doc;
        doc.templates = std::make_shared<TemplateRegistry>(StandardTemplates());
        doc.floatBits = header.floatBits;
        const Status s = ParseBinaryBody(std::string_view(buffer.data(), buffer.size()), kHeaderSize, doc, std::move(source), {});
        EXPECT_FALSE(s);
    }
}
