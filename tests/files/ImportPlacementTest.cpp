// Where imported frames put their meshes in the view, against libassimp and `velmora convert`;
// the normals the file gives, per face corner; the textures it names, found where users keep them.

#include "ObjectFileFixture.h"

#include "files/DirectXFile.h"
#include "files/TextureSearch.h"
#include "platform/rm/Face.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Texture.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

const std::string kSampleFolder = "/usr/share/assimp/models/X";

// A frame moved to z = +20, one turned a quarter about x and moved along x holding a scaled and
// mirrored frame, each with one named mesh.
const char kFrames[] = R"(xof 0303txt 0032
Frame moved { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,20.0,1.0;; }
 Mesh tri { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } }
Frame turned { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-1.0,0.0,0.0, 3.0,0.0,0.0,1.0;; }
 Mesh head { 3; 0.0;2.0;0.0;, 1.0;2.0;0.0;, 0.0;2.0;1.0;; 1; 3;0,1,2;; }
 Frame scaled { FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,2.0,0.0,0.0, 0.0,0.0,-2.0,0.0, 0.0,5.0,0.0,1.0;; }
  Mesh big { 3; 1.0;1.0;1.0;, 2.0;1.0;1.0;, 1.0;2.0;1.0;; 1; 3;0,1,2;; } } }
)";

// Every vertex of every mesh in the scene, by mesh name, in world coordinates.
void CollectWorld(const rm::Frame& frame, std::map<std::string, std::vector<rm::Vector>>& out)
{
    for (const auto& visual : frame.GetVisuals()) {
        const auto mesh = std::dynamic_pointer_cast<rm::MeshBuilder>(visual);
        if (!mesh)
            continue;
        for (const rm::Vector& v : mesh->Vertices())
            out[mesh->GetName()].push_back(frame.Transform(v));
    }
    for (const auto& child : frame.GetChildren())
        CollectWorld(*child, out);
}

bool Close(float a, float b)
{
    return std::fabs(a - b) <= 1e-3f * std::max(1.0f, std::fabs(b));
}

// libassimp's vertices with the frames applied, by mesh name, its z turned back to the file's.
std::map<std::string, std::vector<rm::Vector>> AssimpWorld(const std::string& path)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices);
    EXPECT_TRUE(scene) << importer.GetErrorString();
    std::map<std::string, std::vector<rm::Vector>> out;
    for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            out[mesh.mName.C_Str()].push_back({mesh.mVertices[v].x, mesh.mVertices[v].y, -mesh.mVertices[v].z});
    }
    return out;
}

