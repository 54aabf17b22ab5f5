// The final mesh built from a mesh image: faces without looks of their own are kept packed, and
// must read exactly as the face objects of a mesh with materials would; a build told to stop
// gives nothing. Files are read whole, whatever their kind.
#include "files/MeshConversion.h"
#include "files/ObjectFile.h"
#include "platform/rm/MeshBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

MeshImage Quads(bool cornerNormals)
{
    MeshImage image;
    image.name = "quads";
    for (int i = 0; i < 6; ++i)
        image.vertices.push_back({ { float(i % 3), float(i / 3), 0.5f * float(i) }, { 0, 0, 1 }, 0.1f * float(i), 1.0f - 0.1f * float(i) });
    image.faces = { { 0, 1, 4, 3 }, { 1, 2, 5 }, { 1, 5, 4 } };
    image.faceMaterials.assign(3, kNoMaterial);
    if (cornerNormals) {
        image.cornerNormals = { { 1, 0, 0 }, { 0, 1, 0 } };
        image.faceNormals = { { 0, 1, 0, 1 }, { 1, 1, 1 }, { 0, 0, 7 } }; // 7: none such, the vertex's own
    }
    return image;
}

struct Corners {
    std::vector<rm::FaceCorner> corners;
    bool operator==(const Corners& o) const
    {
        if (corners.size() != o.corners.size())
            return false;
        for (std::size_t i = 0; i < corners.size(); ++i)
            if (corners[i].vertex != o.corners[i].vertex || corners[i].normal != o.corners[i].normal)
                return false;
        return true;
    }
};

std::vector<Corners> FacesOf(const rm::MeshBuilder& mesh)
{
    std::vector<Corners> faces;
    for (int f = 0; f < mesh.GetFaceCount(); ++f) {
        const rm::FaceRecord face = mesh.FaceAt(std::size_t(f));
        faces.push_back({ { face.Corners().begin(), face.Corners().end() } });
    }
    return faces;
}

TEST(MeshConversion, PackedFacesReadAsTheFaceObjectsOfAMeshWithMaterials)
{
    for (const bool cornerNormals : { false, true }) {
        SCOPED_TRACE(cornerNormals ? "corner normals" : "vertex normals");
        const MeshImage plain = Quads(cornerNormals);
        MeshImage looks = plain;
        looks.materials.resize(1);
        looks.faceMaterials.assign(3, 0);
        const auto packed = BuildMesh(plain);
        const auto objects = BuildMesh(looks);
        ASSERT_TRUE(packed && objects);
        EXPECT_EQ(packed->GetFaceCount(), 3);
        EXPECT_TRUE(FacesOf(*packed) == FacesOf(*objects));
        ASSERT_EQ(packed->GetVertexCount(), 6);
        ASSERT_EQ(packed->GetNormalCount(), objects->GetNormalCount());
        for (int i = 0; i < packed->GetNormalCount(); ++i) {
            rm::Vector a{}, b{};
            ASSERT_EQ(packed->GetNormal(i, a), rm::OK);
            ASSERT_EQ(objects->GetNormal(i, b), rm::OK);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
        }
        for (int i = 0; i < 6; ++i) {
            float u = 0, v = 0;
            ASSERT_EQ(packed->GetTextureCoordinates(i, u, v), rm::OK);
            EXPECT_FLOAT_EQ(u, 0.1f * float(i));
            EXPECT_FLOAT_EQ(v, 1.0f - 0.1f * float(i));
        }
        EXPECT_EQ(packed->GetName(), "quads");
        // Asked for as objects, the packed faces become objects with the same corners.
        EXPECT_EQ(packed->GetFace(2)->GetVertexCount(), 3);
        EXPECT_TRUE(FacesOf(*packed) == FacesOf(*objects));
    }
}

