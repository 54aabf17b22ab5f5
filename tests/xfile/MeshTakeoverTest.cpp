// A mesh taken out of a document read from a file (TakeMesh) is the mesh ExtractMesh copies, in the
// text and the binary encoding; its long arrays leave the document as whole pages, what shares a
// page with them stays as it was, and the document says clearly what was taken.

#include "XFileTestSupport.h"

#include "platform/xfile/DocumentData.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace xfile;
using namespace xfiletest;

namespace {

constexpr int kSide = 430;      // 184 900 vertices: their positions, normals and coordinates are long arrays
constexpr int kFaces = 270000;  // triangles: the face lists, their layouts and the material list are long too

std::string Fixed(int thousandths)
{
    return std::to_string(thousandths / 1000) + "." + std::to_string(1000 + thousandths % 1000).substr(1);
}

// A grid written as exporters write (three decimals), its normals, texture coordinates and two
// materials; a frame transform before the mesh (on the first page of the positions) and an
// object after it.
std::string GridText()
{
    const int vertices = kSide * kSide;
    const int faces = kFaces;
    std::string out = "xof 0303txt 0032\n";
    out += "template Tagged {\n <6A1F5E20-3C4B-4D7E-8F90-1A2B3C4D5E6F>\n STRING label;\n DWORD n;\n array FLOAT v[n];\n}\n";
    out += "Frame Root {\n FrameTransformMatrix {\n  1,0,0,0, 0,2,0,0, 0,0,3,0, 4,5,6,1;;\n }\n";
    out += " Mesh grid {\n  " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i)
        out += Fixed(i % kSide * 250) + ";" + Fixed(i / kSide * 125) + ";" + Fixed(i % 7 * 100) + (i + 1 < vertices ? ";,\n" : ";;\n");
    std::string faceList = "  " + std::to_string(faces) + ";\n";
    for (int f = 0; f < faces; ++f) {
        const int a = f % 997 * 3;
        faceList += "3;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + kSide)
            + (f + 1 < faces ? ";,\n" : ";;\n");
    }
    out += faceList;
    out += "  MeshNormals {\n  " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i)
        out += std::string(i % 2 ? "0.000;0.000;1.000" : "0.000;1.000;0.000") + (i + 1 < vertices ? ";,\n" : ";;\n");
    out += faceList + "  }\n";
    out += "  MeshTextureCoords {\n  " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i)
        out += Fixed(i % 2 * 500) + ";" + Fixed(i % 3 * 333) + (i + 1 < vertices ? ";,\n" : ";;\n");
    out += "  }\n  MeshMaterialList {\n   2;\n   " + std::to_string(faces) + ";\n";
    for (int f = 0; f < faces; ++f)
        out += std::string(f % 3 ? "0" : "1") + (f + 1 < faces ? ",\n" : ";\n");
    out += "   Material red { 1.0;0.0;0.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n";
    out += "   Material green { 0.0;1.0;0.0;1.0;; 2.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;; }\n";
    out += "  }\n }\n}\n";
    out += "Tagged tag { \"after\"; 3; 0.5, 1.5, 2.5; }\n";
    return out;
}

std::filesystem::path WriteTemp(const std::string& what, const std::string& bytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("velmora-takeover-" + what + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

::testing::AssertionResult SameMesh(const MeshData& a, const MeshData& b)
{
    const auto same = [](const auto& x, const auto& y) { return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin()); };
    struct Part {
        const char* name;
        bool equal;
    };
    const Part parts[] = {
        {"name", a.name == b.name},
        {"positions", same(a.positions, b.positions)},
        {"faceSizes", same(a.faceSizes, b.faceSizes)},
        {"faceIndices", same(a.faceIndices, b.faceIndices)},
        {"normals", a.hasNormals == b.hasNormals && same(a.normals, b.normals)},
        {"normalFaceSizes", same(a.normalFaceSizes, b.normalFaceSizes)},
        {"normalFaceIndices", same(a.normalFaceIndices, b.normalFaceIndices)},
        {"textureCoords", a.hasTextureCoords == b.hasTextureCoords && same(a.textureCoords, b.textureCoords)},
        {"faceMaterials", a.hasMaterialList == b.hasMaterialList && a.materialCount == b.materialCount
                              && same(a.faceMaterials, b.faceMaterials)},
        {"materials", a.materials.size() == b.materials.size()},
    };
    for (const Part& p : parts)
        if (!p.equal)
            return ::testing::AssertionFailure() << p.name << " differ";
    return ::testing::AssertionSuccess();
}

class MeshTakeover : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        text_ = new std::string(GridText());
        Document doc;
        ASSERT_TRUE(ReadXFile(*text_, doc));
        WriteOptions options;
        options.encoding = Encoding::Binary;
        binary_ = new std::string();
        ASSERT_TRUE(WriteXFile(doc, options, *binary_));
    }
    static void TearDownTestSuite()
    {
        delete text_;
        delete binary_;
    }
    static std::string* text_;
    static std::string* binary_;
};

std::string* MeshTakeover::text_ = nullptr;
std::string* MeshTakeover::binary_ = nullptr;

DataObject MeshOf(const Document& doc)
{
    return doc.FindByName("grid");
}

} // namespace

