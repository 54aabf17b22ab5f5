/*
 * Tests the mesh builder through its public calls: filling it from packed face data or by taking
 * whole arrays, setting looks, editing vertices, normals and faces one at a time, generating
 * normals, taking a snapshot mesh, and erasing or inserting vertices and faces in place. Small
 * fixtures supply the geometry: a cube of six quads, two triangles folded at a right angle, and a
 * strip of four triangles. Packed face data is a corner count followed by that many vertex and
 * normal index pairs per face, closed by a zero; without normals each corner is a vertex index
 * alone. Most checks confirm that refused input returns ERR_BADVALUE and leaves the builder's
 * counts or GeometryOf summary unchanged.
 */
#include "RmTestSupport.h"

#include <vector>

using namespace rm;

namespace {

// The cube of half size h: vertex k has x, y, z = +h where bits 2, 1, 0 of k are set.
struct CubeData {
    // Eight shared vertices but 24 normals: each face gets four copies of its outward normal, one
    // per corner.
    std::vector<Vector> vertices, normals;
    std::vector<std::uint32_t> faces;
    explicit CubeData(float h)
    {
        for (int k = 0; k < 8; ++k)
            vertices.push_back({k & 4 ? h : -h, k & 2 ? h : -h, k & 1 ? h : -h});
        // The order matches the rows of quads, so face f's corners use normals 4f to 4f+3, all
        // equal to outward[f].
        const Vector outward[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
        for (const Vector& n : outward)
            for (int i = 0; i < 4; ++i)
                normals.push_back(n);
        // Each row holds the vertices of one side; for example row 0, {1, 5, 7, 3}, holds exactly
        // the vertices with bit 0 set, so z = +h, matching outward[0] = (0, 0, 1).
        const int quads[6][4] = {{1, 5, 7, 3}, {2, 3, 7, 6}, {5, 4, 6, 7}, {0, 2, 6, 4}, {0, 4, 5, 1}, {0, 1, 3, 2}};
        for (int f = 0; f < 6; ++f) {
            // The packed record for a face is its corner count, then one vertex index and one
            // normal index per corner.
            faces.push_back(4);
            for (int i = 0; i < 4; ++i) {
                faces.push_back(quads[f][i]);
                faces.push_back(4 * f + i);
            }
        }
        // The closing zero ends the face list; AddFaces refuses data without it.
        faces.push_back(0);
    }
};

TEST(MeshBuilderAddFaces, BuildsTheCube)
{
    const CubeData cube(0.1f);
    auto builder = MeshBuilder::Create();
    std::vector<std::shared_ptr<Face>> created;
    // created receives the new Face objects in face order, so created[2] is the same object as
    // GetFace(2).
    ASSERT_EQ(builder->AddFaces(cube.vertices, cube.normals, cube.faces, &created), OK);
    EXPECT_EQ(builder->GetVertexCount(), 8);
    EXPECT_EQ(builder->GetNormalCount(), 24);
    ASSERT_EQ(builder->GetFaceCount(), 6);
    ASSERT_EQ(created.size(), 6u);
    EXPECT_EQ(created[2], builder->GetFace(2));

    const auto face = builder->GetFace(1);
    ASSERT_EQ(face->GetVertexCount(), 4);
    EXPECT_EQ(face->GetVertexIndex(0), 2);
    EXPECT_EQ(face->GetVertexIndex(3), 6);
    // An index past the corner count gives -1 rather than an error code.
    EXPECT_EQ(face->GetVertexIndex(4), -1);
    Vector position, normal;
    // Corner 2 of face 1 is vertex 7 = (h, h, h), with normal index 4·1+2 = 6, which is a copy of
    // outward[1].
    ASSERT_EQ(face->GetVertex(2, position, normal), OK);
    EXPECT_TRUE(Near(position, {0.1f, 0.1f, 0.1f}));
    EXPECT_TRUE(Near(normal, {0, 1, 0}));
    // The drawing order (clockwise from outside) makes the geometric normal point outwards.
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(Near(builder->GetFace(f)->GetNormal(), cube.normals[4 * f])) << "face " << f;

    Box box;
    // The box spans the vertex positions, so for half size 0.1 it runs from -0.1 to 0.1 on every
    // axis.
    ASSERT_EQ(builder->GetBox(box), OK);
    EXPECT_TRUE(Near(box.min, {-0.1f, -0.1f, -0.1f}));
    EXPECT_TRUE(Near(box.max, {0.1f, 0.1f, 0.1f}));
}

TEST(MeshBuilderAddFaces, SecondCallIndexesItsOwnArrays)
{
    const CubeData cube(1.0f);
    auto builder = MeshBuilder::Create();
    // The cube's eight vertices come first, so the next call's local vertex 0 lands at index 8.
    ASSERT_EQ(builder->AddFaces(cube.vertices, cube.normals, cube.faces), OK);
    const Vector tri[] = {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}};
    const std::uint32_t oneFace[] = {3, 0, 1, 2, 0};
    // Without normals each corner in oneFace is a single vertex index, and those indices refer to
    // tri, not to the whole builder.
    ASSERT_EQ(builder->AddFaces(tri, {}, oneFace), OK); // without normals: vertex indices only
    EXPECT_EQ(builder->GetVertexCount(), 11);
    // 24 cube normals plus 3 zero normals, one for each of the three new vertices.
    EXPECT_EQ(builder->GetNormalCount(), 27); // a zero normal per new vertex
    const auto face = builder->GetFace(6);
    EXPECT_EQ(face->GetVertexIndex(0), 8);
    EXPECT_EQ(face->GetVertexIndex(2), 10);
    // Corner 1's normal is the normal count before the call (24) plus its local index 1.
    EXPECT_EQ(face->Corners()[1].normal, 24 + 1u);
}

TEST(MeshBuilderAddFaces, RejectsBadFaceDataWithoutAddingAnything)
{
    const Vector vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector normals[] = {{0, 0, 1}};
    struct Case {
        const char* what;
        std::vector<std::uint32_t> data;
    };
    // With 3 vertices and 1 normal, valid vertex indices are 0 to 2 and the only normal index is
    // 0; in "bad second face" the first face is valid, yet nothing may be kept.
    const Case cases[] = {
        {"vertex index past the end", {3, 0, 0, 1, 0, 3, 0, 0}},
        {"normal index past the end", {3, 0, 0, 1, 1, 2, 0, 0}},
        {"face of two corners", {2, 0, 0, 1, 0, 0}},
        {"no closing zero", {3, 0, 0, 1, 0, 2, 0}},
        {"pairs cut short", {3, 0, 0, 1, 0, 2}},
        {"empty data", {}},
        {"bad second face", {3, 0, 0, 1, 0, 2, 0, 3, 0, 0, 1, 0, 7, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto builder = MeshBuilder::Create();
        // All counts stay zero: a refused call adds no vertices or normals either, not only no
        // faces.
        EXPECT_EQ(builder->AddFaces(vertices, normals, c.data), ERR_BADVALUE);
        EXPECT_EQ(builder->GetVertexCount(), 0);
        EXPECT_EQ(builder->GetNormalCount(), 0);
        EXPECT_EQ(builder->GetFaceCount(), 0);
    }
    // Only the closing zero: no faces, but the vertices are added.
    auto builder = MeshBuilder::Create();
    const std::uint32_t none[] = {0};
    // A lone zero is valid data with no faces, and the vertices are still taken in.
    EXPECT_EQ(builder->AddFaces(vertices, normals, none), OK);
    EXPECT_EQ(builder->GetVertexCount(), 3);
    EXPECT_EQ(builder->GetFaceCount(), 0);
}

// The cube's face data as packed corners and face starts.
void PackedOf(const CubeData& cube, std::vector<FaceCorner>& corners, std::vector<std::uint32_t>& starts)
{
    // starts ends up one longer than the face count, and face f spans corners [starts[f],
    // starts[f+1]); for the cube it is {0, 4, 8, 12, 16, 20, 24}.
    starts = {0};
    // The walk stops at the closing zero and does no bounds checks, so it needs well-formed data
    // such as CubeData's.
    for (std::size_t at = 0; cube.faces[at] != 0;) {
        const std::uint32_t n = cube.faces[at++];
        for (std::uint32_t k = 0; k < n; ++k, at += 2)
            corners.push_back({cube.faces[at], cube.faces[at + 1]});
        starts.push_back(static_cast<std::uint32_t>(corners.size()));
    }
}

TEST(MeshBuilderTakeGeometry, GivesWhatAddFacesGives)
{
    const CubeData cube(0.1f);
    auto added = MeshBuilder::Create();
    ASSERT_EQ(added->AddFaces(cube.vertices, cube.normals, cube.faces), OK);
    std::vector<TexCoord> coords;
    for (int k = 0; k < 8; ++k)
        coords.push_back({0.1f * float(k), 1.0f - 0.1f * float(k)});
    ASSERT_EQ(added->SetTextureCoordinates(coords), OK);

    std::vector<FaceCorner> corners;
    std::vector<std::uint32_t> starts;
    PackedOf(cube, corners, starts);
    auto taken = MeshBuilder::Create();
    const std::uint64_t before = taken->ChangeCount();
    // The arrays are handed over as temporaries, and TakeGeometry takes them by move.
    ASSERT_EQ(taken->TakeGeometry(std::vector<Vector>(cube.vertices), std::vector<TexCoord>(coords),
                                  std::vector<Vector>(cube.normals), std::move(corners), std::move(starts)),
              OK);
    // Taking geometry counts as a change of the builder.
    EXPECT_NE(taken->ChangeCount(), before);
    ASSERT_EQ(taken->GetFaceCount(), added->GetFaceCount());
    EXPECT_EQ(taken->Vertices(), added->Vertices());
    EXPECT_EQ(taken->Normals(), added->Normals());
    ASSERT_EQ(taken->TexCoords().size(), 8u);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_TRUE(taken->TexCoords()[k].u == coords[k].u && taken->TexCoords()[k].v == coords[k].v) << "vertex " << k;
    for (std::size_t f = 0; f < 6; ++f) {
        const auto a = taken->FaceAt(f).Corners(), b = added->FaceAt(f).Corners();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t c = 0; c < a.size(); ++c)
            EXPECT_TRUE(a[c].vertex == b[c].vertex && a[c].normal == b[c].normal) << "face " << f << " corner " << c;
    }
    // Without coordinates every vertex has (0, 0); without faces only the arrays are taken.
    auto bare = MeshBuilder::Create();
    // Empty texture coordinates, normals, corners and starts are all accepted.
    ASSERT_EQ(bare->TakeGeometry(std::vector<Vector>(cube.vertices), {}, {}, {}, {}), OK);
    EXPECT_EQ(bare->GetVertexCount(), 8);
    EXPECT_EQ(bare->GetFaceCount(), 0);
    ASSERT_EQ(bare->TexCoords().size(), 8u);
    EXPECT_EQ(bare->TexCoords()[7].u, 0.0f);
}

TEST(MeshBuilderTakeGeometry, RefusesBadArraysAndKeepsThem)
{
    const std::vector<Vector> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector> normals = {{0, 0, 1}};
    struct Case {
        const char* what;
        std::vector<FaceCorner> corners;
        std::vector<std::uint32_t> starts;
        // coords defaults to one per vertex, so only the last case has a count mismatch.
        std::size_t coords = 3;
    };
    // Each case breaks one rule: indices must be in range, every face needs at least three
    // corners, starts must begin at 0, never go back, and end exactly at the corner count.
    const Case cases[] = {
        {"vertex index past the end", {{0, 0}, {1, 0}, {3, 0}}, {0, 3}},
        {"normal index past the end", {{0, 0}, {1, 1}, {2, 0}}, {0, 3}},
        {"face of two corners", {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}}, {0, 3, 5}},
        {"starts not from 0", {{0, 0}, {1, 0}, {2, 0}}, {1, 3}},
        {"starts short of the corners", {{0, 0}, {1, 0}, {2, 0}, {0, 0}}, {0, 3}},
        {"starts past the corners", {{0, 0}, {1, 0}, {2, 0}}, {0, 4}},
        {"starts going back", {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}, {2, 0}}, {0, 4, 3, 6}},
        {"corners without starts", {{0, 0}, {1, 0}, {2, 0}}, {}},
        {"coordinates not one per vertex", {{0, 0}, {1, 0}, {2, 0}}, {0, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto builder = MeshBuilder::Create();
        std::vector<Vector> v = vertices, n = normals;
        std::vector<TexCoord> t(c.coords);
        std::vector<FaceCorner> corners = c.corners;
        std::vector<std::uint32_t> starts = c.starts;
        // std::move only casts; the checks below show that a refused call leaves v and corners
        // with their contents.
        EXPECT_EQ(builder->TakeGeometry(std::move(v), std::move(t), std::move(n), std::move(corners), std::move(starts)),
                  ERR_BADVALUE);
        EXPECT_EQ(builder->GetVertexCount(), 0);
        EXPECT_EQ(builder->GetNormalCount(), 0);
        EXPECT_EQ(builder->GetFaceCount(), 0);
        // Refused arrays are not taken: the caller can still use them.
        EXPECT_EQ(v.size(), 3u);
        EXPECT_EQ(corners.size(), c.corners.size());
    }
    // Only into a builder without geometry.
    auto builder = MeshBuilder::Create();
    (void)builder->AddVertex(0, 0, 0);
    // The builder already holds one vertex, and TakeGeometry accepts only a builder without
    // geometry, so it refuses and the vertex stays.
    EXPECT_EQ(builder->TakeGeometry(std::vector<Vector>(vertices), {}, std::vector<Vector>(normals), {{{0, 0}, {1, 0}, {2, 0}}},
                                    {0, 3}),
              ERR_BADVALUE);
    EXPECT_EQ(builder->GetVertexCount(), 1);
}

TEST(MeshBuilderLooks, ColoursMaterialsAndTexturesPerFaceAndForAll)
{
    const CubeData cube(1.0f);
    auto builder = MeshBuilder::Create();
    ASSERT_EQ(builder->AddFaces(cube.vertices, cube.normals, cube.faces), OK);
    // A new face is white until a colour is set.
    EXPECT_EQ(builder->GetFace(0)->GetColor(), 0xFFFFFFFFu); // white until coloured

    // SetColor on the builder recolours every existing face.
    builder->SetColor(0xFF0000FF);
    for (const auto& face : builder->Faces())
        EXPECT_EQ(face->GetColor(), 0xFF0000FFu);
    // A face's own colour changes only that face.
    builder->GetFace(3)->SetColor(0x80FF0000);
    EXPECT_EQ(builder->GetFace(3)->GetColor(), 0x80FF0000u);
    EXPECT_EQ(builder->GetFace(2)->GetColor(), 0xFF0000FFu);
    builder->SetColorRGB(0, 1, 0);
    // SetColorRGB(0, 1, 0) packs to 0xFF00FF00 and overrides face 3's own colour like every other
    // face's.
    EXPECT_EQ(builder->GetFace(3)->GetColor(), 0xFF00FF00u); // the builder's colour wins again

    auto material = Material::Create(10.0f);
    builder->SetMaterial(material);
    EXPECT_EQ(builder->GetFace(5)->GetMaterial(), material);
    // Faces added later take the builder's looks.
    const Vector tri[] = {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}};
    const std::uint32_t oneFace[] = {3, 0, 1, 2, 0};
    ASSERT_EQ(builder->AddFaces(tri, {}, oneFace), OK);
    EXPECT_EQ(builder->GetFace(6)->GetColor(), 0xFF00FF00u);
    // The face added after SetColor and SetMaterial takes the builder's current colour and
    // material.
    EXPECT_EQ(builder->GetFace(6)->GetMaterial(), material);

    EXPECT_EQ(builder->GetQuality(), RENDER_GOURAUD);
    builder->SetQuality(RENDER_UNLITFLAT);
    EXPECT_EQ(builder->GetQuality(), 128u);
}

TEST(MeshBuilderEditing, VerticesNormalsTextureCoordinatesByIndex)
{
    auto builder = MeshBuilder::Create();
    // AddVertex and AddNormal return the index of the new element.
    EXPECT_EQ(builder->AddVertex(1, 2, 3), 0);
    EXPECT_EQ(builder->AddVertex(4, 5, 6), 1);
    EXPECT_EQ(builder->AddNormal(1, 1, 0), 0);
    Vector v;
    ASSERT_EQ(builder->GetVertex(1, v), OK);
    EXPECT_TRUE(Near(v, {4, 5, 6}));
    ASSERT_EQ(builder->SetVertex(0, 7, 8, 9), OK);
    ASSERT_EQ(builder->GetVertex(0, v), OK);
    EXPECT_TRUE(Near(v, {7, 8, 9}));
    // Only indices 0 and 1 exist, and a negative index is refused too.
    EXPECT_EQ(builder->GetVertex(2, v), ERR_BADVALUE);
    EXPECT_EQ(builder->GetVertex(-1, v), ERR_BADVALUE);
    // Only normal 0 exists.
    EXPECT_EQ(builder->SetNormal(1, 0, 0, 1), ERR_BADVALUE);

    float tu = -1, tv = -1;
    // Each added vertex gets texture coordinates (0, 0).
    ASSERT_EQ(builder->GetTextureCoordinates(1, tu, tv), OK);
    EXPECT_EQ(tu, 0.0f);
    ASSERT_EQ(builder->SetTextureCoordinates(1, 0.467794f, -0.31127f), OK);
    ASSERT_EQ(builder->GetTextureCoordinates(1, tu, tv), OK);
    EXPECT_FLOAT_EQ(tu, 0.467794f);
    EXPECT_FLOAT_EQ(tv, -0.31127f);
    EXPECT_EQ(builder->SetTextureCoordinates(2, 0, 0), ERR_BADVALUE);

    // Scaling is per axis: vertex 1 (4, 5, 6) becomes (3.6, 5, 6.6) and vertex 0 (7, 8, 9) becomes
    // (6.3, 8, 9.9).
    ASSERT_EQ(builder->Scale(0.9f, 1.0f, 1.1f), OK);
    ASSERT_EQ(builder->GetVertex(1, v), OK);
    EXPECT_TRUE(Near(v, {3.6f, 5.0f, 6.6f}));
    Box box;
    ASSERT_EQ(builder->GetBox(box), OK);
    // The box uses the scaled positions: vertex 1 gives the minimum and vertex 0 the maximum.
    EXPECT_TRUE(Near(box.min, {3.6f, 5, 6.6f}));
    EXPECT_TRUE(Near(box.max, {6.3f, 8, 9.9f}));
    // A builder with no vertices has no box.
    EXPECT_EQ(MeshBuilder::Create()->GetBox(box), ERR_BADVALUE);
}

TEST(MeshBuilderEditing, FacesAddedOneByOne)
{
    auto builder = MeshBuilder::Create();
    for (int i = 0; i < 4; ++i) {
        builder->AddVertex(float(i), float(i % 2), 0);
        builder->AddNormal(1, 1, 0);
    }
    auto face = Face::Create();
    ASSERT_EQ(builder->AddFace(face), OK);
    // A face belongs to at most one builder, so adding it again, here or to another builder,
    // returns ERR_FACEUSED.
    EXPECT_EQ(builder->AddFace(face), ERR_FACEUSED);
    EXPECT_EQ(MeshBuilder::Create()->AddFace(face), ERR_FACEUSED);
    // Once owned, the face checks indices against the builder's 4 vertices and 4 normals, so index
    // 4 is refused for either.
    EXPECT_EQ(face->AddVertexAndNormalIndexed(0, 0), OK);
    EXPECT_EQ(face->AddVertexAndNormalIndexed(1, 1), OK);
    EXPECT_EQ(face->AddVertexAndNormalIndexed(4, 0), ERR_BADVALUE);
    EXPECT_EQ(face->AddVertexAndNormalIndexed(2, 4), ERR_BADVALUE);
    // The two refused corners were not added, and a face may hold fewer than three corners while
    // it is being filled.
    EXPECT_EQ(face->GetVertexCount(), 2);

    // A face filled before it is added is checked when added.
    auto loose = Face::Create();
    // A face with no owner takes index 9 without complaint, and the return values are ignored
    // here.
    loose->AddVertexAndNormalIndexed(0, 0);
    loose->AddVertexAndNormalIndexed(9, 0);
    loose->AddVertexAndNormalIndexed(2, 0);
    // The check happens at AddFace, where vertex 9 is out of range, so the face count stays 1.
    EXPECT_EQ(builder->AddFace(loose), ERR_BADVALUE);
    EXPECT_EQ(builder->GetFaceCount(), 1);

    const auto before = builder->ChangeCount();
    face->SetColor(0xFF123456); // a change through the face is a change of the mesh
    EXPECT_GT(builder->ChangeCount(), before);

    // DeleteFace detaches the face: deleting it again gives ERR_NOTFOUND, and its owner is
    // cleared.
    EXPECT_EQ(builder->DeleteFace(face), OK);
    EXPECT_EQ(builder->DeleteFace(face), ERR_NOTFOUND);
    EXPECT_EQ(face->GetOwner(), nullptr);
    // With no faces left, GetFace(0) gives nullptr.
    EXPECT_EQ(builder->GetFace(0), nullptr);
    EXPECT_EQ(builder->AddFace(face), OK); // free again
}

TEST(MeshBuilderNormals, GenerateSmoothOrCreased)
{
    // Two triangles folded at a right angle along the edge from vertex 0 to vertex 1.
    auto builder = MeshBuilder::Create();
    // Triangle 0 lies in the plane z = 0 and triangle 1 in the plane x = 0; they share the edge
    // between vertices 0 and 1.
    const Vector vertices[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    const std::uint32_t faces[] = {3, 0, 1, 2, 3, 0, 3, 1, 0};
    ASSERT_EQ(builder->AddFaces(vertices, {}, faces), OK);
    // The expected normals equal (v1 − v0) × (v2 − v0); for face 0 that is (0, 1, 0) × (1, 0, 0) =
    // (0, 0, −1).
    EXPECT_TRUE(Near(builder->GetFace(0)->GetNormal(), {0, 0, -1}));
    EXPECT_TRUE(Near(builder->GetFace(1)->GetNormal(), {1, 0, 0}));

    // With the defaults, vertex 0, shared by both faces, gets the average (s, 0, −s) with s =
    // √0.5, while vertex 2, used only by face 0, keeps (0, 0, −1); no vertex is split.
    ASSERT_EQ(builder->GenerateNormals(), OK);
    EXPECT_EQ(builder->GetVertexCount(), 4);
    Vector position, normal;
    const float s = std::sqrt(0.5f);
    ASSERT_EQ(builder->GetFace(0)->GetVertex(0, position, normal), OK);
    EXPECT_TRUE(Near(normal, {s, 0, -s}));
    ASSERT_EQ(builder->GetFace(0)->GetVertex(2, position, normal), OK);
    EXPECT_TRUE(Near(normal, {0, 0, -1}));

    // A crease angle of 0 makes every corner take its own face's normal.
    ASSERT_EQ(builder->GenerateNormals(0.0f, true), OK); // crease 0: every face flat
    EXPECT_EQ(builder->GetVertexCount(), 4);
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(builder->GetFace(f)->GetVertex(c, position, normal), OK);
            EXPECT_TRUE(Near(normal, builder->GetFace(f)->GetNormal()));
        }
    // 6 normals = 2 faces × 3 corners, while the vertex count stays 4.
    EXPECT_EQ(builder->GetNormalCount(), 6);
}

TEST(MeshSnapshot, CreateMeshCopiesGeometryAndLooks)
{
    const CubeData cube(1.0f);
    auto builder = MeshBuilder::Create();
    ASSERT_EQ(builder->AddFaces(cube.vertices, cube.normals, cube.faces), OK);
    builder->SetColor(0xFFFF0000);
    builder->SetQuality(RENDER_UNLITFLAT);
    const auto mesh = builder->CreateMesh();
    ASSERT_NE(mesh, nullptr);
    // Changes made after CreateMesh do not reach the snapshot, as the checks below show.
    builder->SetVertex(0, 100, 100, 100);
    builder->SetColor(0xFF00FF00);
    EXPECT_EQ(mesh->GetFaceCount(), 6);
    EXPECT_TRUE(Near(mesh->Vertices()[0], {-1, -1, -1}));
    EXPECT_EQ(mesh->Faces()[0]->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(mesh->GetQuality(), RENDER_UNLITFLAT);
    // The snapshot has only group 0, and colouring that group recolours every face, including face
    // 5.
    EXPECT_EQ(mesh->SetGroupColor(1, 0), ERR_BADVALUE);
    EXPECT_EQ(mesh->SetGroupColor(0, 0xFF0000FF), OK);
    EXPECT_EQ(mesh->Faces()[5]->GetColor(), 0xFF0000FFu);
}

} // namespace

namespace {

// A strip of four triangles over six vertices with one normal per vertex, its faces packed or
// as objects (the one with its own colour forces objects).
std::shared_ptr<MeshBuilder> Strip(bool objects)
{
    auto mesh = MeshBuilder::Create();
    std::vector<Vector> vertices, normals;
    for (int i = 0; i < 6; ++i) {
        // Vertex i sits at (i/2, i%2, 0): 0 at (0, 0), 1 at (0, 1), 2 at (1, 0), up to 5 at (2,
        // 1).
        vertices.push_back({float(i / 2), float(i % 2), 0});
        // A normal's z is its index plus 1, so GeometryOf can tell after renumbering which normal
        // went where.
        normals.push_back({0, 0, float(i + 1)});
    }
    // The faces are {0, 1, 2}, {1, 3, 2}, {2, 3, 4} and {3, 5, 4}, each corner using the normal
    // with its vertex's index; vertex 2 is in the first three.
    const std::vector<std::uint32_t> faces{3, 0, 0, 1, 1, 2, 2, 3, 1, 1, 3, 3, 2, 2, 3, 2, 2, 3, 3, 4, 4,
                                           3, 3, 3, 5, 5, 4, 4, 0};
    EXPECT_EQ(mesh->AddFaces(vertices, normals, faces), OK);
    if (objects)
        EXPECT_EQ(mesh->GetFace(1)->SetColor(0xFF00FF00u), OK);
    (void)mesh->SetTextureCoordinates(2, 0.25f, 0.75f); // vertex 2 exists
    return mesh;
}

// A comparable summary of a builder: each face's corner pairs, each face's colour, and per-vertex
// values.
struct Geometry {
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> faces;
    std::vector<Color> colours;
    std::vector<float> coords; // x, normal z, u of each vertex
    bool operator==(const Geometry&) const = default;
};

// Normals()[v] and TexCoords()[v] are read for every vertex, so this needs one normal and one
// coordinate per vertex, as Strip provides.
Geometry GeometryOf(const MeshBuilder& mesh)
{
    Geometry g;
    for (int f = 0; f < mesh.GetFaceCount(); ++f) {
        const FaceRecord face = mesh.FaceAt(std::size_t(f));
        g.faces.emplace_back();
        for (const FaceCorner& c : face.Corners())
            g.faces.back().emplace_back(c.vertex, c.normal);
        g.colours.push_back(face.color);
    }
    for (std::size_t v = 0; v < mesh.Vertices().size(); ++v)
        g.coords.insert(g.coords.end(), {mesh.Vertices()[v].x, mesh.Normals()[v].z, mesh.TexCoords()[v].u});
    return g;
}

} // namespace

// Erasing a vertex drops the faces that name it and renumbers the rest; putting the vertex and
// the faces back gives the mesh as it was, with packed faces and with face objects alike.
TEST(MeshBuilderInPlace, EraseVertexAndPutItBack)
{
    for (const bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "face objects" : "packed faces");
        const auto mesh = Strip(objects);
        const Geometry before = GeometryOf(*mesh);
        // Face 0's object is kept to check that erasing releases it.
        const auto firstFace = objects ? mesh->GetFace(0) : nullptr;

        std::vector<std::uint32_t> removed;
        // Faces 0, 1 and 2 name vertex 2, so they are dropped and listed in removed; face 3, {3,
        // 5, 4}, is renumbered to {2, 4, 3} because every index above 2 drops by one.
        ASSERT_EQ(mesh->EraseVertex(2, true, &removed), OK);
        EXPECT_EQ(removed, (std::vector<std::uint32_t>{0, 1, 2}));
        ASSERT_EQ(mesh->GetVertexCount(), 5);
        ASSERT_EQ(mesh->GetFaceCount(), 1);
        const FaceRecord left = mesh->FaceAt(0);
        EXPECT_EQ(left.corners[0].vertex, 2u); // was 3
        EXPECT_EQ(left.corners[1].vertex, 4u); // was 5
        // Normal 5 moved to 4 along with its vertex: the true argument erases the vertex's normal
        // too.
        EXPECT_EQ(left.corners[1].normal, 4u);
        if (objects)
            EXPECT_EQ(firstFace->GetOwner(), nullptr) << "a removed face belongs to no mesh";

        const Vector normal{0, 0, 3};
        // Vertex 2 is restored with its old position, coordinates and normal (z = 3); indices from
        // 2 up shift back, so face 3 reads {3, 5, 4} again.
        ASSERT_EQ(mesh->InsertVertex(2, {1, 0, 0}, {0.25f, 0.75f}, &normal), OK);
        for (std::uint32_t f = 0; f < 3; ++f) {
            const auto& corners = before.faces[f];
            std::vector<FaceCorner> put;
            for (const auto& [v, n] : corners)
                put.push_back({v, n});
            // Inserting at positions 0, 1 and 2 in order puts the faces back in front of the kept
            // one, and passing the old colour restores face 1's green in the face-object case.
            ASSERT_EQ(mesh->InsertFace(f, put, before.colours[f], nullptr, nullptr), OK);
        }
        EXPECT_EQ(GeometryOf(*mesh), before);
    }
}