TEST(MeshConversion, ABuildToldToStopGivesNoMesh)
{
    for (const bool withLooks : { false, true }) {
        MeshImage image = Quads(false);
        if (withLooks) {
            image.materials.resize(1);
            image.faceMaterials.assign(3, 0);
        }
        int asked = 0;
        const OpenProgressReport stop = [&](double) { return ++asked < 1; };
        OpenStage stage(&stop, 0.4, 0.7, image.faces.size());
        EXPECT_EQ(BuildMesh(image, {}, &stage), nullptr);
        EXPECT_TRUE(stage.Stopped());
        EXPECT_EQ(asked, 1);
    }
}

// Both ways of reading a file: into a string, and mapped for the length of a call.
std::string ReadMapped(const std::string& path, FileResult& result)
{
    std::string seen = "old";
    result = ReadFileBytes(path, [&](std::string_view bytes) {
        seen.assign(bytes);
        return FileResult::Success();
    });
    return seen;
}

TEST(ReadWholeFile, ReadsEveryByteOfFilesOfAnySize)
{
    QTemporaryDir dir;
    std::string big(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    for (const std::string& bytes : { std::string(), std::string("xof 0303txt 0032\n"), big }) {
        const std::string path = dir.filePath("f.x").toStdString();
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::string read = "old";
        ASSERT_TRUE(ReadWholeFile(path, read));
        EXPECT_TRUE(read == bytes) << read.size() << " of " << bytes.size();
        FileResult mapped;
        read = ReadMapped(path, mapped);
        ASSERT_TRUE(mapped) << mapped.message;
        EXPECT_TRUE(read == bytes) << read.size() << " of " << bytes.size();
    }
    // A file that does not know its size is read to its end.
    std::string status;
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", status));
    EXPECT_NE(status.find("Name:"), std::string::npos);
    FileResult mapped;
    EXPECT_NE(ReadMapped("/proc/self/status", mapped).find("Name:"), std::string::npos);
    EXPECT_TRUE(mapped);
    std::string none;
    const FileResult missing = ReadWholeFile(dir.filePath("missing.x").toStdString(), none);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("missing.x"), std::string::npos);
    const std::string missingPath = dir.filePath("missing.x").toStdString();
    EXPECT_EQ(ReadMapped(missingPath, mapped), "old");
    EXPECT_FALSE(mapped.ok);
    EXPECT_NE(mapped.message.find("missing.x"), std::string::npos);
    // What the reader returns is what the call gives back.
    const std::string path = dir.filePath("f.x").toStdString();
    const FileResult refused = ReadFileBytes(path, [](std::string_view) { return FileResult::Failure("no"); });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "no");
}

// Faces packed in two arrays read and compare as lists of lists, whichever way they were made.
TEST(FaceList, ReadsAndComparesAsListsOfIndices)
{
    FaceList built;
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(built, FaceList{});
    built.reserve(3, 10);
    EXPECT_EQ(built, FaceList{}); // room is not a face
    built.push_back({ 0, 1, 2 });
    built.AddEmpty();
    for (const std::uint32_t v : { 3u, 4u, 5u, 6u })
        built.AppendToLast(v);
    const std::vector<std::uint32_t> last{ 7, 8, 9 };
    built.emplace_back(last.begin(), last.end());
    const FaceList listed{ { 0, 1, 2 }, { 3, 4, 5, 6 }, { 7, 8, 9 } };
    EXPECT_EQ(built, listed);
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built.IndexCount(), 10u);
    EXPECT_EQ(built[1].size(), 4u);
    EXPECT_EQ(built.back()[2], 9u);
    std::vector<std::size_t> sizes;
    for (const FaceList::Face face : built)
        sizes.push_back(face.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{ 3, 4, 3 }));
    built[1][0] = 40; // written in place
    EXPECT_NE(built, listed);
    EXPECT_NE(built, (FaceList{ { 0, 1, 2, 40 }, { 4, 5, 6 }, { 7, 8, 9 } })); // same indices, other faces
    built.clear();
    EXPECT_TRUE(built.empty());
}

} // namespace
