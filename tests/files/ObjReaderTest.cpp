// Our OBJ reader from texts written here: the v lines are the points, the index forms, the
// materials of .mtl libraries, normals per point or per corner, the odd forms exporters write,
// and broken files refused with the file, the line and the cause.
#include "files/ObjReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using Libraries = std::map<std::string, std::string>;

struct Read {
    FileResult result;
    MeshImage mesh;
    std::vector<std::string> notes;
};

Read Parse(std::string_view text, const Libraries& libraries = {})
{
    Read read;
    const ObjLibraryReader reader = [&](const std::string& name,
                                        const std::function<FileResult(std::string_view)>& take) {
        const auto found = libraries.find(name);
        return found == libraries.end() ? FileResult::Failure("not found") : take(found->second);
    };
    read.result = ParseObj(text, "model.obj", reader, read.mesh, read.notes);
    return read;
}

std::vector<std::vector<std::uint32_t>> Faces(const MeshImage& mesh)
{
    std::vector<std::vector<std::uint32_t>> faces;
    for (const FaceList::Face face : mesh.faces)
        faces.emplace_back(face.begin(), face.end());
    return faces;
}

bool Contains(const std::vector<std::string>& notes, const std::string& part)
{
    for (const std::string& note : notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

const char kCubePoints[] = R"(v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
)";

// A cube as exporters write it: 8 points, 14 texture coordinates and 6 normals, every corner
// v/vt/vn with the face's own normal, two materials.
const std::string kCube = std::string("mtllib cube.mtl\no Cube\n") + kCubePoints + R"(vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 0 1 0
vn -1 0 0
vn 1 0 0
usemtl Red
f 1/1/1 4/4/1 3/3/1 2/2/1
f 5/1/2 6/2/2 7/3/2 8/4/2
f 1/1/3 2/2/3 6/3/3 5/4/3
usemtl Textured
f 4/1/4 8/2/4 7/3/4 3/4/4
f 1/1/5 5/2/5 8/3/5 4/4/5
f 2/1/6 3/2/6 7/3/6 6/4/6
)";

const char kCubeMtl[] = R"(# two materials
newmtl Red
Kd 1 0 0
Ks 0.5 0.5 0.5
Ns 32
Ke 0 0 0.25
d 0.5

newmtl Textured
Kd 0.2
map_Kd -s 1 1 1 -bm 0.5 wood grain.png
)";

} // namespace

TEST(ObjReader, CubeKeepsItsEightPointsWithNormalsPerCornerAndMaterials)
{
    const Read read = Parse(kCube, {{"cube.mtl", kCubeMtl}});
    ASSERT_TRUE(read.result) << read.result.message;
    const MeshImage& mesh = read.mesh;
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.name, "Cube");
    EXPECT_EQ(mesh.vertices[6].position.x, 1.0f);
    EXPECT_EQ(mesh.vertices[6].position.z, 1.0f);
    EXPECT_EQ(Faces(mesh), (std::vector<std::vector<std::uint32_t>>{
                               {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}}));
    // Each point's three corners name three normals: the normals stay per corner.
    ASSERT_TRUE(mesh.HasCornerNormals());
    for (std::size_t f = 0; f < 6; ++f) {
        ASSERT_EQ(mesh.faceNormals[f].size(), 4u);
        for (const std::uint32_t n : mesh.faceNormals[f])
            EXPECT_EQ(n, f) << "face " << f;
    }
    EXPECT_EQ(mesh.cornerNormals[5].x, 1.0f);

    ASSERT_EQ(mesh.materials.size(), 2u);
    const MaterialRecord& red = mesh.materials[0];
    EXPECT_EQ(red.name, "Red");
    EXPECT_EQ((std::array<int, 4>{red.red, red.green, red.blue, red.alpha}), (std::array<int, 4>{255, 0, 0, 127}));
    EXPECT_EQ(red.specularGreen, 0.5f);
    EXPECT_EQ(red.power, 32.0f);
    EXPECT_EQ(red.emissiveBlue, 0.25f);
    EXPECT_EQ(red.textureNameLength, 0u);
    const MaterialRecord& textured = mesh.materials[1];
    EXPECT_EQ((std::array<int, 3>{textured.red, textured.green, textured.blue}), (std::array<int, 3>{51, 51, 51}));
    EXPECT_EQ(textured.textureName, "wood grain.png"); // the options before it passed over
    EXPECT_EQ(mesh.faceMaterials, (std::vector<std::uint32_t>{0, 0, 0, 1, 1, 1}));

    // Texture coordinates: one pair per point, its first corner's; the seams are told.
    EXPECT_TRUE(mesh.hasTextureCoords);
    EXPECT_EQ(mesh.vertices[3].u, 0.0f);
    EXPECT_EQ(mesh.vertices[3].v, 1.0f);
    EXPECT_TRUE(Contains(read.notes, "other texture coordinates")) << read.notes.size();
}

