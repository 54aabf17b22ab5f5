// A small model (final mesh, material table, per-face list, groups, points) for the object file
// tests, with helpers to save it, load a file into another one and compare them bit for bit.
#pragma once

#include "files/ObjectFile.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Each AddPoint extends the mesh and the point store together, so mesh vertex i and point i always
// hold the same coordinates.
struct TestModel {
    std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();
    std::vector<MaterialRecord> materials;
    CQTZULONGARRAY faceMaterials;
    CQTZGROUPSTORE groups;
    CQTZXYZARRAY points;

    // A point at the end of the mesh (with a normal and texture coordinates) and of the store.
    void AddPoint(float x, float y, float z, float u = 0, float v = 0)
    {
        const int i = mesh->AddVertex(x, y, z);
        // The normal is derived from the position with uneven factors; 1/3 has no exact float
        // form, so a round trip that lost a bit shows up in SameBits.
        mesh->AddNormal(0.25f * x, 1.0f / 3.0f, -z);
        ASSERT_EQ(mesh->SetTextureCoordinates(i, u, v), rm::OK);
        // The store's slot is made empty first and then filled by commit.
        ASSERT_TRUE(points.growByEmptyEnd(1));
        ASSERT_TRUE(points.commit({x, y, z}));
    }
    void AddFace(std::vector<std::uint32_t> corners, std::uint32_t material)
    {
        auto face = rm::Face::Create();
        for (std::uint32_t v : corners)
            face->AddVertexAndNormalIndexed(v, v);
        ASSERT_EQ(mesh->AddFace(face), rm::OK);
        // One material entry per face, kept in face order.
        ASSERT_TRUE(faceMaterials.grow(material));
    }
    void AddGroup(std::vector<std::uint32_t> members, float cameraSeed)
    {
        std::vector<Point2> mouse;
        for (std::uint32_t m : members)
            mouse.push_back({static_cast<std::int32_t>(m * 7) - 3, 350 - static_cast<std::int32_t>(m)});
        CamGridStats camera;
        // The twenty floats from m_CamPosX onward are filled as an array; seed 0.5 gives 0.5,
        // 0.642857... and so on, values that are not exact in binary.
        float* f = &camera.m_CamPosX;
        for (int k = 0; k < 20; ++k)
            f[k] = cameraSeed + k / 7.0f;
        ASSERT_TRUE(groups.appendGroup(members, mouse, camera));
    }
    // Bundles the points, groups, materials and face list for PutObjectFileIntoModel to fill.
    ObjectFileStores Stores() { return {points, groups, materials, faceMaterials}; }
};

inline std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream truncates the file and is closed at the end of the statement, so the
    // bytes are on disk before the next line runs.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool SameBits(float a, float b)
{
    // Comparing bit patterns tells 0.0 from -0.0 and counts identical NaNs as equal, which == does
    // not.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Everything an object file carries, compared bit for bit.
inline void ExpectSameModel(const TestModel& a, const TestModel& b)
{
    // Points are checked in the vertex loop by mesh index, so their count is compared separately
    // afterwards.
    ASSERT_EQ(a.mesh->GetVertexCount(), b.mesh->GetVertexCount());
    for (int i = 0; i < a.mesh->GetVertexCount(); ++i) {
        const rm::Vector va = a.mesh->Vertices()[i], vb = b.mesh->Vertices()[i];
        EXPECT_TRUE(SameBits(va.x, vb.x) && SameBits(va.y, vb.y) && SameBits(va.z, vb.z)) << "vertex " << i;
        const rm::Vector na = a.mesh->Normals()[i], nb = b.mesh->Normals()[i];
        EXPECT_TRUE(SameBits(na.x, nb.x) && SameBits(na.y, nb.y) && SameBits(na.z, nb.z)) << "normal " << i;
        const rm::TexCoord ta = a.mesh->TexCoords()[i], tb = b.mesh->TexCoords()[i];
        EXPECT_TRUE(SameBits(ta.u, tb.u) && SameBits(ta.v, tb.v)) << "texture coordinates " << i;
        EXPECT_TRUE(SameBits(a.points.x[i], b.points.x[i]) && SameBits(a.points.y[i], b.points.y[i]) &&
                    SameBits(a.points.z[i], b.points.z[i])) << "point " << i;
    }
    EXPECT_EQ(a.points.count, b.points.count);
    ASSERT_EQ(a.mesh->GetFaceCount(), b.mesh->GetFaceCount());
    for (int f = 0; f < a.mesh->GetFaceCount(); ++f) {
        std::vector<std::uint32_t> ca, cb;
        for (const rm::FaceCorner& c : a.mesh->GetFace(f)->Corners())
            ca.push_back(c.vertex);
        for (const rm::FaceCorner& c : b.mesh->GetFace(f)->Corners())
            cb.push_back(c.vertex);
        EXPECT_EQ(ca, cb) << "face " << f;
        EXPECT_EQ(a.faceMaterials[f], b.faceMaterials[f]) << "face " << f;
    }
    EXPECT_EQ(a.faceMaterials.count(), b.faceMaterials.count());
    EXPECT_EQ(a.materials, b.materials);
    for (std::size_t m = 0; m < std::min(a.materials.size(), b.materials.size()); ++m) {
        // Ten floats starting at power are also compared by their bits.
        const float* fa = &a.materials[m].power;
        const float* fb = &b.materials[m].power;
        for (int k = 0; k < 10; ++k)
            EXPECT_TRUE(SameBits(fa[k], fb[k])) << "material " << m << " float " << k;
    }
    ASSERT_EQ(a.groups.nPointLists(), b.groups.nPointLists());
    // Each group read must have exactly one mouse list and one camera.
    ASSERT_EQ(b.groups.nMouseLists(), b.groups.nPointLists());
    ASSERT_EQ(b.groups.nCameras(), b.groups.nPointLists());
    for (std::uint32_t g = 0; g < a.groups.nPointLists(); ++g) {
        const auto pa = a.groups.pointList(g).elements(), pb = b.groups.pointList(g).elements();
        EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin(), pb.end())) << "group " << g;
        const auto ma = a.groups.mouseList(g).elements(), mb = b.groups.mouseList(g).elements();
        EXPECT_TRUE(std::equal(ma.begin(), ma.end(), mb.begin(), mb.end())) << "group " << g;
        // Camera records are compared byte for byte, padding included.
        EXPECT_EQ(std::memcmp(&a.groups.camera(g), &b.groups.camera(g), sizeof(CamGridStats)), 0) << "group " << g;
    }
}

// Saves `model`, opens the file into a new model and returns it.
inline void SaveAndOpen(const TestModel& model, TestModel& opened, const std::string& path)
{
    ASSERT_TRUE(SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups).ok);
    ObjectFileImage image;
    const FileResult loaded = LoadObjectFile(path, image);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    FileResult put;
    // Fills opened's stores from the image and returns the new mesh; put carries any failure.
    opened.mesh = PutObjectFileIntoModel(image, opened.Stores(), &put);
    ASSERT_TRUE(put.ok) << put.message;
    ASSERT_TRUE(opened.mesh);
}
