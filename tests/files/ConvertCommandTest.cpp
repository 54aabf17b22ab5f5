// "velmora convert": every output kind read back (libassimp for the exchange formats), options
// anywhere, and failures that leave nothing behind.

#include "ObjectFileFixture.h"

#include "files/ConvertCommand.h"
#include "files/DirectXFile.h"
#include "files/ObjectFileFormat.h"

#ifdef VELMORA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#endif

namespace {

// The exit status and everything the command wrote to its error stream.
struct ConvertRun {
    int status = 0;
    std::string err;
};

// Prefixes the program and command names as a real argv would. argv points into args' own strings;
// args is a by-value copy that lives until the return, so those pointers stay valid for the call.
ConvertRun Convert(std::vector<std::string> args)
{
    args.insert(args.begin(), {"velmora", "convert"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream err;
    ConvertRun run;
    // The count includes the two prefixed words.
    run.status = RunConvertCommand(static_cast<int>(argv.size()), argv.data(), err);
    run.err = err.str();
    return run;
}

// Two quads and a triangle, two materials, as a .x file with a frame that moves them by (0, 0, 5).
const char kScene[] = R"(xof 0303txt 0032
Frame f { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,5.0,1.0;; }
 Mesh m { 6; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;, 2.0;1.0;0.0;;
  3; 4;0,1,2,3;, 4;1,4,5,2;, 3;0,2,3;;
  MeshTextureCoords { 6; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;, 0.5;0.0;, 0.5;1.0;; }
  MeshMaterialList { 2; 3; 0, 1, 1;;
   Material { 1.0;0.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
   Material { 0.0;0.0;1.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } } }
Mesh loose { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }
)";

// Each test gets its own temporary folder; Path joins a name onto it.
class ConvertCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const char* name) { return dir.filePath(name).toStdString(); }
};

} // namespace

TEST_F(ConvertCommand, ExchangeFormatsReadBackInLibassimpWithTheFramesApplied)
{
#ifndef VELMORA_HAVE_ASSIMP
    GTEST_SKIP() << "built without libassimp";
#else
    WriteBytes(Path("scene.x"), kScene);
    // faces is 4 when polygons are kept (two quads, the framed triangle and the loose triangle).
    // It is 6 when triangulated: the two quads give four triangles, plus the two triangles.
    const struct {
        const char* name;
        unsigned faces;      // polygons kept, or triangles
        bool hasUv;
        bool hasMaterials; // STL and PLY carry none
    } outputs[] = {{"out.obj", 4, true, true}, {"out.ply", 4, true, false}, {"out.stl", 6, false, false},
                   {"out.gltf", 6, true, true}, {"out.glb", 6, true, true}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const ConvertRun run = Convert({Path("scene.x"), Path(o.name)});
        ASSERT_EQ(run.status, 0) << run.err;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(Path(o.name), 0);
        ASSERT_TRUE(scene) << importer.GetErrorString();
        unsigned faces = 0;
        // Every vertex in the file lies at z = 0, so the frame's translation of 5 must raise the
        // maximum to exactly 5; the loose mesh stays at 0.
        float maxZ = -1e9f;
        bool red = false, blue = false;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh& mesh = *scene->mMeshes[m];
            faces += mesh.mNumFaces;
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                maxZ = std::max(maxZ, mesh.mVertices[v].z);
            EXPECT_TRUE(!o.hasUv || mesh.HasTextureCoords(0));
            aiColor4D diffuse;
            // Colours are only checked where the material has a diffuse colour. red and blue
            // record whether the file's two materials both survived.
            if (aiGetMaterialColor(scene->mMaterials[mesh.mMaterialIndex], AI_MATKEY_COLOR_DIFFUSE, &diffuse) == AI_SUCCESS) {
                red = red || (diffuse.r > 0.99f && diffuse.b < 0.01f);
                blue = blue || (diffuse.b > 0.99f && diffuse.r < 0.01f);
            }
        }
        EXPECT_EQ(faces, o.faces);
        EXPECT_FLOAT_EQ(maxZ, 5.0f); // the frame's translation is applied
        EXPECT_TRUE(!o.hasMaterials || (red && blue));
    }
