// The import road from files the tests write (and libassimp's sample models): each kind becomes
// one frameless mesh with its points as the kind lists them, node transforms applied, materials,
// per-face materials and normals; exports read back give the same points and faces; bad files are
// refused naming the file.
#include "files/ConvertCommand.h"
#include "files/ModelImport.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using Position = std::tuple<float, float, float>;

// Fixture giving each test its own temporary folder. Import checks the shape every successful read
// must have (the model filled, exactly one mesh, the source folder recorded) before handing back
// that one mesh.
class ModelImport : public ::testing::Test {
protected:
    // A QTemporaryDir makes a new folder when built and deletes it, with everything written into
    // it, when the fixture is destroyed.
    QTemporaryDir dir;
    std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Write(const std::string& name, std::string_view bytes)
    {
        const std::string path = Path(name);
        // The stream is a temporary, so the file is flushed and closed before the path is returned
        // and can be read at once. Binary mode writes zero bytes and "\r\n" as given, which the
        // binary STL and PLY texts need; an earlier file of the same name is overwritten.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Reads through the road; the image is one mesh without frames.
    MeshImage Import(const std::string& path, std::vector<std::string>* notes = nullptr)
    {
        XImportImage image;
        std::vector<std::string> kept;
        // The caller's notes are filled when it passes a vector; otherwise the notes go into a
        // local one and are dropped.
        const FileResult r = ReadModelImport(path, image, notes ? *notes : kept);
        EXPECT_TRUE(r) << r.message;
        // On failure the message has already been reported, and an empty mesh is returned so the
        // caller's size checks fail instead of touching an empty meshes list.
        if (!r)
            return {};
        EXPECT_TRUE(image.FillsModel());
        EXPECT_EQ(image.meshes.size(), 1u);
        // The recorded folder is the file's parent: "/tmp/x/box.obj" gives "/tmp/x".
        EXPECT_EQ(image.sourceFolder, fs::path(path).parent_path().string());
        return image.meshes.front().mesh;
    }
};

// A multiset keeps repeats, so two vertices at one position count twice; tests that accept split
// seams turn it into a std::set.
std::multiset<Position> Positions(const MeshImage& mesh)
{
    std::multiset<Position> all;
    for (const MeshVertex& v : mesh.vertices)
        all.insert({v.position.x, v.position.y, v.position.z});
    return all;
}

// Faces as the positions of their corners, each turned to start at its smallest corner, so that
// two meshes with their points in another order compare.
std::multiset<std::vector<Position>> FacePositions(const MeshImage& mesh)
{
    std::multiset<std::vector<Position>> all;
    for (const FaceList::Face face : mesh.faces) {
        std::vector<Position> corners;
        for (const std::uint32_t v : face)
            corners.emplace_back(mesh.vertices[v].position.x, mesh.vertices[v].position.y, mesh.vertices[v].position.z);
        // For example, corners (1,0,0), (0,0,0), (0,1,0) become (0,0,0), (0,1,0), (1,0,0). Only
        // the starting corner changes, so a face with its winding reversed still compares
        // different.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        all.insert(corners);
    }
    return all;
}

// A unit cube of 8 points and 6 quads (outward), two materials.
MeshImage Cube()
{
    MeshImage mesh;
    mesh.name = "FinalMesh";
    for (int i = 0; i < 8; ++i) {
        MeshVertex v;
        // The bits of i give x, y and z: i = 6 (binary 110) is the point (0, 1, 1).
        v.position = {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
        mesh.vertices.push_back(v);
    }
    mesh.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // The first three faces are red and the last three blue; the export test relies on the first
    // and last faces having different colours.
    mesh.faceMaterials = {0, 0, 0, 1, 1, 1};
    MaterialRecord red, blue;
    red.red = 255, red.green = 0, red.blue = 0;
    red.setName("red");
    blue.red = 0, blue.green = 0, blue.blue = 255;
    blue.setName("blue");
    mesh.materials = {red, blue};
    ComputeNormals(mesh);
    return mesh;
}

// Two facets share the diagonal from (0,0,0) to (1,1,0), so their six corners name only four
// positions.
const char kQuadStlAscii[] = R"(solid quad
facet normal 0 0 1
 outer loop
  vertex 0 0 0
  vertex 1 0 0
  vertex 1 1 0
 endloop
endfacet
facet normal 0 0 1
 outer loop
  vertex 0 0 0
  vertex 1 1 0
  vertex 0 1 0
 endloop
endfacet
endsolid quad
)";

std::string QuadStlBinary()
{
    // Binary STL: an 80-byte header (spaces here), a uint32 triangle count, then 50 bytes per
    // triangle (twelve floats and a two-byte attribute), 184 bytes in all.
    std::string bytes(80, ' ');
    const auto put = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const std::uint32_t count = 2;
    put(&count, 4);
    // Each row holds the normal (0,0,1) and then three corners, the same two triangles as the
    // ASCII text.
    const float triangles[2][12] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0}};
    for (const auto& t : triangles) {
        put(t, sizeof t);
        bytes.append(2, '\0');
    }
    return bytes;
}