TEST(ObjReader, EveryIndexFormNamesTheSamePoints)
{
    const std::string head = std::string(kCubePoints) + "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n";
    for (const char* face : {"f 1 2 3", "f 1/1 2/2 3/3", "f 1//1 2//1 3//1", "f 1/1/1 2/2/1 3/3/1", "f -8 -7 -6",
                             "f -8/-3/-1 -7/-2/-1 -6/-1/-1", "f 1/1/ 2/2/ 3/3/", "f\t1  2\t 3  # a comment",
                             "fo 1 2 3"}) {
        SCOPED_TRACE(face);
        const Read read = Parse(head + face + "\n");
        ASSERT_TRUE(read.result) << read.result.message;
        EXPECT_EQ(read.mesh.vertices.size(), 8u);
        EXPECT_EQ(Faces(read.mesh), (std::vector<std::vector<std::uint32_t>>{{0, 1, 2}}));
        EXPECT_EQ(read.mesh.faceMaterials, (std::vector<std::uint32_t>{kNoMaterial}));
        EXPECT_TRUE(read.notes.empty()) << read.notes.front();
    }
}

TEST(ObjReader, OddFormsOfExportersAreRead)
{
    // \r\n ends, a line continued with a backslash, blank and spaced lines, w and vertex colours,
    // a '+' sign, a vt with u only, groups, smoothing, a face naming a point given after it.
    const char text[] = "# made elsewhere\r\n"
                        "g  first part \r\n"
                        "v 0 0 0 1.0\r\n"
                        "v +1 0 0 0.5 0.5 0.5\r\n"
                        "\r\n"
                        "   \r\n"
                        "v 1 1 0\r\n"
                        "vt 0.25\r\n"
                        "s off\r\n"
                        "f 1/1 2/1 \\\r\n"
                        "   3/1 \\\r\n"
                        "  4/1\r\n"
                        "o second\n"
                        "v 0 1e0 0\n"
                        "l 1 2\n"
                        "f 1 2\n";
    const Read read = Parse(text);
    ASSERT_TRUE(read.result) << read.result.message;
    ASSERT_EQ(read.mesh.vertices.size(), 4u);
    EXPECT_EQ(read.mesh.vertices[1].position.x, 1.0f);
    EXPECT_EQ(read.mesh.vertices[3].position.y, 1.0f);
    EXPECT_EQ(Faces(read.mesh), (std::vector<std::vector<std::uint32_t>>{{0, 1, 2, 3}}));
    EXPECT_EQ(read.mesh.vertices[0].u, 0.25f);
    EXPECT_EQ(read.mesh.vertices[0].v, 0.0f);
    EXPECT_TRUE(Contains(read.notes, "1 faces of fewer than three corners"));
    EXPECT_TRUE(Contains(read.notes, "1 line and point elements"));
    // Without normals in the file they are computed: the quad faces +z.
    EXPECT_FALSE(read.mesh.HasCornerNormals());
    EXPECT_NEAR(read.mesh.vertices[0].normal.z, 1.0, 1e-6);
}

