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

TEST(SceneExport, KeptMeshesAreWrittenInTheirFramesBesideTheFinalMesh)
{
    // The scene group: a kept mesh in a frame moved to (0, 0, 20) and turned, one in a frame
    // below it, and one hanging in the group itself; the final mesh hangs elsewhere.
    auto group = rm::Frame::Create();
    auto kept = rm::Frame::Create(group);
    ASSERT_EQ(kept->SetPosition(group, 0, 0, 20), rm::OK);
    ASSERT_EQ(kept->SetOrientation(group, 1, 0, 0, 0, 1, 0), rm::OK); // looking along +x
    ASSERT_EQ(kept->AddVisual(Triangle(0)), rm::OK);
    auto inner = rm::Frame::Create(kept);
    ASSERT_EQ(inner->SetPosition(kept, 5, 0, 0), rm::OK);
    ASSERT_EQ(inner->AddVisual(Triangle(2)), rm::OK);
    ASSERT_EQ(group->AddVisual(Triangle(9)), rm::OK);
    auto finalMesh = Triangle(-3);
    finalMesh->GetFace(0)->SetColor(0xFFFF0000u);
    ASSERT_TRUE(HoldsMeshes(*group, finalMesh.get()));
    ASSERT_FALSE(HoldsMeshes(*rm::Frame::Create(), finalMesh.get()));

    // What the scene shows, vertex by vertex, to compare with what the file gives back.
    std::vector<rm::Vector> shown;
    const std::function<void(const rm::Frame&)> collect = [&](const rm::Frame& f) {
        for (const auto& visual : f.GetVisuals())
            if (const auto mesh = std::dynamic_pointer_cast<rm::MeshBuilder>(visual))
                for (const rm::Vector& v : mesh->Vertices())
                    shown.push_back(f.Transform(v));
        for (const auto& child : f.GetChildren())
            collect(*child);
    };
    collect(*group);

    QTemporaryDir dir;
    ui::ScriptedResponder responder;
    ExportExtras extras;
    extras.kept = group;
    extras.faceMaterialNames = {"Red Shiny"};
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = dir.filePath(binary ? "b.x" : "t.x").toStdString();
        ASSERT_TRUE(ExportFinalMesh(path, *finalMesh, binary, extras).ok);
        XImportImage image;
        ASSERT_TRUE(ReadXImport(path, image).ok);
        // Frames only at top level: "Model" with the final mesh, "Kept" with the group's own mesh,
        // the kept frame with its mesh and the frame below it.
        ASSERT_EQ(image.meshes.size(), 4u);
        EXPECT_EQ(image.meshes[0].mesh.name, "FinalMesh");
        ASSERT_EQ(image.frames.size(), 4u);
        EXPECT_EQ(image.frames[0].name, "Model");
        EXPECT_EQ(image.meshes[0].frame, 0u);
        EXPECT_EQ(image.frames[1].name, "Kept");
        EXPECT_EQ(image.frames[3].parent, 2u);
        for (const ImportedMesh& m : image.meshes)
            EXPECT_NE(m.frame, kNoFrame);
        // Every vertex the scene shows is where the file puts one, the final mesh's as it is.
        const MeshImage flat = FlattenImport(image);
        ASSERT_EQ(flat.vertices.size(), 3u + shown.size());
        for (const rm::Vector& v : shown) {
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