#endif
}

TEST_F(ConvertCommand, ObjectFileAndDirectXOutputsWithOptionsAnywhere)
{
    WriteBytes(Path("scene.x"), kScene);
    // The .qzm holds 9 vertices (six framed, three loose) and 4 faces. The loose mesh has no
    // material list, so its face carries kNoMaterial.
    ASSERT_EQ(Convert({Path("scene.x"), Path("scene.qzm")}).status, 0);
    ObjectFileImage image;
    ASSERT_TRUE(ParseObjectFile(ReadBytes(Path("scene.qzm")), image).ok);
    EXPECT_EQ(image.mesh.vertices.size(), 9u);
    EXPECT_EQ(image.mesh.faces.size(), 4u);
    EXPECT_EQ(image.mesh.materials.size(), 2u);
    EXPECT_EQ(image.mesh.faceMaterials, (std::vector<std::uint32_t>{0, 1, 1, kNoMaterial}));

    // The same conversion runs with --binary before the paths and after them.
    for (const bool optionFirst : {true, false}) {
        const ConvertRun run = optionFirst ? Convert({"--binary", Path("scene.qzm"), Path("bin.x")})
                                    : Convert({Path("scene.qzm"), Path("bin.x"), "--binary"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Bytes 8 to 11 of a .x header name the encoding.
        EXPECT_EQ(ReadBytes(Path("bin.x")).substr(8, 4), "bin ");
        XImportImage x;
        ASSERT_TRUE(ReadXImport(Path("bin.x"), x).ok);
        ASSERT_EQ(x.meshes.size(), 1u);
        EXPECT_EQ(x.meshes[0].mesh.name, "FinalMesh");
        EXPECT_EQ(x.meshes[0].mesh.faces, image.mesh.faces);
    }
    // Without the option, the .x output is text.
    ASSERT_EQ(Convert({Path("scene.qzm"), Path("text.x")}).status, 0);
    EXPECT_EQ(ReadBytes(Path("text.x")).substr(8, 4), "txt ");
}

TEST_F(ConvertCommand, FailuresSayWhyAndLeaveNothingHalfWritten)
{
    WriteBytes(Path("scene.x"), kScene);
    // The file is cut after 200 bytes, in the middle of the mesh, so reading it fails.
    WriteBytes(Path("broken.x"), std::string(kScene).substr(0, 200));
    // An existing output must survive a failed conversion onto it unchanged.
    WriteBytes(Path("keep.obj"), "old");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{Path("scene.x")}, 2, "usage"},
        {{"--text", Path("scene.x"), Path("a.obj")}, 2, "unknown option --text"},
        {{"--binary", Path("scene.x"), Path("a.obj")}, 2, "--binary"},
        {{Path("scene.x"), Path("a.dae")}, 2, "a.dae"},
        {{Path("missing.x"), Path("a.obj")}, 1, "missing.x"},
        {{Path("broken.x"), Path("keep.obj")}, 1, "broken.x"},
        {{Path("scene.txt"), Path("a.qzm")}, 1, ".qzm or a .x"},
        {{Path("absent.obj"), Path("a.qzm")}, 1, "absent.obj"}, // read as any model is, naming the file
        {{Path("scene.x"), Path("no/such/folder/a.obj")}, 1, "a.obj"},
        {{Path("scene.x"), Path("no/such/folder/a.qzm")}, 1, "a.qzm"},
    };
    // Status 2 marks usage errors and 1 marks read or write failures. Each message must name the
    // cause given in says.
    for (const auto& c : cases) {
        const ConvertRun run = Convert(c.args);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos);
    }
    // Converting broken.x onto keep.obj failed after reading, so the old contents must remain.
    EXPECT_EQ(ReadBytes(Path("keep.obj")), "old");
    // Only the files written here are in the folder: no partial or staging files.
    std::vector<std::string> names;
    // Any leftover partial or staging file would show up here beside the three files this test
    // wrote.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"broken.x", "keep.obj", "scene.x"}));
}