TEST(ObjReader, NormalsThatAgreeAtEveryCornerStayOnePerPoint)
{
    const Read read = Parse("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 2\nvn 0 0 1\n"
                            "f 1//1 2//1 3//1\nf 1//2 3//2 4//2\n");
    ASSERT_TRUE(read.result) << read.result.message;
    EXPECT_FALSE(read.mesh.HasCornerNormals()); // (0 0 2) and (0 0 1) are one direction
    EXPECT_TRUE(read.mesh.hasNormals);
    EXPECT_FLOAT_EQ(read.mesh.vertices[2].normal.z, 1.0f);
}

// Normals are kept per point while the corners agree and per corner from the first face that
// does otherwise: the faces before it keep the normals they named, or their own.
TEST(ObjReader, NormalsPerCornerFromAnyFaceOnKeepWhatEarlierFacesNamed)
{
    const std::string points = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 1 0 0\n";
    const struct {
        const char* faces;
        std::vector<std::vector<std::uint32_t>> faceNormals; // 2: the first face's own (+z)
    } cases[] = {
        {"f 1//1 2//1 3//1\nf 1//2 3//1 4//1\n", {{0, 0, 0}, {1, 0, 0}}},         // a point's second normal
        {"f 1//1 2//1 3//1 1//2\nf 1//1 3//1 4//1\n", {{0, 0, 0, 1}, {0, 0, 0}}}, // ... inside one face
        {"f 1 2 3\nf 1//1 3//2 4//1\n", {{2, 2, 2}, {0, 1, 0}}},                 // none, then some
        {"f 1//2 2//2 3//2\nf 1//2 3 4//2\n", {{1, 1, 1}, {1, 2, 1}}},           // all, then one without
        {"f 1//-2 2//1 3//1\nf -4//-1 3//1 4//1\n", {{0, 0, 0}, {1, 0, 0}}},      // negative indices
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        const Read read = Parse(points + c.faces);
        ASSERT_TRUE(read.result) << read.result.message;
        const MeshImage& mesh = read.mesh;
        ASSERT_TRUE(mesh.HasCornerNormals());
        std::vector<std::vector<std::uint32_t>> faceNormals;
        for (const FaceList::Face face : mesh.faceNormals)
            faceNormals.emplace_back(face.begin(), face.end());
        EXPECT_EQ(faceNormals, c.faceNormals);
        ASSERT_GE(mesh.cornerNormals.size(), 2u);
        EXPECT_EQ(mesh.cornerNormals[1].x, 1.0f);
        if (mesh.cornerNormals.size() > 2)
            EXPECT_NEAR(mesh.cornerNormals[2].z, 1.0, 1e-6);
    }
}

// Faces may name texture coordinates given later: the point keeps its first corner's pair, and a
// seam is told once it can be compared, at the end.
TEST(ObjReader, TextureCoordinatesGivenAfterTheFacesThatNameThem)
{
    const Read read = Parse("f 1/1 2/2 3/3\nf 1/4 3/3 4/2\nf 1/5 2/2 4/2\n"
                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                            "vt 0.5 0.5\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n");
    ASSERT_TRUE(read.result) << read.result.message;
    const MeshImage& mesh = read.mesh;
    ASSERT_TRUE(mesh.hasTextureCoords);
    EXPECT_EQ((std::array<float, 2>{mesh.vertices[0].u, mesh.vertices[0].v}), (std::array<float, 2>{0.5f, 0.5f}));
    EXPECT_EQ((std::array<float, 2>{mesh.vertices[3].u, mesh.vertices[3].v}), (std::array<float, 2>{1.0f, 0.0f}));
    // Point 1 met a second pair (0 1) and an equal one (0.5 0.5); point 4 only its own: one seam.
    EXPECT_TRUE(Contains(read.notes, "1 points have other texture coordinates")) << read.notes.size();
}

