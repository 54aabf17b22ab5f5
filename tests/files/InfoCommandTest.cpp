// "velmora info": a DirectX sample, a palette and broken files.

#include "files/InfoCommand.h"
#include "materials/PaletteFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct InfoRun {
    int status = 0;
    std::string out;
    std::string err;
};

InfoRun Info(std::vector<std::string> args)
{
    args.insert(args.begin(), {"velmora", "info"});
    // The two words go in before any pointer is taken: inserting into the vector can move its
    // strings, and short strings kept inside the string object would then leave earlier data()
    // pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    InfoRun run;
    // Each run gets fresh streams, so out and err hold only this call's text, and the status is
    // exactly what RunInfoCommand returned.
    run.status = RunInfoCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the command opens the file; binary mode keeps every newline as written.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(InfoCommand, DescribesADirectXFileAsJson)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("scene.x").toStdString();
    WriteFile(path, R"(xof 0303txt 0064
template Note { <11111111-2222-3333-4444-555555555555> STRING text; }
Note { "a \"quoted\" C:\\path"; }
Frame Root {
 Frame Arm {
  Mesh arm { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;
   MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,0;; }
   MeshMaterialList { 2; 1; 1;; Material { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
  }
 }
}
Mesh { 1; 0.0;0.0;0.0;; 0; MeshTextureCoords { 1; 0.5;0.5;; } }
)");
    const InfoRun run = Info({path, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Only the top-level objects are listed (Note, Root, the unnamed Mesh); Arm is nested, yet
    // "frames" counts it, giving 2. "floatBits" 64 follows the header's 0064, "materials" 2 is the
    // count the MeshMaterialList gives, and only the file's own template Note is listed.
    EXPECT_EQ(run.out,
        "{\"encoding\": \"text\", \"floatBits\": 64, \"templates\": [\"Note\"], "
        "\"objects\": [{\"template\": \"Note\", \"name\": \"\"}, {\"template\": \"Frame\", \"name\": \"Root\"}, {\"template\": \"Mesh\", \"name\": \"\"}], "
        "\"meshes\": [{\"name\": \"arm\", \"vertices\": 3, \"faces\": 1, \"normals\": 1, \"textureCoords\": 0, \"materials\": 2}, "
        "{\"name\": \"\", \"vertices\": 1, \"faces\": 0, \"normals\": 0, \"textureCoords\": 1, \"materials\": 0}], "
        "\"frames\": 2}\n");

    // Without --json the text form is checked by substrings, so the layout around them may change.
    const InfoRun readable = Info({path});
    EXPECT_EQ(readable.status, 0);
    EXPECT_NE(readable.out.find("DirectX file, text encoding, 64-bit floats"), std::string::npos) << readable.out;
    EXPECT_NE(readable.out.find("arm: 3 vertices, 1 faces, 1 normals, 0 texture coordinates, 2 materials"), std::string::npos);
}

TEST(InfoCommand, DescribesASampleAndAPalette)
{
    const std::string sample = "/usr/share/assimp/models/X/test_cube_compressed.x";
    if (std::filesystem::exists(sample)) {
        const InfoRun run = Info({"--json", sample});
        EXPECT_EQ(run.status, 0) << run.err;
        // rfind with position 0 only matches at the start, so this checks that the output begins
        // with this prefix.
        EXPECT_EQ(run.out.rfind("{\"encoding\": \"compressed\", \"floatBits\": 32, \"templates\": [\"XSkinMeshHeader\", ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("{\"name\": \"Cube\", \"vertices\": 24, \"faces\": 12, \"normals\": 24, \"textureCoords\": 24, \"materials\": 1}"),
            std::string::npos) << run.out;
    }

    QTemporaryDir dir;
    const std::string palette = dir.filePath("colours.xmf").toStdString();
    MaterialRecord glass;
    glass.red = 10;
    glass.green = 20;
    glass.blue = 30;
    glass.alpha = 128;
    glass.power = 2.5f;
    glass.setName("glass \"clear\"");
    glass.setTextureName("maps\\glass.bmp");
    // The default record is expected to read as "default", red 255, alpha 255, power 1 and texture
    // "none". The glass name's quotes and the texture's backslash must come out escaped in the
    // JSON.
    const std::vector<MaterialRecord> materials{MaterialRecord{}, glass};
    ASSERT_TRUE(SavePalette(palette, materials).ok());
    const InfoRun run = Info({palette, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        "{\"materials\": [{\"name\": \"default\", \"r\": 255, \"g\": 0, \"b\": 0, \"a\": 255, \"power\": 1, \"texture\": \"none\"}, "
        "{\"name\": \"glass \\\"clear\\\"\", \"r\": 10, \"g\": 20, \"b\": 30, \"a\": 128, \"power\": 2.5, \"texture\": \"maps\\\\glass.bmp\"}]}\n");
}

TEST(InfoCommand, ReadsObjectFilesEvenWithoutTheirTemplateDefinitions)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("model.qzm").toStdString();
    // The .qzm file declares no templates, yet its objects are still read and a "model" section is
    // added with 2 points from MeshVertices.
    WriteFile(path, "xof 0303txt 0032\nMeshVertices { 2; 0.0;0.0;0.0;, 1.0;1.0;1.0;; }\nPTGROUPS { 0; }\n");
    const InfoRun run = Info({path, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        "{\"encoding\": \"text\", \"floatBits\": 32, \"templates\": [], "
        "\"objects\": [{\"template\": \"MeshVertices\", \"name\": \"\"}, {\"template\": \"PTGROUPS\", \"name\": \"\"}], "
        "\"meshes\": [], \"frames\": 0, "
        "\"model\": {\"points\": 2, \"faces\": 0, \"groups\": [], \"materials\": [], \"notes\": []}}\n");

    // The object templates are known even though the file leaves them out: a vertex short is a fault.
    WriteFile(path, "xof 0303txt 0032\nMeshVertices { 2; 0.0;0.0;0.0;; }\n");
    // Two vertices are promised but only one is given, so the read fails with status 1 and the
    // fault names the member and its object.
    const InfoRun shortRun = Info({path});
    EXPECT_EQ(shortRun.status, 1);
    EXPECT_NE(shortRun.err.find("member vertices of MeshVertices"), std::string::npos) << shortRun.err;
}

TEST(InfoCommand, AnObjectFileShowsItsPointsFacesGroupsAndMaterials)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("model.qzm").toStdString();
    // The camera object gets twenty zero floats, built in a loop rather than written out.
    std::string camera = "CamGridStats {";
    for (int k = 0; k < 20; ++k)
        camera += " 0.0;";
    // One group of three points (INTARRAY) meets a POINTARRAY of four positions, so that group is
    // counted but reported as not kept.
    WriteFile(path, "xof 0303txt 0032\nMeshVertices { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; }\n"
                    "MeshFaces { 1; 3; 0,1,2;; }\nMyMaterialList { 1; 1; 0;; }\n"
                    "MyMaterial { 255; 0; 0; 255; 1.0; 0.0;0.0;0.0; 0.0;0.0;0.0; 0.0;0.0;0.0; 5; \"none\"; 4; \"red\"; }\n"
                    "PTGROUPS { 1; }\n" + camera + " }\nINTARRAY { 0; 3; 0,1,2; }\n"
                    "POINTARRAY { 0; 4; 1;1;, 2;2;, 3;3;, 4;4;; }\n");
    const InfoRun run = Info({path});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line : {"Model: 3 points, 1 faces, 1 groups, 1 materials\n", "  group 0: 3 points\n",
                             "  material 0 red: colour 255 0 0 255, texture none\n",
                             "  not kept: 1 group with more or fewer mouse positions than points"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    const InfoRun json = Info({path, "--json"});
    EXPECT_NE(json.out.find("\"model\": {\"points\": 3, \"faces\": 1, \"groups\": [3], \"materials\": [{\"name\": \"red\""),
              std::string::npos)
        << json.out;
}

TEST(InfoCommand, AFileItCannotReadGivesOneLineAndStatusOne)
{
    QTemporaryDir dir;
    const std::string broken = dir.filePath("broken.x").toStdString();
    WriteFile(broken, "xof 0303txt 0032\nMesh m {\n 3;\n 0.0;0.0;\n");
    struct Case {
        std::string path;
        std::string fault;
    };
    const Case cases[] = {
        {broken, "line 3"}, // the vertex count that the rest of the file cannot hold
        {dir.filePath("missing.x").toStdString(), "cannot open"},
        {dir.filePath("missing.xmf").toStdString(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const InfoRun run = Info({c.path, "--json"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.path + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
        // Exactly one newline means the whole error fits on one line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Usage errors (no path, an unknown flag) give status 2, apart from the status 1 for files
    // that cannot be read.
    EXPECT_EQ(Info({}).status, 2);
    EXPECT_EQ(Info({broken, "--bogus"}).status, 2);
}
