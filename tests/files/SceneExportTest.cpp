// The DirectX export of the final mesh with the meshes Set To Frame kept: frames in their places
// beside the final mesh, each material under its name, in both encodings and for libassimp.

#include "ObjectFileFixture.h"

#include "files/DirectXFile.h"
#include "platform/rm/Face.h"
#include "platform/rm/Frame.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>

namespace {

std::shared_ptr<rm::MeshBuilder> Triangle(float x)
{
    auto mesh = rm::MeshBuilder::Create();
    for (const rm::Vector& v : {rm::Vector{x, 0, 0}, rm::Vector{x + 1, 0, 0}, rm::Vector{x, 1, 0}}) {
        mesh->AddVertex(v.x, v.y, v.z);
        mesh->AddNormal(0, 0, 1);
    }
    auto face = rm::Face::Create();
    for (std::uint32_t c = 0; c < 3; ++c)
        face->AddVertexAndNormalIndexed(c, c);
    EXPECT_EQ(mesh->AddFace(face), rm::OK);
    return mesh;
}

} // namespace

MeshImage TriangleImage(float x)
{
    MeshImage mesh;
    for (const Vector& v : {Vector{x, 0, 0}, Vector{x + 1, 0, 0}, Vector{x, 1, 0}})
        mesh.vertices.push_back({v, {0, 0, 1}, 0, 0});
    mesh.hasNormals = true;
    mesh.faces = {{0, 1, 2}};
    mesh.faceMaterials = {kNoMaterial};
    return mesh;
}

TEST(SceneExport, KeptMeshesAreWrittenInTheirFramesBesideTheFinalMesh)
{
    // The kept scene: a mesh in a frame moved to (0, 0, 20) and turned, one in a frame below it,
    // and one at top level.
    auto scene = std::make_shared<SceneImage>();
    Matrix16 turned = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 20, 1}; // looking along +x
    scene->frames.push_back({"Turned", kNoFrame, turned});
    Matrix16 inner = kIdentity16;
    inner[12] = 5;
    scene->frames.push_back({"Inner", 0, inner});
    scene->meshes.push_back({TriangleImage(0), 0});
    scene->meshes.push_back({TriangleImage(2), 1});
    scene->meshes.push_back({TriangleImage(9), kNoFrame});
    auto finalMesh = Triangle(-3);
    finalMesh->GetFace(0)->SetColor(0xFFFF0000u);

    // Where the kept vertices stand, to compare with what the file gives back.
    std::vector<Vector> shown;
    for (const MeshVertex& v : FlattenScene(*scene).vertices)
        shown.push_back(v.position);

    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    ExportExtras extras;
    extras.kept = {scene};
    extras.faceMaterialNames = {"Red Shiny"};
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = dir.filePath(binary ? "b.x" : "t.x").toStdString();
        ASSERT_TRUE(ExportFinalMesh(path, *finalMesh, binary, extras).ok);
        XImportImage image;
        ASSERT_TRUE(ReadXImport(path, image).ok);
        // Frames only at top level: "Model" with the final mesh, "Kept" with the top-level kept
        // mesh, the kept frame with its mesh and the frame below it.
        ASSERT_EQ(image.meshes.size(), 4u);
        EXPECT_EQ(image.meshes[0].mesh.name, "FinalMesh");
        ASSERT_EQ(image.frames.size(), 4u);
        EXPECT_EQ(image.frames[0].name, "Model");
        EXPECT_EQ(image.meshes[0].frame, 0u);
        EXPECT_EQ(image.frames[1].name, "Kept");
        EXPECT_EQ(image.frames[3].parent, 2u);
        for (const KeptMesh& m : image.meshes)
            EXPECT_NE(m.frame, kNoFrame);
        // Every vertex the scene shows is where the file puts one, the final mesh's as it is.
        const MeshImage flat = FlattenScene(image);
        ASSERT_EQ(flat.vertices.size(), 3u + shown.size());
        for (const Vector& v : shown) {
            const bool found = std::any_of(flat.vertices.begin(), flat.vertices.end(), [&](const MeshVertex& q) {
                return std::fabs(q.position.x - v.x) < 1e-4f && std::fabs(q.position.y - v.y) < 1e-4f &&
                       std::fabs(q.position.z - v.z) < 1e-4f;
            });
            EXPECT_TRUE(found) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
        }
        EXPECT_FLOAT_EQ(flat.vertices[0].position.x, -3.0f);
        // The material keeps its name (as the format spells names).
        ASSERT_FALSE(image.meshes[0].mesh.materials.empty());
        EXPECT_EQ(image.meshes[0].mesh.materials[0].name, "Red_Shiny");
        EXPECT_EQ(image.meshes[0].mesh.materials[0].red, 255);

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices);
        ASSERT_TRUE(scene) << importer.GetErrorString();
        unsigned vertices = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            vertices += scene->mMeshes[m]->mNumVertices;
        EXPECT_EQ(vertices, 3u + shown.size());
        bool named = false;
        for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
            aiString name;
            if (scene->mMaterials[m]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
                named = named || std::string(name.C_Str()) == "Red_Shiny";
        }
        EXPECT_TRUE(named);
    }
}

TEST(SceneExport, AnEmptyModelIsNotWrittenBesideKeptMeshesNorAreKeptScenesAlone)
{
    auto scene = std::make_shared<SceneImage>();
    scene->frames.push_back({"Box", kNoFrame, kIdentity16});
    scene->meshes.push_back({TriangleImage(1), 0});
    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    ExportExtras extras;
    extras.kept = {scene};
    const std::string path = dir.filePath("kept.x").toStdString();
    auto empty = rm::MeshBuilder::Create();
    ASSERT_TRUE(ExportFinalMesh(path, *empty, false, extras).ok);
    XImportImage image;
    ASSERT_TRUE(ReadXImport(path, image).ok);
    ASSERT_EQ(image.meshes.size(), 1u) << "no empty FinalMesh beside the kept one";
    EXPECT_EQ(image.frames.size(), 1u);
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(path, aiProcess_PreTransformVertices);
    ASSERT_TRUE(read) << importer.GetErrorString();
    EXPECT_EQ(read->mNumMeshes, 1u);

    // The kept scenes alone (what a recovery copy keeps beside its object file) read back whole.
    std::string bytes;
    ASSERT_TRUE(EncodeKeptScenes({scene}, true, bytes).ok);
    XImportImage back;
    ASSERT_TRUE(ParseXImport(bytes, back).ok);
    ASSERT_EQ(back.meshes.size(), 1u);
    EXPECT_EQ(back.meshes[0].mesh.vertices.size(), 3u);
    EXPECT_EQ(back.frames.size(), 1u);
}