TEST(ObjReader, MaterialsFromLibrariesWhateverTheirNamesAndUsesBeforeDefinition)
{
    const Libraries libraries = {{"my materials.mtl", "newmtl a\nKd 0 1 0\n"}, {"b.mtl", "newmtl b\nKd 0 0 1\n"}};
    const Read read = Parse("usemtl b\nmtllib my materials.mtl\nmtllib b.mtl missing.mtl\n"
                            "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl a\nf 3 2 1\nusemtl nowhere\nf 1 3 2\n",
                            libraries);
    ASSERT_TRUE(read.result) << read.result.message;
    ASSERT_EQ(read.mesh.materials.size(), 2u);
    EXPECT_EQ(read.mesh.faceMaterials, (std::vector<std::uint32_t>{1, 0, kNoMaterial}));
    EXPECT_TRUE(Contains(read.notes, "not found (their materials are left out): missing.mtl"));
    EXPECT_TRUE(Contains(read.notes, "nowhere"));
}

TEST(ObjReader, BrokenFilesAreRefusedWithTheLineAndTheCause)
{
    const struct {
        const char* text;
        const char* line;
        const char* cause;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "model.obj line 4", "point 9, but the file gives 3"},
        {"v 0 0 0\nv 1 0 0\n\nf 1 2 -3\n", "line 4", "-3"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "line 4", "point 0"},
        {"v 1 x 3\n", "line 1", "not a number"},
        {"v 1 2\n", "line 1", "three coordinates"},
        {"v 0 0 0\nv nan 0 0\n", "line 2", "not a number"},
        {"v 1e99 0 0\n", "line 1", "not a number"},
        {"vn 0 1\n", "line 1", "three components"},
        {"vt\n", "line 1", "no numbers"},
        {"v 0 0 0\nf 1/1/1/1 1 1\n", "line 2", "is not v, v/vt, v//vn"},
        {"v 0 0 0\nf 1 a 1\n", "line 2", "\"a\""},
        {"v 0 0 0\nf 1 1 99999999999\n", "line 2", "99999999999"},
        {"v 0 0 0\nf //1 1 1\n", "line 2", "names no point"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n", "line 5", "texture coordinate 2"},
        {"v 0 0 0\nv 1 0 0\n \\\n v 0 1 0\nf 1//1 2//1 3//1\n", "line 5", "normal 1, but the file gives 0"},
        {"mtllib m.mtl\n", "m.mtl line 3", "Kd needs one or three numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Read read = Parse(c.text, {{"m.mtl", "newmtl m\nKd 1 0 0\nKd 1 x 0\n"}});
        ASSERT_FALSE(read.result);
        EXPECT_NE(read.result.message.find(c.line), std::string::npos) << read.result.message;
        EXPECT_NE(read.result.message.find(c.cause), std::string::npos) << read.result.message;
        EXPECT_TRUE(read.mesh.vertices.empty() && read.mesh.faces.empty());
    }
}

TEST(ObjReader, NothingButEndsAndSpacesGivesAnEmptyMesh)
{
    for (const char* text : {"", "\n\n", "\\", "# only\n", "   \\\n\\\n"}) {
        const Read read = Parse(text);
        ASSERT_TRUE(read.result) << read.result.message;
        EXPECT_TRUE(read.mesh.vertices.empty());
    }
}

// Coordinates are the floats nearest their text, as std::from_chars gives them, however they are
// written (the reader takes a quicker road for the common forms); too small for a float is 0.
TEST(ObjReader, CoordinatesAreTheNearestFloats)
{
    std::vector<std::string> texts = {"0", "-0", "1", "0.1", "-12.5", "3.4028234e38", "1e-3", "1E+5", "+7.25",
                                      "0.000001", "123456789012345678", "9007199254740993", "1.00000005960464477",
                                      "0.30000001192092896", "16777217", "1e22", "1e23", "4.9e-324", "1e-50",
                                      "0.1234567890123456789012", ".5", "5.", "-.25e1"};
    std::uint64_t seed = 12345;
    const auto next = [&] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
    for (int i = 0; i < 3000; ++i) {
        std::string digits = std::to_string(next() % 100000000000ull);
        const int point = static_cast<int>(next() % (digits.size() + 1));
        digits.insert(static_cast<std::size_t>(point), ".");
        if (next() % 3 == 0)
            digits += "e" + std::to_string(static_cast<int>(next() % 40) - 20);
        texts.push_back((next() % 2 ? "-" : "") + digits);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Read read = Parse("v " + text + " 0 0\n");
        ASSERT_TRUE(read.result) << read.result.message;
        float want = 0;
        const char* first = text.data() + (text[0] == '+');
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), want);
        if (error == std::errc::result_out_of_range)
            want = text[0] == '-' ? -0.0f : 0.0f; // below the smallest float
        else
            ASSERT_EQ(end, text.data() + text.size());
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.mesh.vertices[0].position.x), std::bit_cast<std::uint32_t>(want));
    }
}