// A kept face whose corner named the erased normal takes its own vertex's normal; SetFaceCorners
// gives it back its corners.
TEST(MeshBuilderInPlace, KeptCornerNamingTheErasedNormal)
{
    const auto mesh = Strip(false);
    // SetFaceCorners replaces face 3's corners with the same number of corners.
    const std::vector<FaceCorner> last{{3, 3}, {5, 2}, {4, 4}}; // its corner at vertex 5 uses normal 2
    ASSERT_EQ(mesh->SetFaceCorners(3, last), OK);
    // Vertex 5 becomes 4, and its corner's normal 2 was erased, so the corner takes its own
    // vertex's normal, 5, which is also renumbered to 4.
    ASSERT_EQ(mesh->EraseVertex(2, true), OK);
    ASSERT_EQ(mesh->GetFaceCount(), 1);
    EXPECT_EQ(mesh->FaceAt(0).corners[1].vertex, 4u);
    EXPECT_EQ(mesh->FaceAt(0).corners[1].normal, 4u);
}

TEST(MeshBuilderInPlace, RefusesWhatWouldBreakTheMesh)
{
    const auto mesh = Strip(false);
    const Geometry before = GeometryOf(*mesh);
    // With 6 vertices, only 0 to 5 can be erased, and insertion position 7 is past the end.
    EXPECT_EQ(mesh->EraseVertex(6, false), ERR_BADVALUE);
    EXPECT_EQ(mesh->InsertVertex(7, {}, {}), ERR_BADVALUE);
    // Vertices that a face still names are not removed.
    EXPECT_EQ(mesh->RemoveVerticesFrom(5, 6), ERR_BADVALUE) << "a face names vertex 5";
    EXPECT_EQ(mesh->RemoveVerticesFrom(7, 6), ERR_BADVALUE);
    const std::vector<FaceCorner> two{{0, 0}, {1, 1}};
    const std::vector<FaceCorner> far{{0, 0}, {1, 1}, {9, 1}};
    EXPECT_EQ(mesh->InsertFace(0, two, 0, nullptr, nullptr), ERR_BADVALUE);
    EXPECT_EQ(mesh->InsertFace(0, far, 0, nullptr, nullptr), ERR_BADVALUE);
    // There are 4 faces, so position 5 is past the end.
    EXPECT_EQ(mesh->InsertFace(5, std::vector<FaceCorner>{{0, 0}, {1, 1}, {2, 2}}, 0, nullptr, nullptr), ERR_BADVALUE);
    EXPECT_EQ(mesh->SetFaceCorners(0, two), ERR_BADVALUE) << "a face keeps its corner count";
    // None of the refused calls changed the mesh.
    EXPECT_EQ(GeometryOf(*mesh), before);

    // Without one normal per vertex a normal cannot go with its vertex.
    ASSERT_EQ(mesh->AddNormal(0, 1, 0), 6);
    EXPECT_EQ(mesh->EraseVertex(0, true), ERR_BADVALUE);
    const Vector normal{0, 0, 1};
    EXPECT_EQ(mesh->InsertVertex(0, {}, {}, &normal), ERR_BADVALUE);
}

TEST(MeshBuilderInPlace, RemoveVerticesFromTheEndAndCopy)
{
    const auto mesh = Strip(true);
    // Vertex 6 and normal 6 are named by no face, so they can be removed.
    ASSERT_EQ(mesh->AddVertex(9, 9, 9), 6);
    ASSERT_EQ(mesh->AddNormal(0, 1, 0), 6);
    // The copy is taken before the removal and keeps 7 vertices.
    const auto copy = mesh->Copy();
    // (6, 6) removes vertex 6 and normal 6, as the counts show.
    ASSERT_EQ(mesh->RemoveVerticesFrom(6, 6), OK);
    EXPECT_EQ(mesh->GetVertexCount(), 6);
    EXPECT_EQ(mesh->GetNormalCount(), 6);
    // The copy is a mesh of its own: the same geometry and faces, not the same objects.
    EXPECT_EQ(copy->GetVertexCount(), 7);
    EXPECT_EQ(copy->GetFaceCount(), 4);
    EXPECT_NE(copy->GetFace(1), mesh->GetFace(1));
    EXPECT_EQ(copy->GetFace(1)->GetColor(), 0xFF00FF00u);
}
