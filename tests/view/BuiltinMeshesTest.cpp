/*
 * Checks the built-in meshes (a flat grid, a cube and a camera marker) both as raw data and as
 * filled builders. Face data is read as a run of faces, each a corner count followed by that many
 * vertex-and-normal index pairs, with one 0 ending the list; FacesOf parses that layout and checks
 * its end. The data tests pin counts, positions, normals and face order. The builder tests check
 * the colours, materials and texture coordinates that the make functions set.
 */
#include "view/BuiltinMeshes.h"

#include "platform/rm/RM.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

// Compares each component separately with an absolute tolerance of 1e-6, so it suits coordinates
// near unit size rather than large values.
bool Near(const rm::Vector& a, const rm::Vector& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// The faces of face data as vertex lists; every normal index must equal its vertex index.
std::vector<std::vector<std::uint32_t>> FacesOf(const std::vector<std::uint32_t>& data, bool normalIsVertex)
{
    std::vector<std::vector<std::uint32_t>> faces;
    std::size_t i = 0;
    // A count of 0 is the terminator, so the loop stops there instead of reading it as an empty
    // face.
    while (i < data.size() && data[i] != 0) {
        const std::uint32_t n = data[i++];
        std::vector<std::uint32_t> face;
        // Each corner takes two entries, so i steps by 2 and data[i + 1] is the corner's normal
        // index.
        for (std::uint32_t k = 0; k < n; ++k, i += 2) {
            face.push_back(data[i]);
            if (normalIsVertex) {
                EXPECT_EQ(data[i + 1], data[i]);
            }
        }
        faces.push_back(face);
    }
    // After the loop i rests on the terminator; a missing 0, or entries after it, makes i + 1
    // differ from the size.
    EXPECT_EQ(i + 1, data.size()) << "face data must end with a single 0";
    return faces;
}

// The lattice is 9 by 9 with a step of 10 from -40 to 40; index 9 * row + column, x growing with
// the column and y falling with the row. For example, 10 is row 1, column 1, giving (-30, 30), and
// 44 is row 4, column 8, giving (40, 0).
TEST(Grid, LatticeOf81VerticesWithZeroNormals)
{
    const BuiltinMeshData grid = GridData();
    ASSERT_EQ(grid.vertices.size(), 81u);
    ASSERT_EQ(grid.normals.size(), 81u);
    const std::pair<int, rm::Vector> expected[] = {
        {0, {-40, 40, 0}}, {8, {40, 40, 0}}, {72, {-40, -40, 0}}, {80, {40, -40, 0}}, {40, {0, 0, 0}},
        {10, {-30, 30, 0}}, {44, {40, 0, 0}},
    };
    for (const auto& [index, position] : expected)
        EXPECT_TRUE(Near(grid.vertices[std::size_t(index)], position)) << "vertex " << index;
    for (const rm::Vector& n : grid.normals)
        EXPECT_TRUE(Near(n, {0, 0, 0}));
}

TEST(Grid, EveryCellHasAFrontAndABackFace)
{
    const BuiltinMeshData grid = GridData();
    // 1153 is 128 faces times (1 count + 4 corners * 2 indices) = 1152, plus the single
    // terminating 0.
    ASSERT_EQ(grid.faceData.size(), 1153u);
    const auto faces = FacesOf(grid.faceData, true);
    ASSERT_EQ(faces.size(), 128u);
    EXPECT_THAT(faces[0], ElementsAre(0, 1, 10, 9));
    EXPECT_THAT(faces[63], ElementsAre(70, 71, 80, 79));
    EXPECT_THAT(faces[64], ElementsAre(1, 0, 9, 10));
    // Cell (r, c) starts at vertex a = 9r + c; its back face reverses the winding of the front.
    // For r = c = 7, a = 70, giving front 70, 71, 80, 79, which is faces[63].
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t c = 0; c < 8; ++c) {
            const std::size_t k = 8 * r + c;
            const std::uint32_t a = 9 * r + c;
            EXPECT_THAT(faces[k], ElementsAre(a, a + 1, a + 10, a + 9)) << "front " << k;
            EXPECT_THAT(faces[64 + k], ElementsAre(a + 1, a, a + 9, a + 10)) << "back " << k;
        }
}