// A file read a piece at a time gives what its whole text gives: lines, joined lines and long
// lines that cross the pieces' edges, faults with their line numbers, the end without a newline;
// and so does a file read in two halves at once (small pieces make these files large enough),
// whatever each half holds.
TEST(ObjReader, FileReadInPiecesGivesWhatItsWholeTextGives)
{
    std::string grid, joined, faulty;
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
            grid += "v " + std::to_string(c * 0.25) + " " + std::to_string(r) + " 0." + std::to_string((r * c) % 97) +
                    (c % 7 == 0 ? "  # comment\r\n" : "\n");
    grid += "vn 0 0 1\nvn 0 1 0\nvt 0 0\nvt 1 1\nmtllib m.mtl\nusemtl red\n";
    for (int r = 0; r + 1 < 60; ++r) {
        for (int c = 0; c + 1 < 60; ++c) {
            const int a = r * 60 + c + 1, n = (r + c) % 2 + 1;
            const std::string t = std::to_string(c % 2 + 1) + "/";
            grid += "f " + std::to_string(a) + "/" + t + std::to_string(n) + " " + std::to_string(a + 1) + "/" + t +
                    std::to_string(n) + " " + std::to_string(a + 61) + "//" + std::to_string(n) + " -" +
                    std::to_string(3600 - a - 59 + 1) + "\n";
        }
        if (r == 30)
            grid += "usemtl none\n# " + std::string(20000, 'x') + "\n";
    }
    // Lines joined by a backslash, some of them across the edge of a piece.
    for (int i = 0; i < 2000; ++i)
        joined += "v " + std::to_string(i) + " \\\n  " + std::to_string(i % 13) + " \\\r\n 1\n";
    joined += "f 1 2 3 \\\n 4\nf -1 -2 -3";
    faulty = grid + "f 1 2 99999\n" + grid;
    const std::string broken = grid.substr(0, 30000) + "v 1 x 2\n" + grid.substr(30000);
    // Files read in two halves at once: what each half holds, the second half's after the split.
    std::vector<std::string> texts = {grid, joined, faulty, broken};
    std::string padding;
    for (int i = 0; i < 1500; ++i)
        padding += "v " + std::to_string(i % 17) + " " + std::to_string(i % 5) + " " + std::to_string(i) + "\n";
    const struct {
        const char* first;
        const char* second;
    } halves[] = {
        {"vn 0 0 1\nvt 0 0\nvt 1 0\nf 1/1/1 2/2/1 3/1/1\n", "usemtl red\nf 4/1/1 5/2/1 6/2/1\no late\nf 1/1/1 7/1/1 8/1/1\n"},
        {"vn 0 0 1\nvn 1 0 0\nf 1//1 2//1 3//1\n", "f 1//2 2//1 4//1\n"},
        {"vn 0 0 1\nf 1//1 2//1 3//1\n", "vn 0 0 1\nf 1//2 4//2 5//2\n"},
        {"vt 0 0\nvt 1 1\nf 1/1 2/1 3/1\n", "f 1/2 2/1 4/1\nvt 0 0\nf 1/3 5/3 6/3\n"},
        {"f 1 2 3\n", "f 4 5 6\nf -1 -2 -3\n"},
        {"f 1 2 3\n", "mtllib m.mtl\nusemtl red\nf 1 2 3\n"},
        {"f 1 2 3\n", "f 1 2 3\nv 1 x 2\n"},
        {"f 1 2 3\n", "f 1 2 999999\nf 1 2 99999\n"},
        {"f 1 2 3\n", "vn 0 1 0\nf 4//1 5//1 6//1\n"},
        {"o \nmtllib m.mtl\nusemtl red\nf 1 2 3\n", "f 4 5 6\nusemtl blue\nf 1 2 3\nusemtl red\nf 2 3 4\no named\n"},
        {"", "vn 0 1 0\nvn 1 0 0\nf 1//1 2//1 3//1\nf 1//2 4 5\nl 1 2\nf 1 2\n"},
        {"vn 0 1 0\nf 1//1 2//1 3//1\n", "vn 1 0 0\nf 4//2 5//2 6//2\nf 7 8 9\n"},
    };
    for (const auto& half : halves)
        texts.push_back(padding + half.first + padding + half.second);
    const std::string mtl = "newmtl red\nKd 1 0 0\n";
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "obj-pieces";
    std::filesystem::create_directories(folder);
    for (const std::string& each : texts) {
        const std::string* text = &each;
        const std::string path = (folder / "model.obj").string();
        std::ofstream(path, std::ios::binary) << *text;
        const ObjLibraryReader libraries = [&](const std::string& name,
                                               const std::function<FileResult(std::string_view)>& take) {
            return name == "m.mtl" ? take(mtl) : FileResult::Failure("not found");
        };
        MeshImage whole;
        std::vector<std::string> wholeNotes;
        const FileResult wholeResult = ParseObj(*text, path, libraries, whole, wholeNotes);
        for (const std::size_t chunk : {std::size_t{4096}, std::size_t{8192}, std::size_t{0}}) {
            SCOPED_TRACE(text->substr(text->size() - std::min<std::size_t>(text->size(), 120)) + " chunk " +
                         std::to_string(chunk));
            MeshImage read;
            std::vector<std::string> notes;
            const FileResult result = StreamObj(path, libraries, read, notes, {}, chunk);
            ASSERT_EQ(result.ok, wholeResult.ok);
            EXPECT_EQ(result.message, wholeResult.message);
            EXPECT_EQ(notes, wholeNotes);
            ASSERT_EQ(read.vertices.size(), whole.vertices.size());
            for (std::size_t v = 0; v < read.vertices.size(); ++v) {
                const MeshVertex& a = read.vertices[v];
                const MeshVertex& b = whole.vertices[v];
                const auto same = [](const Vector& p, const Vector& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
                ASSERT_TRUE(same(a.position, b.position) && same(a.normal, b.normal) && a.u == b.u && a.v == b.v)
                    << "point " << v;
            }
            EXPECT_TRUE(read.faces == whole.faces);
            EXPECT_TRUE(read.faceNormals == whole.faceNormals);
            EXPECT_EQ(read.cornerNormals.size(), whole.cornerNormals.size());
            EXPECT_EQ(read.faceMaterials, whole.faceMaterials);
            EXPECT_EQ(read.materials.size(), whole.materials.size());
        }
    }
    std::filesystem::remove_all(folder);
}
