// Documents built in memory survive writing and reading in both encodings, and libassimp reads the
// meshes we write.

#include "XFileTestSupport.h"

#include "platform/xfile/DocumentBuilder.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#ifdef VELMORA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

using namespace xfile;
using namespace xfiletest;

namespace {

// Builds documents in memory, writes them as text and as binary, reads them back and compares the
// results; for meshes it also checks the output against libassimp when that library is available.
// BuildSample registers kSampleTemplate, a template with one member of each scalar type, three
// arrays sized by the same member n, a fixed 2 by 3 array and an open [...] part. It then fills
// that template with edge values, child objects and references. SampleMesh and ExpectSameMesh
// supply a cube mesh and a field-by-field comparison. The last test checks that the builder
// rejects values that do not fit a template and adds nothing.
constexpr std::string_view kSampleTemplate = R"(xof 0303txt 0032
template Sample {
 <0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0>
 WORD w;
 DWORD d;
 FLOAT f;
 DOUBLE g;
 CHAR c;
 UCHAR u;
 SWORD sw;
 SDWORD sd;
 STRING s;
 DWORD n;
 array Vector points[n];
 array MeshFace faces[n];
 array STRING names[n];
 array FLOAT grid[2][3];
 [...]
}
)";

Document BuildSample(int floatBits)
{
    auto templates = std::make_shared<TemplateRegistry>(StandardTemplates());
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void, and this one returns a Document.
    EXPECT_TRUE(templates->RegisterTemplates(kSampleTemplate));
    DocumentBuilder builder(templates, floatBits);
    EXPECT_TRUE(builder.AddFileTemplate("Sample"));
    // A DOUBLE member goes through the file's float size in the binary encoding.
    const double g = floatBits == 64 ? 0.1 : 0.375;
    // Values follow member order. First come the extremes of WORD, DWORD, CHAR, UCHAR, SWORD and
    // SDWORD; -2147483647 - 1 is written this way because the literal 2147483648 does not fit an
    // int. Then n = 3, and nine floats for three Vectors, including -0.0, a value below the
    // smallest normal float and the largest float. Three faces follow as count then indices:
    // 3:0,1,2, then 1:2, then 0 with no indices. Then three strings, including an empty one and
    // one with a byte above 127, and six floats for the grid.
    const BuildValues values{65535, 4294967295u, 1.5e-7f, g, -128, 255, -32768, -2147483647 - 1,
        "quote \" backslash \\ end \\\\", 3,
        0.0f, -0.0f, 1e30f, 1e-38f, -2.5f, 3.25f, 7.0f, 8.0f, std::numeric_limits<float>::max(),
        3, 0, 1, 2, 1, 2, 0,
        "", "with space", "caf\xe9",
        1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    uint32_t sample = 0;
    const Status s = builder.AddObject("Sample", "first", values, kTopLevel, &sample);
    EXPECT_TRUE(s) << s.Message();
    uint32_t frame = 0;
    const Guid frameGuid = *Guid::Parse("01234567-89AB-CDEF-0123-456789ABCDEF");
    // The Frame becomes Child(0) of the sample and carries both a name and a GUID, so the
    // references below can find it either way.
    EXPECT_TRUE(builder.AddObject("Frame", "child-1.x", {}, sample, &frame, frameGuid));
    EXPECT_TRUE(builder.AddObject("FrameTransformMatrix", "", {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 4.f, 5.f, 6.f, 1.f}, frame));
    // Children 1 to 3 are references: by name, by GUID alone with an empty name, and to a name no
    // object has, which must stay unresolved rather than make the build fail.
    EXPECT_TRUE(builder.AddReference(sample, "child-1.x"));
    EXPECT_TRUE(builder.AddReference(sample, "", frameGuid));
    EXPECT_TRUE(builder.AddReference(sample, "nowhere"));
    EXPECT_TRUE(builder.AddObject("AnimTicksPerSecond", "", {4800}));
    return builder.Finish();
}

MeshData SampleMesh()
{
    MeshData mesh;
    mesh.name = "box";
    // Eight cube corners, three floats each; every face list below indexes into these.
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    // Four quads and the top split into two triangles.
    mesh.faceSizes = {4, 4, 4, 4, 3, 3};
    // 22 indices, matching the face sizes 4+4+4+4+3+3.
    mesh.faceIndices = {0, 1, 2, 3, 4, 5, 1, 0, 5, 6, 2, 1, 7, 4, 0, 3, 3, 2, 6, 3, 6, 7};
    mesh.hasNormals = true;
    mesh.normals = {0, 0, -1, 0, -1, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0};
    mesh.normalFaceSizes = mesh.faceSizes;
    // Each face uses one of the five normals for all of its corners, and both triangles of the top
    // share normal 4.
    mesh.normalFaceIndices = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
    mesh.hasTextureCoords = true;
    // One UV pair per position, eight in all.
    mesh.textureCoords = {0, 0, 1, 0, 1, 1, 0, 1, 0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f};
    mesh.hasMaterialList = true;
    mesh.materialCount = 2;
    mesh.faceMaterials = {0, 1, 0, 1, 1, 1};
    MeshMaterial red;
    red.name = "red";
    red.faceColor = {1, 0, 0, 1};
    red.power = 10;
    red.specularColor = {1, 1, 1};
    // A backslash and a space in the path must come through both encodings and libassimp
    // unchanged.
    red.textureFilename = "textures\\red brick.png";
    // glass sets no power or specular colour, and red sets no emissive colour, so default values
    // must survive the round trip as well.
    MeshMaterial glass;
    glass.name = "glass";
    glass.faceColor = {0.5f, 0.25f, 1, 0.5f};
    glass.emissiveColor = {0.125f, 0, 0};
    mesh.materials = {red, glass};
    return mesh;
}

void ExpectSameMesh(const MeshData& a, const MeshData& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.faceSizes, b.faceSizes);
    EXPECT_EQ(a.faceIndices, b.faceIndices);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.normalFaceIndices, b.normalFaceIndices);
    EXPECT_EQ(a.textureCoords, b.textureCoords);
    EXPECT_EQ(a.materialCount, b.materialCount);
    EXPECT_EQ(a.faceMaterials, b.faceMaterials);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(a.materials[i].name, b.materials[i].name);
        EXPECT_EQ(a.materials[i].faceColor, b.materials[i].faceColor);
        EXPECT_EQ(a.materials[i].power, b.materials[i].power);
        EXPECT_EQ(a.materials[i].specularColor, b.materials[i].specularColor);
        EXPECT_EQ(a.materials[i].emissiveColor, b.materials[i].emissiveColor);
        EXPECT_EQ(a.materials[i].textureFilename, b.materials[i].textureFilename);
    }
}

} // namespace

