// DirectX import against libassimp (every sample, face by face), the import's mends, the model
// filled from a file without frames, and our text and binary exports read back by libassimp.

#include "ObjectFileFixture.h"

#include "files/DirectXFile.h"
#include "platform/rm/Frame.h"

#include <algorithm>
#include <cmath>

#ifdef VELMORA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

// The system's sample folder; without it, the sample tests skip.
const std::string kSamples = "/usr/share/assimp/models/X";

// Collects .x and .X files, plus the one named OV_GetNextToken, sorted for a stable order.
std::vector<std::string> SampleFiles()
{
    std::vector<std::string> files;
    if (!std::filesystem::exists(kSamples))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".x" || ext == ".X" || entry.path().filename() == "OV_GetNextToken")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool Near(float a, float b)
{
    // The tolerance is relative above 1 and absolute below 1. For a = 200, differences up to 0.02
    // pass; for a = 0.5, up to 0.0001.
    return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a));
}

// Faces in the order libassimp gives them: a mesh with several materials is split by material.
std::vector<std::size_t> FacesInAssimpOrder(const MeshImage& mesh)
{
    std::vector<std::size_t> order;
    if (mesh.materials.size() <= 1) {
        for (std::size_t f = 0; f < mesh.faces.size(); ++f)
            order.push_back(f);
        return order;
    }
    // Faces are grouped by material index in ascending order, keeping file order within each
    // group. For example, faceMaterials {1, 0, 1} gives the order {1, 0, 2}. A face whose material
    // index is not below the count is left out.
    for (std::uint32_t m = 0; m < mesh.materials.size(); ++m)
        for (std::size_t f = 0; f < mesh.faces.size(); ++f)
            if (mesh.faceMaterials[f] == m)
                order.push_back(f);
    return order;
}

#ifdef VELMORA_HAVE_ASSIMP
// Our meshes (frames' meshes first, then top-level ones, as libassimp lists them) against
// libassimp's, face by face: the same corner count and the same corner positions. libassimp
// turns the file's right-handed coordinates around, so its z is ours negated.
::testing::AssertionResult SameFacesAsAssimp(const XImportImage& image, const aiScene& scene, bool negateZ)
{
    // Frame meshes come first and top-level meshes follow, matching how libassimp lists them.
    std::vector<const KeptMesh*> ours;
    for (const KeptMesh& m : image.meshes)
        if (m.frame != kNoFrame)
            ours.push_back(&m);
    for (const KeptMesh& m : image.meshes)
        if (m.frame == kNoFrame)
            ours.push_back(&m);
    // next walks libassimp's meshes. One of ours may span several of theirs (one per material), so
    // k continues across them.
    unsigned next = 0;
    std::size_t compared = 0;
    for (const KeptMesh* part : ours) {
        const MeshImage& mesh = part->mesh;
        const std::vector<std::size_t> order = FacesInAssimpOrder(mesh);
        std::size_t k = 0;
        while (k < order.size()) {
            if (next >= scene.mNumMeshes)
                return ::testing::AssertionFailure() << "libassimp has fewer faces than mesh '" << mesh.name << "'";
            const aiMesh& theirs = *scene.mMeshes[next++];
            for (unsigned f = 0; f < theirs.mNumFaces; ++f, ++k) {
                if (k >= order.size())
                    return ::testing::AssertionFailure() << "libassimp has more faces in mesh '" << mesh.name << "'";
                const FaceList::Face face = mesh.faces[order[k]];
                const aiFace& their = theirs.mFaces[f];
                if (their.mNumIndices != face.size())
                    return ::testing::AssertionFailure() << "mesh '" << mesh.name << "' face " << order[k] << ": "
                                                         << face.size() << " corners, libassimp " << their.mNumIndices;
                for (unsigned c = 0; c < their.mNumIndices; ++c) {
                    const aiVector3D& p = theirs.mVertices[their.mIndices[c]];
                    const float z = negateZ ? -p.z : p.z;
                    // A corner is matched by position anywhere in our face, not by index, so
                    // corner order and duplicated vertices do not matter.
                    const bool found = std::any_of(face.begin(), face.end(), [&](std::uint32_t v) {
                        const Vector& q = mesh.vertices[v].position;
                        return Near(q.x, p.x) && Near(q.y, p.y) && Near(q.z, z);
                    });
                    if (!found)
                        return ::testing::AssertionFailure() << "mesh '" << mesh.name << "' face " << order[k]
                                                             << ": corner (" << p.x << ", " << p.y << ", " << z
                                                             << ") is not ours";
                }
                ++compared;
            }
        }
    }
    // Without this, a scene with no faces would pass.
    if (compared == 0)
        return ::testing::AssertionFailure() << "no faces compared";
    return ::testing::AssertionSuccess();
}
#endif

} // namespace