// Bit 2 of a vertex index picks x, bit 1 picks y and bit 0 picks z, a set bit meaning +0.1. For
// example, 4 (binary 100) is (+0.1, -0.1, -0.1).
TEST(Cube, VertexOrderFollowsTheBitsAndNormalsTheFaces)
{
    const BuiltinMeshData cube = CubeData(0.1f);
    ASSERT_EQ(cube.vertices.size(), 8u);
    EXPECT_TRUE(Near(cube.vertices[0], {-0.1f, -0.1f, -0.1f}));
    EXPECT_TRUE(Near(cube.vertices[1], {-0.1f, -0.1f, 0.1f}));
    EXPECT_TRUE(Near(cube.vertices[2], {-0.1f, 0.1f, -0.1f}));
    EXPECT_TRUE(Near(cube.vertices[4], {0.1f, -0.1f, -0.1f}));
    EXPECT_TRUE(Near(cube.vertices[7], {0.1f, 0.1f, 0.1f}));
    ASSERT_EQ(cube.normals.size(), 24u);
    // Normals come four per face in face order, so normal i belongs to face i / 4.
    const rm::Vector faceNormals[6] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_TRUE(Near(cube.normals[i], faceNormals[i / 4])) << "normal " << i;

    // Normals run 0 to 23 in order across the faces. The first face, with vertices 1, 5, 7 and 3,
    // all have bit 0 set (z = +0.1), matching normal (0, 0, 1).
    const std::vector<std::uint32_t> expectedData = {
        4, 1, 0, 5, 1, 7, 2, 3, 3,       4, 2, 4, 3, 5, 7, 6, 6, 7,
        4, 5, 8, 4, 9, 6, 10, 7, 11,     4, 0, 12, 2, 13, 6, 14, 4, 15,
        4, 0, 16, 4, 17, 5, 18, 1, 19,   4, 0, 20, 1, 21, 3, 22, 2, 23, 0};
    EXPECT_EQ(cube.faceData, expectedData);
    // Every face's vertices lie on the side its normal points to.
    const auto faces = FacesOf(cube.faceData, false);
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::uint32_t v : faces[f]) {
            const rm::Vector p = cube.vertices[v], n = faceNormals[f];
            // A vertex on the face a unit normal points to has a dot product with it equal to the
            // half-size, 0.1.
            EXPECT_NEAR(p.x * n.x + p.y * n.y + p.z * n.z, 0.1f, 1e-6f) << "face " << f;
        }
}