TEST(RoundTrip, EveryMemberTypeSurvivesBothEncodingsAndFloatSizes)
{
    for (const int floatBits : {32, 64}) {
        const Document built = BuildSample(floatBits);
        for (const Encoding encoding : {Encoding::Text, Encoding::Binary}) {
            // The trace reads, for example, "binary 64", naming the combination that failed.
            SCOPED_TRACE((encoding == Encoding::Text ? "text " : "binary ") + std::to_string(floatBits));
            WriteOptions options;
            options.encoding = encoding;
            options.floatBits = floatBits;
            std::string bytes;
            ASSERT_TRUE(WriteXFile(built, options, bytes));
            Document read;
            const Status s = ReadXFile(bytes, read);
            // On failure the written bytes are printed after the message, so the file can be
            // inspected.
            ASSERT_TRUE(s) << s.Message() << "\n" << bytes;
            EXPECT_EQ(read.GetEncoding(), encoding);
            EXPECT_EQ(read.FloatBits(), floatBits);
            ASSERT_EQ(read.FileTemplates().size(), 1u);
            EXPECT_EQ(read.FileTemplates()[0]->name, "Sample");
            EXPECT_TRUE(SameDocuments(built, read));

            const DataObject sample = read.TopLevel(0);
            EXPECT_EQ(*sample.Member("s").String(), "quote \" backslash \\ end \\\\");
            // The SDWORD minimum from the build, read back as a 64-bit integer.
            EXPECT_EQ(*sample.Member("sd").Integer(), -2147483648ll);
            // -0.0 compares equal to 0.0, so only the sign bit shows that the first point's y kept
            // its sign.
            EXPECT_TRUE(std::signbit(*sample.Member("points").Element(0).Member("y").Real()));
            const ChildRef byName = sample.Child(1);
            const ChildRef byGuid = sample.Child(2);
            const ChildRef dangling = sample.Child(3);
            EXPECT_TRUE(byName.isReference);
            // Both resolved references must point at the very object that is the sample's real
            // child, Child(0).
            EXPECT_EQ(byName.object, sample.Child(0).object);
            EXPECT_EQ(byGuid.object, sample.Child(0).object);
            EXPECT_FALSE(dangling.object.IsValid());
            EXPECT_EQ(dangling.referenceName, "nowhere");
        }
    }
}