TEST(DirectXImport, EverySampleHasTheFacesLibassimpFinds)
{
    const std::vector<std::string> files = SampleFiles();
    if (files.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        XImportImage image;
        const FileResult r = ReadXImport(path, image);
        // Its deflate data is damaged, so the read must fail and keep no meshes.
        if (path.ends_with("OV_GetNextToken")) { // damaged deflate data
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(image.meshes.empty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_FALSE(image.meshes.empty());
        for (const KeptMesh& m : image.meshes) {
            // Every mesh needs one material entry per face and normals, either read or computed.
            EXPECT_EQ(m.mesh.faces.size(), m.mesh.faceMaterials.size());
            EXPECT_TRUE(m.mesh.hasNormals);
        }
#ifdef VELMORA_HAVE_ASSIMP
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_TRUE(scene) << importer.GetErrorString();
        // libassimp's z is ours negated, hence the true flag.
        EXPECT_TRUE(SameFacesAsAssimp(image, *scene, true));
        ++compared;
#endif
    }
    // Reports how many samples were compared; this is 0 when built without libassimp.
    RecordProperty("samples_compared", compared);
}

TEST(DirectXImport, ConvertCarriesEveryMeshWithItsFramesAsLibassimpPlacesThem)
{
#ifndef VELMORA_HAVE_ASSIMP
    GTEST_SKIP() << "built without libassimp";
#else
    for (const std::string& path : SampleFiles()) {
        if (path.ends_with("OV_GetNextToken"))
            continue;
        SCOPED_TRACE(path);
        XImportImage image;
        ASSERT_TRUE(ReadXImport(path, image).ok);
        const MeshImage flat = FlattenScene(image);
        Assimp::Importer importer;
        // PreTransformVertices bakes every frame's transform into the vertices, so they are in
        // world coordinates, as FlattenScene's are.
        const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices);
        ASSERT_TRUE(scene) << importer.GetErrorString();
        std::size_t theirFaces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            theirFaces += scene->mMeshes[m]->mNumFaces;
        EXPECT_EQ(flat.faces.size(), theirFaces);
        // Every corner of theirs, in world coordinates, is a vertex of ours.
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh& mesh = *scene->mMeshes[m];
            // Takes about 50 samples per mesh; for example, 1000 vertices gives a step of 20. The
            // max keeps the step at least 1 below 50 vertices.
            for (unsigned v = 0; v < mesh.mNumVertices; v += std::max(1u, mesh.mNumVertices / 50)) {
                const aiVector3D& p = mesh.mVertices[v];
                const bool found = std::any_of(flat.vertices.begin(), flat.vertices.end(), [&](const MeshVertex& q) {
                    // z is compared as q.z + p.z because libassimp's z is ours negated.
                    return std::fabs(q.position.x - p.x) < 1e-3f * std::max(1.0f, std::fabs(p.x)) &&
                           std::fabs(q.position.y - p.y) < 1e-3f * std::max(1.0f, std::fabs(p.y)) &&
                           std::fabs(q.position.z + p.z) < 1e-3f * std::max(1.0f, std::fabs(p.z));
                });
                EXPECT_TRUE(found) << "(" << p.x << ", " << p.y << ", " << p.z << ")";
                // Stops after the first miss in a mesh, so one wrong transform does not flood the
                // output.
                if (!found)
                    break;
            }
        }
    }
#endif
}