::testing::AssertionResult Holds(const std::vector<rm::Vector>& ours, const rm::Vector& p)
{
    if (std::any_of(ours.begin(), ours.end(), [&](const rm::Vector& q) { return Close(q.x, p.x) && Close(q.y, p.y) && Close(q.z, p.z); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ", " << p.z << ") is not ours";
}

} // namespace

TEST(ImportPlacement, NamedVerticesStandWhereLibassimpAndConvertPutThem)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("frames.x").toStdString();
    WriteBytes(path, kFrames);
    XImportImage image;
    ASSERT_TRUE(ReadXImport(path, image).ok);
    auto root = rm::Frame::Create();
    (void)AddImportToScene(image, root);
    std::map<std::string, std::vector<rm::Vector>> view;
    CollectWorld(*root, view);

    // By hand: moved to z = +20 (not -20); turned (y goes to z, z to -y); scaled, mirrored, moved.
    const struct {
        const char* mesh;
        std::size_t vertex;
        rm::Vector world;
    } named[] = {{"tri", 1, {1, 0, 20}}, {"tri", 2, {0, 1, 20}}, {"head", 0, {3, 0, 2}}, {"head", 2, {3, -1, 2}},
                 {"big", 1, {7, 2, 7}}};
    for (const auto& n : named) {
        SCOPED_TRACE(std::string(n.mesh) + " vertex " + std::to_string(n.vertex));
        ASSERT_LT(n.vertex, view[n.mesh].size());
        const rm::Vector& v = view[n.mesh][n.vertex];
        EXPECT_TRUE(Close(v.x, n.world.x) && Close(v.y, n.world.y) && Close(v.z, n.world.z))
            << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    }
    // convert flattens the same frames to the same places.
    const MeshImage flat = FlattenScene(image);
    std::vector<rm::Vector> flatPositions;
    for (const MeshVertex& v : flat.vertices)
        flatPositions.push_back({v.position.x, v.position.y, v.position.z});
    for (const auto& [name, vertices] : view)
        for (const rm::Vector& v : vertices)
            EXPECT_TRUE(Holds(flatPositions, v)) << name;
    // libassimp (which joins meshes of one look, so vertex by vertex).
    std::size_t theirCount = 0;
    for (const auto& [name, theirs] : AssimpWorld(path)) {
        theirCount += theirs.size();
        for (const rm::Vector& p : theirs)
            EXPECT_TRUE(Holds(flatPositions, p)) << name;
    }
    EXPECT_EQ(theirCount, flatPositions.size());
}

TEST(ImportPlacement, EverySampleWithFramesStandsWhereLibassimpPutsIt)
{
    if (!std::filesystem::exists(kSampleFolder))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSampleFolder)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".x" && entry.path().extension() != ".X")
            continue;
        XImportImage image;
        if (!ReadXImport(path, image).ok || image.frames.empty())
            continue;
        SCOPED_TRACE(path);
        auto root = rm::Frame::Create();
        (void)AddImportToScene(image, root);
        std::vector<rm::Vector> ours;
        std::map<std::string, std::vector<rm::Vector>> view;
        CollectWorld(*root, view);
        for (const auto& [name, vertices] : view)
            ours.insert(ours.end(), vertices.begin(), vertices.end());
        for (const auto& [name, theirs] : AssimpWorld(path)) {
            for (std::size_t v = 0; v < theirs.size(); v += std::max<std::size_t>(1, theirs.size() / 40)) {
                const ::testing::AssertionResult held = Holds(ours, theirs[v]);
                EXPECT_TRUE(held) << name;
                if (!held)
                    break;
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(ImportNormals, TheFilesCornerNormalsLightATwoSidedSquare)
{
    // A square and its reverse on the same four vertices. With the file's normals each side faces
    // its own way; without them, the corners must not get normals that face neither side.
    const std::string square = R"(xof 0303txt 0032
Mesh twoSided { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;; 2; 4;0,1,2,3;, 4;3,2,1,0;;
)";
    const struct {
        const char* what;
        std::string normals;
        float front, back; // z of every corner normal of the face and of its reverse
    } cases[] = {
        {"given per corner", " MeshNormals { 2; 0.0;0.0;1.0;, 0.0;0.0;-1.0;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }\n", 1.0f, -1.0f},
        {"given facing away", " MeshNormals { 2; 0.0;0.0;-1.0;, 0.0;0.0;1.0;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }\n", -1.0f, 1.0f},
        {"computed", "", 1.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XImportImage image;
        ASSERT_TRUE(ParseXImport(square + c.normals + "}\n", image).ok);
        auto root = rm::Frame::Create();
        const auto meshes = AddImportToScene(image, root);
        ASSERT_EQ(meshes.size(), 1u);
        const auto& mesh = *meshes[0];
        ASSERT_EQ(mesh.Faces().size(), 2u);
        for (int f = 0; f < 2; ++f) {
            for (const rm::FaceCorner& corner : mesh.Faces()[f]->Corners()) {
                ASSERT_LT(corner.normal, mesh.Normals().size());
                const rm::Vector n = mesh.Normals()[corner.normal];
                EXPECT_FLOAT_EQ(n.z, f == 0 ? c.front : c.back) << "face " << f;
            }
        }
        // The export keeps them, and reads back the same.
        std::string bytes;
        ASSERT_TRUE(EncodeXFile(image.meshes[0].mesh, false, bytes).ok);
        XImportImage again;
        ASSERT_TRUE(ParseXImport(bytes, again).ok);
        ASSERT_TRUE(again.meshes[0].mesh.HasCornerNormals());
        const MeshImage& m = again.meshes[0].mesh;
        EXPECT_FLOAT_EQ(m.cornerNormals[m.faceNormals[1][0]].z, c.back);
    }
}

TEST(ImportNormals, NormalsNamedByTheirVerticesLightAsNormalsNamedPerCorner)
{
    // Exporters mostly write normal v for every corner of vertex v; the same lighting written
    // with a normal per corner must give the same image and the same mesh. Vertex 4 is in no face.
    const std::string mesh = R"(xof 0303txt 0032
Mesh m { 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 5.0;5.0;5.0;; 2; 4;0,1,2,3;, 3;0,2,1;;
)";
    const std::string byVertex =
        " MeshNormals { 5; 0.0;0.0;1.0;, 0.0;0.6;0.8;, 0.6;0.0;0.8;, 0.0;-0.6;0.8;, 1.0;0.0;0.0;; 2; 4;0,1,2,3;, 3;0,2,1;; }\n}\n";
    const std::string byCorner = " MeshNormals { 7; 0.0;0.0;1.0;, 0.0;0.6;0.8;, 0.6;0.0;0.8;, 0.0;-0.6;0.8;, "
                                 "0.0;0.0;1.0;, 0.6;0.0;0.8;, 0.0;0.6;0.8;; 2; 4;0,1,2,3;, 3;4,5,6;; }\n}\n";
    XImportImage a, b;
    ASSERT_TRUE(ParseXImport(mesh + byVertex, a).ok);
    ASSERT_TRUE(ParseXImport(mesh + byCorner, b).ok);
    const MeshImage& ia = a.meshes.at(0).mesh;
    const MeshImage& ib = b.meshes.at(0).mesh;
    ASSERT_EQ(ia.vertices.size(), 5u);
    for (std::size_t v = 0; v < 5; ++v) {
        EXPECT_EQ(ia.vertices[v].normal.x, ib.vertices[v].normal.x) << "vertex " << v;
        EXPECT_EQ(ia.vertices[v].normal.y, ib.vertices[v].normal.y) << "vertex " << v;
        EXPECT_EQ(ia.vertices[v].normal.z, ib.vertices[v].normal.z) << "vertex " << v;
    }
    EXPECT_EQ(ia.vertices[4].normal.x, 0.0f); // no face names it: no normal, as with corner normals
    const auto ma = AddImportToScene(a, rm::Frame::Create());
    const auto mb = AddImportToScene(b, rm::Frame::Create());
    ASSERT_EQ(ma.size(), 1u);
    ASSERT_EQ(mb.size(), 1u);
    ASSERT_EQ(ma[0]->GetFaceCount(), 2);
    ASSERT_EQ(mb[0]->GetFaceCount(), 2);
    EXPECT_EQ(ma[0]->Vertices(), mb[0]->Vertices());
    for (std::size_t f = 0; f < 2; ++f) {
        const auto ca = ma[0]->FaceAt(f).Corners(), cb = mb[0]->FaceAt(f).Corners();
        ASSERT_EQ(ca.size(), cb.size());
        for (std::size_t c = 0; c < ca.size(); ++c) {
            EXPECT_EQ(ca[c].vertex, cb[c].vertex);
            EXPECT_EQ(ma[0]->Normals().at(ca[c].normal), mb[0]->Normals().at(cb[c].normal)) << "face " << f << " corner " << c;
        }
    }
}

TEST(ImportTextures, NamesAreFoundAsGivenBesideTheFileAndInTheSamplesFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("models");
    ASSERT_TRUE(QDir().mkpath(folder + "/maps"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sdk/D3DRM/Media")));
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(0xFF00FF00u);
    ASSERT_TRUE(picture.save(folder + "/test.png"));
    ASSERT_TRUE(picture.save(folder + "/maps/inner.png"));
    ASSERT_TRUE(picture.save(folder + "/Bottom.PNG"));
    ASSERT_TRUE(picture.save(dir.filePath("sdk/D3DRM/Media/shared.png")));
    const std::string models = folder.toStdString(), samples = dir.filePath("sdk/D3DRM/Media").toStdString();
    const auto load = [](const std::string& path) { return rm::Texture::Load(QString::fromStdString(path)); };
    const struct {
        const char* name;
        const char* found; // the path it loads from, below the temporary folder; nullptr: not found
    } cases[] = {
        {".\\test.png", "models/test.png"},
        {"maps\\inner.png", "models/maps/inner.png"},
        {"C:\\art\\data\\test.png", "models/test.png"},
        {"C:\\art\\bottom.png", "models/Bottom.PNG"},
        {"shared.png", "sdk/D3DRM/Media/shared.png"},
        {"missing.png", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string from;
        for (const std::string& path : TextureCandidates(c.name, models, samples)) {
            if (load(path)) {
                from = path;
                break;
            }
        }
        EXPECT_EQ(from, c.found ? std::filesystem::path(dir.filePath(c.found).toStdString()).lexically_normal().string() : "");
    }
    // The finding loader: each name loaded once and shared, each missing name noted once.
    (void)TakeMissingTextures();
    int loads = 0;
    const TextureLoader find = FindingTextureLoader(models, [&](const std::string& path) {
        ++loads;
        return load(path);
    });
    const auto first = find(".\\test.png");
    ASSERT_TRUE(first);
    const int afterFirst = loads;
    EXPECT_EQ(find(".\\test.png"), first);
    EXPECT_EQ(loads, afterFirst);
    EXPECT_FALSE(find("gone.tga"));
    EXPECT_FALSE(find("gone.tga"));
    EXPECT_FALSE(find("none")); // the editor's "no texture"
    EXPECT_EQ(TakeMissingTextures(), std::vector<std::string>{"gone.tga"});
    EXPECT_TRUE(TakeMissingTextures().empty());
}

TEST(ImportTextures, TheSamplesWindowsNamesFindTheirPicturesBesideTheFile)
{
    for (const char* name : {"test.x", "kwxport_test_cubewithvcolors.x"}) {
        const std::string path = kSampleFolder + "/" + name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "assimp-testmodels is not installed";
        SCOPED_TRACE(name);
        XImportImage image;
        ASSERT_TRUE(ReadXImport(path, image).ok);
        (void)TakeMissingTextures();
        auto root = rm::Frame::Create();
        const auto meshes = AddImportToScene(image, root, LoadTextureFile);
        EXPECT_TRUE(TakeMissingTextures().empty());
        bool textured = false;
        for (const auto& mesh : meshes)
            for (const auto& face : mesh->Faces())
                textured = textured || face->GetTexture() != nullptr;
        EXPECT_TRUE(textured);
    }
}