TEST(Cube, MakeCubeAndTheBoxFillABuilder)
{
    auto cube = rm::MeshBuilder::Create();
    ASSERT_TRUE(MakeCube(cube.get()));
    EXPECT_EQ(cube->GetVertexCount(), 8);
    EXPECT_EQ(cube->GetFaceCount(), 6);
    EXPECT_EQ(cube->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(cube->GetQuality(), 128u);
    for (int i = 0; i < 8; ++i) {
        float u = 0, v = 0;
        ASSERT_EQ(cube->GetTextureCoordinates(i, u, v), rm::OK);
        // The u value splits on the x bit (i < 4); v takes one value for i % 4 of 1 or 2 and the
        // other for 0 or 3.
        EXPECT_FLOAT_EQ(u, i < 4 ? 0.01215f : 0.467794f);
        EXPECT_FLOAT_EQ(v, (i % 4 == 1 || i % 4 == 2) ? -0.31127f : -0.008693f);
    }

    auto box = rm::MeshBuilder::Create();
    ASSERT_TRUE(MakeTexturedBox(box.get()));
    rm::Box bounds;
    ASSERT_EQ(box->GetBox(bounds), rm::OK);
    EXPECT_TRUE(Near(bounds.min, {-5.5f, -5.5f, -5.5f}));
    EXPECT_TRUE(Near(bounds.max, {5.5f, 5.5f, 5.5f}));
    EXPECT_EQ(box->GetQuality(), rm::RENDER_GOURAUD) << "the box keeps the builder's looks";
    EXPECT_FALSE(MakeCube(nullptr));
}

// Each refusal returns the same code: a count above the 8 vertices, a negative count, a null
// builder, or a table shorter than the count. Vertex 0 still holding MakeCube's values afterwards
// shows that no refused call wrote anything.
TEST(TextureCoordinates, RefusedBeyondTheVerticesAndNothingSet)
{
    auto cube = rm::MeshBuilder::Create();
    ASSERT_TRUE(MakeCube(cube.get()));
    const float u[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float v[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(ApplyTextureCoordinates(cube.get(), 9, u, v), 0x88760316u);
    EXPECT_EQ(ApplyTextureCoordinates(cube.get(), -1, u, v), 0x88760316u);
    EXPECT_EQ(ApplyTextureCoordinates(nullptr, 1, u, v), 0x88760316u);
    EXPECT_EQ(ApplyTextureCoordinates(cube.get(), 8, std::span(u, 7), v), 0x88760316u)
        << "a short table is refused, not read past";
    float tu = 0, tv = 0;
    cube->GetTextureCoordinates(0, tu, tv);
    EXPECT_FLOAT_EQ(tu, 0.01215f);
    EXPECT_FLOAT_EQ(tv, -0.008693f);

    // With a count of 8 every vertex is set from its index: vertex 7 gets u[7] = 8 and v[7] = 2.
    EXPECT_EQ(ApplyTextureCoordinates(cube.get(), 8, u, v), rm::OK);
    cube->GetTextureCoordinates(7, tu, tv);
    EXPECT_FLOAT_EQ(tu, 8);
    EXPECT_FLOAT_EQ(tv, 2);
}

TEST(CameraMarker, BodyLensAndViewfinder)
{
    const BuiltinMeshData marker = CameraMarkerData();
    ASSERT_EQ(marker.vertices.size(), 33u);
    ASSERT_EQ(marker.normals.size(), 33u);
    EXPECT_TRUE(Near(marker.vertices[0], {0.2969f, 0.582f, 0.2539f}));
    EXPECT_TRUE(Near(marker.vertices[17], {0.0f, -0.2f, 0.5586f}));
    EXPECT_TRUE(Near(marker.vertices[24], {0.0f, 0.0f, 0.5586f}));
    EXPECT_TRUE(Near(marker.vertices[32], {-0.1365f, 0.7812f, -0.3318f}));
    EXPECT_TRUE(Near(marker.normals[24], {0, 0, 1}));
    EXPECT_TRUE(Near(marker.normals[11], {-0.9998f, -0.0205f, 0.0f}));

    const auto faces = FacesOf(marker.faceData, true);
    // The 46 triangles split as 12 for the body (0 to 11), 16 for the lens sides (two per segment
    // i of 8, at 12 + 2i), 8 for the lens front around vertex 24 (28 to 35), and 10 for the
    // viewfinder (36 to 45).
    ASSERT_EQ(faces.size(), 46u);
    for (const auto& f : faces)
        EXPECT_EQ(f.size(), 3u);
    EXPECT_THAT(faces[0], ElementsAre(0, 1, 2));
    EXPECT_THAT(faces[11], ElementsAre(4, 6, 5));
    EXPECT_THAT(faces[12], ElementsAre(8, 17, 9));  // lens side, i = 0
    EXPECT_THAT(faces[13], ElementsAre(8, 16, 17));
    EXPECT_THAT(faces[26], ElementsAre(15, 16, 8)); // lens side, i = 7 wraps to j = 0
    EXPECT_THAT(faces[27], ElementsAre(15, 23, 16));
    EXPECT_THAT(faces[28], ElementsAre(16, 24, 17)); // lens front
    EXPECT_THAT(faces[35], ElementsAre(23, 24, 16));
    EXPECT_THAT(faces[36], ElementsAre(25, 27, 26)); // viewfinder
    EXPECT_THAT(faces[45], ElementsAre(29, 30, 31));
}

TEST(CameraMarker, BuildersCarryTheirMaterials)
{
    const auto marker = MakeCameraMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->GetVertexCount(), 33);
    EXPECT_EQ(marker->GetFaceCount(), 46);
    ASSERT_TRUE(marker->GetMaterial());
    EXPECT_FLOAT_EQ(marker->GetMaterial()->GetPower(), 1.0f);
    EXPECT_EQ(marker->GetMaterial()->GetEmissive(), (rm::ColorRGB{1, 1, 1}));
    EXPECT_EQ(marker->GetMaterial()->GetAmbient(), (rm::ColorRGB{1, 1, 1}));
    // The marker builder leaves every texture coordinate at zero.
    for (const rm::TexCoord& t : marker->TexCoords())
        EXPECT_TRUE(t.u == 0 && t.v == 0);

    const auto grid = MakeGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetVertexCount(), 81);
    EXPECT_EQ(grid->GetFaceCount(), 128);
    // The grid's colour is black while its material's emissive and ambient are red.
    EXPECT_EQ(grid->GetColor(), 0xFF000000u);
    ASSERT_TRUE(grid->GetMaterial());
    EXPECT_EQ(grid->GetMaterial()->GetEmissive(), (rm::ColorRGB{1, 0, 0}));
    EXPECT_EQ(grid->GetMaterial()->GetAmbient(), (rm::ColorRGB{1, 0, 0}));
}

} // namespace