TEST(DirectXImport, MaterialsQuadsAndNormalsFollowTheMends)
{
    // The quad mesh has a quad, a triangle and a two-corner face; two normals for five vertices;
    // and three material entries 1, 0, 1.
    const std::string text = R"(xof 0303txt 0032
Mesh quad {
 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 9.0;9.0;9.0;;
 3; 4;0,1,2,3;, 3;0,1,2;, 2;0,4;;
 MeshNormals { 2; 0.0;0.0;1.0;, 0.0;1.0;0.0;; 2; 3;0,0,0;, 3;1,1,1;; }
 MeshMaterialList { 2; 3; 1, 0, 1;;
  Material { 0.5;0.25;1.0;1.0;; 7.0; 0.1;0.2;0.3;; 0.4;0.5;0.6;; TextureFilename { "C:\\tex\\a b.bmp"; } }
  Material { 1.0;1.0;1.0;0.5;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
 }
}
Mesh plain { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }
)";
    XImportImage image;
    ASSERT_TRUE(ParseXImport(text, image).ok);
    ASSERT_EQ(image.meshes.size(), 2u);
    EXPECT_TRUE(image.FillsModel());
    const MeshImage& quad = image.meshes[0].mesh;
    // Faces keep their own corners; the two-corner face is dropped with its material entry.
    ASSERT_EQ(quad.faces.size(), 2u);
    EXPECT_TRUE(std::ranges::equal(quad.faces[0], std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(quad.faceMaterials, (std::vector<std::uint32_t>{1, 0}));
    ASSERT_EQ(quad.materials.size(), 2u);
    const MaterialRecord& first = quad.materials[0];
    // Colours are scaled by 255 and truncated: 0.5 gives 127 and 0.25 gives 63.
    EXPECT_EQ(std::vector<int>({first.red, first.green, first.blue, first.alpha}), std::vector<int>({127, 63, 255, 255}));
    EXPECT_EQ(first.textureName, R"(C:\tex\a b.bmp)");
    EXPECT_EQ(first.nameLength, 0u);
    // The face colour's green, 0.25, is also what the ambient green holds.
    EXPECT_FLOAT_EQ(first.ambientGreen, 0.25f);
    // Two normals for five vertices: computed instead.
    EXPECT_TRUE(quad.hasNormals);
    // The quad lies in z = 0, so its computed normal runs along z. fabs allows either winding.
    EXPECT_FLOAT_EQ(std::fabs(quad.vertices[0].normal.z), 1.0f);
    // A one-material list puts every face on material 0.
    EXPECT_EQ(image.meshes[1].mesh.faceMaterials, (std::vector<std::uint32_t>{0}));
}

TEST(DirectXImport, AFileWithoutFramesFillsTheModelAfterTheTableAndFramesGoToTheScene)
{
    const std::string text = R"(xof 0303txt 0032
Mesh { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;; 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList { 2; 2; 1, 0;; Material { 1.0;0.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
                                 Material { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }
Mesh bare { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }
)";
    XImportImage image;
    ASSERT_TRUE(ParseXImport(text, image).ok);
    ASSERT_TRUE(image.FillsModel());
    // The model starts with one point, one group and four materials, so the import's effect on
    // each store can be seen.
    TestModel model;
    model.AddPoint(5, 5, 5);
    model.AddGroup({0}, 1.0f);
    model.materials.resize(4);
    ASSERT_TRUE(PutImportedMeshIntoStores(image.meshes[0].mesh, model.Stores()).ok);
    // Points and groups are replaced by the mesh's, while materials are appended at indices 4 and
    // 5.
    EXPECT_EQ(model.points.count, 4);
    EXPECT_EQ(model.groups.nPointLists(), 0u);
    ASSERT_EQ(model.materials.size(), 6u);
    EXPECT_EQ(model.materials[4].red, 255);
    ASSERT_EQ(model.faceMaterials.count(), 2u);
    // The file's entries 1, 0 are shifted by the four existing materials to give 5, 4.
    EXPECT_EQ(model.faceMaterials[0], 5u);
    EXPECT_EQ(model.faceMaterials[1], 4u);
    // A mesh without a material list gets no invented material: its entries are -1.
    ASSERT_TRUE(PutImportedMeshIntoStores(image.meshes[1].mesh, model.Stores()).ok);
    EXPECT_EQ(model.materials.size(), 6u);
    // The bare mesh has no list, so its face gets kNoMaterial and no material is added.
    EXPECT_EQ(model.faceMaterials[0], kNoMaterial);

    auto root = rm::Frame::Create();
    const auto meshes = AddImportToScene(image, root);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(root->GetVisuals().size(), 2u);
    // Face 0 uses the file's material 1, green (0, 1, 0, 1), packed as 0xFF00FF00.
    EXPECT_EQ(meshes[0]->GetFace(0)->GetColor(), 0xFF00FF00u);
    EXPECT_FALSE(meshes[1]->GetFace(0)->GetMaterial());

    const std::string framed = R"(xof 0303txt 0032
Frame outer { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 2.0,3.0,4.0,1.0;; }
 Frame inner { Mesh m { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } } }
)";
    // With frames present, the import goes to the scene rather than filling the model.
    ASSERT_TRUE(ParseXImport(framed, image).ok);
    EXPECT_FALSE(image.FillsModel());
    auto scene = rm::Frame::Create();
    AddImportToScene(image, scene);
    ASSERT_EQ(scene->GetChildren().size(), 1u);
    const auto outer = scene->GetChildren()[0];
    EXPECT_EQ(outer->GetName(), "outer");
    // The scene's coordinates are the file's.
    const rm::Vector at = outer->GetPosition(scene);
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 4.0f);
    ASSERT_EQ(outer->GetChildren().size(), 1u);
    EXPECT_EQ(outer->GetChildren()[0]->GetVisuals().size(), 1u);
    // Flattened for convert: the file's own transform.
    EXPECT_FLOAT_EQ(FlattenScene(image).vertices[1].position.x, 3.0f);
    EXPECT_FLOAT_EQ(FlattenScene(image).vertices[1].position.z, 4.0f);
}

TEST(DirectXImport, DamagedFilesFailWithAMessage)
{
    // The cases are: no bytes; a face index 5 in a three-vertex mesh; a matrix with one value; and
    // a huge vertex count followed by cut-off data.
    const std::string cases[] = {
        "", "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,5;; }\n",
        "xof 0303txt 0032\nFrame a { FrameTransformMatrix { 1.0; } }\n", "xof 0303txt 0032\nMesh { 4000000000; 0.0;"};
    for (const std::string& bytes : cases) {
        XImportImage image;
        const FileResult r = ParseXImport(bytes, image);
        EXPECT_FALSE(r.ok) << bytes;
        EXPECT_FALSE(r.message.empty());
        // A failed parse leaves the image empty.
        EXPECT_TRUE(image.meshes.empty() && image.frames.empty());
    }
}

TEST(DirectXExport, FinalMeshReadsBackInLibassimpInBothEncodings)
{
#ifndef VELMORA_HAVE_ASSIMP
    GTEST_SKIP() << "built without libassimp";
#else
    // Four points with texture coordinates, a quad and a triangle; face 0 gets a colour whose red
    // byte is 0x80.
    TestModel m;
    m.AddPoint(0, 0, 0, 0, 0);
    m.AddPoint(1, 0, 0, 1, 0);
    m.AddPoint(1, 1, 0.5f, 1, 1);
    m.AddPoint(0, 1, -0.25f, 0, 1);
    m.AddFace({0, 1, 2, 3}, 0);
    m.AddFace({0, 2, 1}, 0);
    m.mesh->GetFace(0)->SetColor(0xFF804020u);
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = dir.filePath(binary ? "b.x" : "t.x").toStdString();
        ASSERT_TRUE(ExportFinalMesh(path, *m.mesh, binary).ok);
        // Export names the mesh FinalMesh, and the file carries that name.
        EXPECT_EQ(m.mesh->GetName(), "FinalMesh");
        EXPECT_EQ(ReadBytes(path).substr(8, 4), binary ? "bin " : "txt ");
        XImportImage image;
        ASSERT_TRUE(ReadXImport(path, image).ok);
        ASSERT_EQ(image.meshes.size(), 1u);
        EXPECT_EQ(image.meshes[0].mesh.name, "FinalMesh");
        EXPECT_EQ(image.meshes[0].mesh.faces, (FaceList{{0, 1, 2, 3}, {0, 2, 1}}));
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_TRUE(scene) << importer.GetErrorString();
        EXPECT_TRUE(SameFacesAsAssimp(image, *scene, true));
        // The red byte of face 0's colour survives the round trip through the file's material.
        EXPECT_EQ(image.meshes[0].mesh.materials[image.meshes[0].mesh.faceMaterials[0]].red, 0x80);
    }
    // A folder that does not exist: the export fails and says so.
    EXPECT_FALSE(ExportFinalMesh(dir.filePath("no/such/x.x").toStdString(), *m.mesh, false).ok);
    // A failed export also writes this line to the debug output, which the responder captures.
    EXPECT_EQ(responder.debugLines.back(), QStringLiteral("\nSave mesh test failed.\n"));
#endif
}
