// Real-world files: every sample reads, libassimp agrees on the geometry, the encodings agree, the
// writer reproduces each file, and damaged copies end in an error or a valid document.

#include "XFileTestSupport.h"

#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace xfile;
using namespace xfiletest;

namespace {

// Runs the reader over the installed assimp sample models. Valid files must read and agree with
// libassimp on their meshes, and invalid ones must fail with a message. The text, binary and
// compressed cubes must match, each valid file must survive a write and read in both encodings,
// and truncated or bit-flipped copies must either fail with a message or yield a document that can
// be walked and searched for meshes. ValidSamples filters SampleFiles through IsInvalidSample;
// each test skips when the sample files are absent.
std::vector<std::string> ValidSamples()
{
    std::vector<std::string> out;
    for (const std::string& path : SampleFiles())
        if (!IsInvalidSample(path))
            out.push_back(path);
    return out;
}

// Uses EXPECT rather than ASSERT so one unreadable file does not stop the loop over the others;
// the caller gets the document either way.
Document ReadOrFail(const std::string& bytes, const std::string& what)
{
    Document doc;
    const Status s = ReadXFile(bytes, doc);
    EXPECT_TRUE(s) << what << ": " << s.Message();
    return doc;
}

} // namespace

TEST(SampleFiles, EveryValidSampleReadsWithTheGeometryLibassimpFinds)
{
    const std::vector<std::string> files = SampleFiles();
    if (files.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    int read = 0;
    int meshes = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadBytes(path);
        Document doc;
        const Status s = ReadXFile(bytes, doc);
        // Files listed as invalid must fail, and their message must not be empty.
        if (IsInvalidSample(path)) {
            EXPECT_FALSE(s);
            EXPECT_FALSE(s.Message().empty());
            continue;
        }
        ASSERT_TRUE(s) << s.Message();
        const std::vector<MeshData> found = MeshesInAssimpOrder(doc);
        EXPECT_FALSE(found.empty());
#ifdef VELMORA_HAVE_ASSIMP
        EXPECT_TRUE(MatchesAssimp(found, bytes));
#endif
        meshes += static_cast<int>(found.size());
        ++read;
    }
    // At least ten readable samples are required, so a run where most files are missing or marked
    // invalid does not pass.
    EXPECT_GE(read, 10);
    // The counts go into gtest's XML report as test properties.
    RecordProperty("samples_read", read);
    RecordProperty("meshes_compared", meshes);
}

TEST(SampleFiles, AnEmptyFileIsAnError)
{
    const std::string path = "/usr/share/assimp/models/invalid/empty.x";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    Document doc;
    const Status s = ReadXFile(ReadBytes(path), doc);
    EXPECT_FALSE(s);
    // An empty file has no header at all, so the message must mention the header.
    EXPECT_NE(s.Message().find("header"), std::string::npos) << s.Message();
}

TEST(SampleFiles, TextBinaryAndCompressedCubesAreTheSameDocument)
{
    const std::string dir = SampleDirectory();
    if (!std::filesystem::exists(dir + "/test_cube_text.x"))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    const Document text = ReadOrFail(ReadBytes(dir + "/test_cube_text.x"), "text");
    const Document binary = ReadOrFail(ReadBytes(dir + "/test_cube_binary.x"), "binary");
    const Document compressed = ReadOrFail(ReadBytes(dir + "/test_cube_compressed.x"), "compressed");
    EXPECT_EQ(text.GetEncoding(), Encoding::Text);
    EXPECT_EQ(binary.GetEncoding(), Encoding::Binary);
    EXPECT_TRUE(compressed.IsCompressed());
    // The text gives six decimals where the binary file has the full floats.
    EXPECT_TRUE(SameDocuments(text, binary, 1e-6));
    // The binary and compressed copies must match exactly, with no tolerance.
    EXPECT_TRUE(SameDocuments(binary, compressed));
    // The mesh's material is a top-level object the material list refers to.
    DataObject mesh;
    // Keeps the last Mesh found among all objects.
    for (size_t i = 0; i < text.ObjectCount(); ++i)
        if (text.ObjectAt(i).Is("Mesh"))
            mesh = text.ObjectAt(i);
    // In this sample the material list is the mesh's fourth child.
    const DataObject list = mesh.Child(3).object;
    ASSERT_TRUE(list.Is("MeshMaterialList"));
    const ChildRef material = list.Child(0);
    EXPECT_TRUE(material.isReference);
    EXPECT_TRUE(material.object.Is("Material"));
    // A default DataObject stands for no parent, so the referenced material sits at top level.
    EXPECT_EQ(material.object.Parent(), DataObject());
}

TEST(SampleFiles, WritingAndReadingBackGivesTheSameDocument)
{
    for (const std::string& path : ValidSamples()) {
        SCOPED_TRACE(path);
        const Document original = ReadOrFail(ReadBytes(path), path);
        for (const Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            WriteOptions options;
            options.encoding = encoding;
            // Keeping the file's float size writes values at the precision they were read with, so
            // the comparison below needs no tolerance.
            options.floatBits = original.FloatBits();
            std::string written;
            ASSERT_TRUE(WriteXFile(original, options, written));
            const Document reread = ReadOrFail(written, encoding == Encoding::Text ? "text copy" : "binary copy");
            EXPECT_TRUE(SameDocuments(original, reread));
            EXPECT_EQ(reread.FileTemplates().size(), original.FileTemplates().size());
        }
    }
}

TEST(SampleFiles, DamagedCopiesEndInAnErrorOrAValidDocument)
{
    // A fixed seed gives the same damaged copies on every run.
    uint32_t seed = 12345;
    const auto random = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        // A linear congruential step: the top 24 bits of the seed times bound, shifted right by
        // 24, fall in 0 to bound-1; for example, 0x800000 with bound 7 gives 3.
        return static_cast<uint32_t>((static_cast<uint64_t>(seed >> 8) * bound) >> 24);
    };
    int variants = 0;
    for (const std::string& path : SampleFiles()) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadBytes(path);
        std::vector<std::string> damaged;
        // Cuts at zero and around the end of the 16-byte header, so both header reading and the
        // first body bytes see early ends.
        for (size_t cut : {size_t{0}, size_t{4}, size_t{15}, size_t{16}, size_t{17}, size_t{21}, size_t{24}})
            damaged.push_back(bytes.substr(0, std::min(cut, bytes.size())));
        for (int k = 1; k < 16; ++k)
            damaged.push_back(bytes.substr(0, bytes.size() * k / 16 + random(7)));
        damaged.push_back(bytes.substr(0, bytes.size() - 1));
        for (int k = 0; k < 40; ++k) {
            std::string copy = bytes;
            // One to four byte changes per copy.
            const int flips = 1 + static_cast<int>(random(4));
            for (int f = 0; f < flips; ++f)
                copy[16 + random(static_cast<uint32_t>(copy.size() - 16))] ^= static_cast<char>(1 + random(255));
            damaged.push_back(std::move(copy));
        }
        for (const std::string& copy : damaged) {
            Document doc;
            const Status s = ReadXFile(copy, doc);
            ++variants;
            if (!s) {
                EXPECT_FALSE(s.Message().empty());
                continue;
            }
            // A document that reads must also be safe to walk and to take meshes from.
            EXPECT_TRUE(SameDocuments(doc, doc));
            for (size_t i = 0; i < doc.ObjectCount(); ++i) {
                MeshData mesh;
                if (doc.ObjectAt(i).Is("Mesh"))
                    (void)ExtractMesh(doc.ObjectAt(i), mesh);
            }
        }
    }
    RecordProperty("damaged_variants", variants);
}