TEST_F(MeshTakeover, ATakenMeshIsTheCopiedMeshAndTheRestOfTheDocumentStays)
{
    MeshData fromText;
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string*>{"text", text_}, {"binary", binary_}}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = WriteTemp(name, *bytes);
        Document copied;
        ASSERT_TRUE(ReadXFileFromPath(path.string(), copied));
        MeshData expected;
        ASSERT_TRUE(ExtractMesh(MeshOf(copied), expected));
        ASSERT_EQ(expected.VertexCount(), size_t{kSide * kSide});
        // The binary file was written from a document read from the text: what a long array left
        // unused in it is not written.
        if (fromText.VertexCount() == 0)
            fromText = expected;
        else
            EXPECT_TRUE(SameMesh(fromText, expected));

        Document doc;
        ASSERT_TRUE(ReadXFileFromPath(path.string(), doc));
        std::filesystem::remove(path);
        // Positions, faces, normals, normal faces, texture coordinates and the material list end at
        // a huge page each, and so do the layouts of the two face lists.
        ASSERT_EQ(doc.Data().runs.size(), 6u);
        ASSERT_EQ(doc.Data().layoutRuns.size(), 2u);
        MeshData taken;
        const Status s = TakeMesh(doc, MeshOf(doc), taken);
        ASSERT_TRUE(s) << s.Message();
        EXPECT_TRUE(SameMesh(expected, taken));
        EXPECT_TRUE(doc.Data().runs.empty()) << "every long array was handed over";
        EXPECT_TRUE(doc.Data().layoutRuns.empty()) << "the face layouts became the face sizes";
        // The pages are the mesh's: it may change and outlive the document.
        doc = Document();
        taken.positions.push_back(1);
        taken.faceIndices[0] = 7;
        EXPECT_EQ(taken.positions[3], expected.positions[3]);
    }
}

TEST_F(MeshTakeover, TheDocumentSaysWhatWasTaken)
{
    const std::filesystem::path path = WriteTemp("after", *text_);
    Document doc;
    ASSERT_TRUE(ReadXFileFromPath(path.string(), doc));
    std::filesystem::remove(path);
    const DataObject mesh = MeshOf(doc);
    MeshData taken;
    ASSERT_TRUE(TakeMesh(doc, mesh, taken));

    // The mesh and the children it read are taken: names and children stay, data does not.
    EXPECT_TRUE(mesh.IsTaken());
    EXPECT_FALSE(mesh.Data().IsValid());
    EXPECT_FALSE(mesh.Member("nVertices").UInt().has_value());
    EXPECT_EQ(mesh.Name(), "grid");
    ASSERT_EQ(mesh.ChildCount(), 3u);
    for (size_t i = 0; i < mesh.ChildCount(); ++i)
        EXPECT_TRUE(mesh.Child(i).object.IsTaken()) << mesh.Child(i).object.TemplateName();
    // Taken twice: a clear error, nothing read.
    MeshData again;
    const Status twice = TakeMesh(doc, mesh, again);
    EXPECT_FALSE(twice);
    EXPECT_NE(twice.Message().find("vertices"), std::string::npos) << twice.Message();
    EXPECT_EQ(again.VertexCount(), 0u);

    // The rest reads as before: the frame transform shares the first page of the positions, the
    // materials and the object after the mesh do not.
    const DataObject frame = doc.FindByName("Root");
    EXPECT_FALSE(frame.IsTaken());
    const auto matrix = FrameTransform(frame.Child(0).object);
    ASSERT_TRUE(matrix.has_value());
    EXPECT_EQ((*matrix)[5], 2.0f);
    EXPECT_EQ((*matrix)[14], 6.0f);
    const DataObject list = mesh.Child(2).object;
    MeshMaterial green;
    ASSERT_TRUE(ExtractMaterial(list.Child(1).object, green));
    EXPECT_EQ(green.power, 2.0f);
    const DataObject tag = doc.FindByName("tag");
    EXPECT_EQ(tag.Member("label").String().value_or(""), "after");
    EXPECT_EQ(tag.Member("v").Real(2).value_or(0), 2.5);

    // A document with a taken mesh cannot be written: it would lose the mesh.
    std::string out;
    const Status written = WriteXFile(doc, WriteOptions{}, out);
    EXPECT_FALSE(written);
    EXPECT_NE(written.Message().find("taken"), std::string::npos) << written.Message();
}

TEST(MeshTakeoverSmall, NamedByReferenceIsCopiedAndAStrangersObjectIsRefused)
{
    // A mesh and a normals object that other objects name may be read again: they stay whole.
    const std::string text = "xof 0303txt 0032\n"
                             "MeshNormals shared { 1; 0;0;1;; 1; 3;0,0,0;; }\n"
                             "Mesh tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; { shared } }\n"
                             "Frame f { { tri } }\n";
    Document doc;
    ASSERT_TRUE(ReadXFile(text, doc));
    const DataObject mesh = doc.FindByName("tri");
    MeshData first;
    ASSERT_TRUE(TakeMesh(doc, mesh, first));
    EXPECT_TRUE(first.hasNormals);
    EXPECT_FALSE(mesh.IsTaken());
    EXPECT_FALSE(doc.FindByName("shared").IsTaken());
    MeshData second;
    ASSERT_TRUE(ExtractMesh(mesh, second));
    EXPECT_TRUE(SameMesh(first, second));

    // A mesh in place, named by nothing: taken even when small (its arrays are copied then).
    const std::string own = "xof 0303txt 0032\nMesh solo { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    Document other;
    ASSERT_TRUE(ReadXFile(own, other));
    MeshData solo;
    ASSERT_TRUE(TakeMesh(other, other.FindByName("solo"), solo));
    EXPECT_EQ(solo.VertexCount(), 3u);
    EXPECT_TRUE(other.FindByName("solo").IsTaken());

    // An object of another document: an error, neither document changed.
    MeshData stranger;
    const Status s = TakeMesh(other, mesh, stranger);
    EXPECT_FALSE(s);
    EXPECT_FALSE(mesh.IsTaken());
    EXPECT_EQ(stranger.VertexCount(), 0u);
}