TEST(RoundTrip, MeshesComeBackAndLibassimpReadsThem)
{
    const MeshData mesh = SampleMesh();
    DocumentBuilder builder;
    uint32_t frame = 0;
    ASSERT_TRUE(builder.AddObject("Frame", "Box", {}, kTopLevel, &frame));
    // An identity matrix, so the mesh positions stay as given.
    ASSERT_TRUE(builder.AddObject("FrameTransformMatrix", "", {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}, frame));
    const Status added = AddMesh(builder, mesh, frame);
    ASSERT_TRUE(added) << added.Message();
    const Document doc = builder.Finish();
    for (const Encoding encoding : {Encoding::Text, Encoding::Binary}) {
        SCOPED_TRACE(encoding == Encoding::Text ? "text" : "binary");
        WriteOptions options;
        options.encoding = encoding;
        std::string bytes;
        ASSERT_TRUE(WriteXFile(doc, options, bytes));
        Document read;
        ASSERT_TRUE(ReadXFile(bytes, read));
        // One mesh under one frame, so exactly one MeshData is expected back.
        const std::vector<MeshData> meshes = MeshesInAssimpOrder(read);
        ASSERT_EQ(meshes.size(), 1u);
        ExpectSameMesh(mesh, meshes[0]);
#ifdef VELMORA_HAVE_ASSIMP
        EXPECT_TRUE(MatchesAssimp(meshes, bytes));
        Assimp::Importer importer;
        // Flags 0 asks for no post-processing, and the hint "x" picks the format, since memory has
        // no file name to go by.
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->mNumMaterials, 2u);
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            EXPECT_TRUE(scene->mMeshes[m]->HasNormals());
            EXPECT_TRUE(scene->mMeshes[m]->HasTextureCoords(0));
        }
        aiString texture;
        ASSERT_EQ(scene->mMaterials[0]->GetTexture(aiTextureType_DIFFUSE, 0, &texture), AI_SUCCESS);
        EXPECT_STREQ(texture.C_Str(), "textures\\red brick.png");
#endif
    }
}

TEST(RoundTrip, TheBuilderRefusesValuesThatDoNotFitTheTemplate)
{
    DocumentBuilder builder;
    struct Case {
        const char* what;
        const char* templateName;
        BuildValues values;
        const char* message;
    };
    // Vector needs three numbers and gets two, Coords2d takes two and gets three, and MeshFace's
    // count of 3 outruns its single index.
    const Case cases[] = {
        {"too few", "Vector", {1.0f, 2.0f}, "expected a number"},
        {"too many", "Coords2d", {1.0f, 2.0f, 3.0f}, "1 values more"},
        {"string for a number", "AnimTicksPerSecond", {"24"}, "expected an integer"},
        {"out of range", "XSkinMeshHeader", {70000, 1, 1}, "out of range for WORD"},
        {"array longer than the values", "MeshFace", {3, 0, 1}, "expected an integer"},
        {"unknown template", "NoSuchTemplate", {}, "unknown template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status s = builder.AddObject(c.templateName, "", c.values);
        EXPECT_FALSE(s);
        EXPECT_NE(s.Message().find(c.message), std::string::npos) << s.Message();
    }
    // The same builder took every failing case, so each rejected AddObject must leave nothing in
    // the finished document.
    EXPECT_EQ(builder.Finish().TopLevelCount(), 0u);
}