// A quad and a triangle whose fifth vertex stands where the first does: PLY lists points once,
// so both stay points.
const char kPlyAscii[] = R"(ply
format ascii 1.0
element vertex 5
property float x
property float y
property float z
element face 2
property list uchar int vertex_indices
end_header
0 0 0
1 0 0
1 1 0
0 1 0
0 0 0
4 0 1 2 3
3 4 3 2
)";

std::string PlyBinary()
{
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                        "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const float points[12] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    bytes.append(reinterpret_cast<const char*>(points), sizeof points);
    // The list length is one unsigned byte and the indices are four int32s, as the header's "list
    // uchar int" declares.
    bytes.push_back(4);
    const std::int32_t corners[4] = {0, 1, 2, 3};
    bytes.append(reinterpret_cast<const char*>(corners), sizeof corners);
    return bytes;
}

// One triangle in a node moved by (0, 0, 5) below a node scaled by 2, the buffer inside the file.
std::string GltfTriangle()
{
    // 36 bytes of positions and 8 bytes of indices make the 44 of byteLength. The index view
    // covers 6 bytes, that is three uint16 indices, so the fourth index is read by no accessor.
    QByteArray buffer;
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    buffer.append(reinterpret_cast<const char*>(positions), sizeof positions);
    const std::uint16_t indices[4] = {0, 1, 2, 0};
    buffer.append(reinterpret_cast<const char*>(indices), sizeof indices);
    // In glTF, componentType 5126 is float and 5123 unsigned short. The world transform is the
    // parent's scale applied after the child's translation: (1,0,0) moves to (1,0,5) and then
    // scales to (2,0,10).
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
 "nodes": [{"scale": [2, 2, 2], "children": [1]}, {"translation": [0, 0, 5], "mesh": 0}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
 "materials": [{"name": "green", "pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}}],
 "buffers": [{"byteLength": 44, "uri": "data:application/octet-stream;base64,)" +
           buffer.toBase64().toStdString() + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
}

} // namespace

TEST_F(ModelImport, ObjFileWithItsLibraryBesideIt)
{
    Write("box.mtl", "newmtl wood\nKd 0.5 0.25 0\nmap_Kd wood.png\n");
    const std::string path = Write("box.obj", "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                              "usemtl wood\nf 1 2 3 4\n");
    const MeshImage mesh = Import(path);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    ASSERT_EQ(mesh.faces.size(), 1u);
    ASSERT_EQ(mesh.materials.size(), 1u);
    // Kd green 0.25 times 255 is 63.75; the test expects 63, not the rounded 64.
    EXPECT_EQ(mesh.materials[0].green, 63);
    EXPECT_EQ(mesh.materials[0].textureName, "wood.png"); // looked for beside the file when shown
    EXPECT_EQ(mesh.faceMaterials, (std::vector<std::uint32_t>{0}));
}

TEST_F(ModelImport, StlCornersAtOnePositionBecomeOnePoint)
{
    // The same quad written as ASCII and as binary STL must give identical meshes.
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"ascii.stl", kQuadStlAscii},
                                      std::pair<std::string, std::string>{"binary.stl", QuadStlBinary()}}) {
        SCOPED_TRACE(name);
        const MeshImage mesh = Import(Write(name, bytes));
        EXPECT_EQ(mesh.vertices.size(), 4u);
        EXPECT_EQ(Positions(mesh), (std::multiset<Position>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        ASSERT_EQ(mesh.faces.size(), 2u);
        // Both facets start at (0,0,0), and the first facet's third corner (1,1,0) is the second
        // facet's second corner, so the welded indices must match.
        EXPECT_EQ(mesh.faces[0][0], mesh.faces[1][0]); // the diagonal's ends are shared
        EXPECT_EQ(mesh.faces[0][2], mesh.faces[1][1]);
        EXPECT_NEAR(mesh.vertices[0].normal.z, 1.0, 1e-6);
        EXPECT_EQ(mesh.faceMaterials.size(), 2u);
    }
}

TEST_F(ModelImport, PlyKeepsItsVertexElementAndItsPolygons)
{
    const MeshImage ascii = Import(Write("shape.ply", kPlyAscii));
    // Five points survive even though the first and fifth coincide: PLY's vertex list is kept as
    // written.
    EXPECT_EQ(ascii.vertices.size(), 5u);
    ASSERT_EQ(ascii.faces.size(), 2u);
    EXPECT_EQ(ascii.faces[0].size(), 4u);
    EXPECT_EQ(ascii.faces[1].size(), 3u);
    const MeshImage binary = Import(Write("binary.ply", PlyBinary()));
    EXPECT_EQ(Positions(binary), (std::multiset<Position>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
    ASSERT_EQ(binary.faces.size(), 1u);
    EXPECT_EQ(binary.faces[0].size(), 4u);
}

TEST_F(ModelImport, GltfNodeTransformsAndMaterialsAreApplied)
{
    const MeshImage mesh = Import(Write("triangle.gltf", GltfTriangle()));
    // The expected points are the traced transform applied to each corner, e.g. (0,1,0) becomes
    // (0,2,10).
    EXPECT_EQ(Positions(mesh), (std::multiset<Position>{{0, 0, 10}, {2, 0, 10}, {0, 2, 10}}));
    ASSERT_EQ(mesh.faces.size(), 1u);
    ASSERT_EQ(mesh.faceMaterials.size(), 1u);
    const MaterialRecord* m = mesh.FaceMaterial(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "green");
    // The baseColorFactor (0, 1, 0) becomes the byte channels 0, 255, 0.
    EXPECT_EQ((std::array<int, 3>{m->red, m->green, m->blue}), (std::array<int, 3>{0, 255, 0}));
}

// Every export kind read back gives the cube's points and faces (triangles where the kind has no
// polygons); the seams the exporters split close again.
TEST_F(ModelImport, ExportsReadBackAsTheSamePointsAndFaces)
{
    const MeshImage cube = Cube();
    MeshImage triangles = cube;
    triangles.faces.clear();
    for (const FaceList::Face face : cube.faces) {
        // Each quad is split as a fan into (0,1,2) and (0,2,3), the triangles expected back from
        // kinds without polygons.
        triangles.faces.push_back({face[0], face[1], face[2]});
        triangles.faces.push_back({face[0], face[2], face[3]});
    }
    for (const std::string suffix : {".obj", ".ply", ".stl", ".gltf", ".glb"}) {
        SCOPED_TRACE(suffix);
        const std::string path = Path("cube" + suffix);
        ASSERT_TRUE(ExportWithLibassimp(cube, path, suffix));
        const MeshImage back = Import(path);
        const bool polygons = suffix == ".obj" || suffix == ".ply";
        // Our exporter writes each material's faces with vertices of their own: the PLY keeps them.
        if (suffix != ".ply")
            EXPECT_EQ(back.vertices.size(), 8u);
        const std::multiset<Position> got = Positions(back), want = Positions(cube);
        // Positions are compared as sets because the PLY read back holds repeated positions.
        EXPECT_EQ(std::set<Position>(got.begin(), got.end()), std::set<Position>(want.begin(), want.end()));
        // Faces are compared by their corner positions, so points renumbered by the exporter or
        // importer still match.
        EXPECT_EQ(FacePositions(back), FacePositions(polygons ? cube : triangles));
        ASSERT_EQ(back.faceMaterials.size(), back.faces.size());
        if (suffix != ".stl" && suffix != ".ply") { // libassimp writes no materials into these
            const MaterialRecord* first = back.FaceMaterial(0);
            const MaterialRecord* last = back.FaceMaterial(back.faces.size() - 1);
            ASSERT_TRUE(first && last);
            // The first face is red (255) and the last blue (0), so their red channels must
            // differ.
            EXPECT_NE(first->red, last->red);
        }
    }
}

// libassimp's own sample models: the points are its vertices welded by position (after the
// node transforms), the faces its faces of three corners or more.
TEST_F(ModelImport, SampleModelsGiveLibassimpsFacesOnWeldedPoints)
{
    const fs::path samples = "/usr/share/assimp/models";
    if (!fs::exists(samples))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const char* name : {"Collada/duck.dae", "Collada/teapot_instancenodes.DAE", "3DS/fels.3ds", "FBX/box.fbx",
                             "FBX/cubes_with_names.fbx", "STL/Spider_binary.stl", "PLY/cube.ply", "OBJ/spider.obj",
                             "OFF/Wuson.off", "AC/Wuson.ac"}) {
        SCOPED_TRACE(name);
        const fs::path path = samples / name;
        if (!fs::exists(path))
            continue;
        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing, so the counts below are libassimp's faces and
        // vertices as read.
        const aiScene* scene = importer.ReadFile(path.string(), 0);
        ASSERT_TRUE(scene && scene->mRootNode) << importer.GetErrorString();
        std::size_t faces = 0;
        std::set<Position> positions;
        // Depth-first walk over a stack of (node, world transform) pairs. Each child's world
        // transform is its parent's world transform times its own, and the root starts with its
        // own transform.
        std::vector<std::pair<const aiNode*, aiMatrix4x4>> nodes{{scene->mRootNode, scene->mRootNode->mTransformation}};
        while (!nodes.empty()) {
            const auto [node, world] = nodes.back();
            nodes.pop_back();
            for (unsigned k = 0; k < node->mNumMeshes; ++k) {
                const aiMesh& m = *scene->mMeshes[node->mMeshes[k]];
                for (unsigned f = 0; f < m.mNumFaces; ++f)
                    faces += m.mFaces[f].mNumIndices >= 3;
                for (unsigned v = 0; v < m.mNumVertices; ++v) {
                    const aiVector3D p = world * m.mVertices[v];
                    // Either zero is stored as +0.
                    positions.insert({p.x == 0 ? 0.0f : p.x, p.y == 0 ? 0.0f : p.y, p.z == 0 ? 0.0f : p.z});
                }
            }
            for (unsigned c = 0; c < node->mNumChildren; ++c)
                nodes.emplace_back(node->mChildren[c], world * node->mChildren[c]->mTransformation);
        }
        const MeshImage mesh = Import(path.string());
        EXPECT_EQ(mesh.faces.size(), faces);
        // PLY and OBJ keep their own vertex lists, as the earlier tests show, so only the other
        // kinds are held to the welded count.
        if (path.extension() != ".ply" && path.extension() != ".obj")
            EXPECT_EQ(mesh.vertices.size(), positions.size());
        EXPECT_EQ(mesh.faceMaterials.size(), mesh.faces.size());
        for (const FaceList::Face face : mesh.faces)
            for (const std::uint32_t v : face)
                ASSERT_LT(v, mesh.vertices.size());
    }
}

TEST_F(ModelImport, BrokenFilesAreRefusedNamingTheFile)
{
    // Each file must be refused: STL cut to 100 of its 184 bytes, glTF naming an accessor 7 it
    // lacks, PLY promising a billion vertices with one line of data, empty Collada, OBJ without
    // points, and OBJ whose face names points 2 and 3 of one.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.stl", std::string(QuadStlBinary(), 0, 100)},
        {"nothing.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [{\"primitives\": [{\"attributes\": "
                         "{\"POSITION\": 7}}]}]}"},
        {"garbage.ply", "ply\nformat ascii 1.0\nelement vertex 1000000000\nend_header\n1 2"},
        {"empty.dae", ""},
        {"no points.obj", "# nothing here\n"},
        {"bad.obj", "v 0 0 0\nf 1 2 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        XImportImage image;
        std::vector<std::string> notes;
        const FileResult r = ReadModelImport(path, image, notes);
        ASSERT_FALSE(r);
        // The message must name the whole path, not only the file name.
        EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
        // A refused read leaves the image with no meshes.
        EXPECT_TRUE(image.meshes.empty());
    }
    XImportImage image;
    std::vector<std::string> notes;
    const FileResult missing = ReadModelImport(Path("absent.stl"), image, notes);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message.find("absent.stl"), std::string::npos);
}

// A long OBJ tells how far it came, line by line, and stops when told to, leaving nothing.
TEST_F(ModelImport, ALongObjReportsItsProgressAndStopsWhenTold)
{
    std::string text;
    // The test expects at least four progress reports from this 50000-line text.
    for (int i = 0; i < 50000; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    const std::string path = Write("long.obj", text);
    std::vector<double> shares;
    const OpenProgressReport goOn = [&](double done) {
        shares.push_back(done);
        return true;
    };
    XImportImage image;
    std::vector<std::string> notes;
    ASSERT_TRUE(ReadModelImport(path, image, notes, goOn));
    ASSERT_GE(shares.size(), 4u); // the read, some of the lines, the end of parsing
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    // The second report must fall strictly between the read and the end of parsing, which shows
    // parsing reports while it runs; the last report equals kOpenParsed.
    EXPECT_GT(shares[1], kOpenRead);
    EXPECT_LT(shares[1], kOpenParsed);
    EXPECT_EQ(shares.back(), kOpenParsed);

    // This callback returns false for the first share above kOpenRead, so the read stops during
    // parsing.
    const OpenProgressReport stop = [&](double done) { return done <= kOpenRead; };
    const FileResult stopped = ReadModelImport(path, image, notes, stop);
    EXPECT_TRUE(stopped.cancelled);
    // The same image held the first read's mesh, so a cancelled read also clears meshes left by an
    // earlier call.
    EXPECT_TRUE(image.meshes.empty());
}

TEST(ModelFileKinds, SuffixesPickTheRoad)
{
    // The suffix is matched regardless of case, and the folders in the path do not matter.
    EXPECT_EQ(KindOfModelFile("a/b.OBJ"), ModelFileKind::Obj);
    EXPECT_EQ(KindOfModelFile("b.x"), ModelFileKind::DirectX);
    EXPECT_EQ(KindOfModelFile("b.qzm"), ModelFileKind::ObjectFile);
    EXPECT_EQ(KindOfModelFile("b.xmf"), ModelFileKind::ObjectFile);
    for (const char* name : {"m.gltf", "m.GLB", "m.stl", "m.ply", "m.dae", "m.3ds", "m.fbx"})
        EXPECT_EQ(KindOfModelFile(name), ModelFileKind::Libassimp) << name;
    // .obj comes first in the list of import suffixes.
    EXPECT_EQ(ImportSuffixes().front(), ".obj");
}
