// The thumbnail's picture of a mesh, drawn on the CPU: framing, colours, depth and what it does
// with meshes that have little or broken to show.
#include "files/MeshPicture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

MaterialRecord Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    MaterialRecord m;
    m.red = r;
    m.green = g;
    m.blue = b;
    return m;
}

// A quad in the plane z = `z`, facing the viewer, of material `material`.
void AddQuad(MeshImage& mesh, float half, float z, std::uint32_t material)
{
    const auto first = std::uint32_t(mesh.vertices.size());
    for (const auto& [x, y] : { std::pair{ -half, -half }, { half, -half }, { half, half }, { -half, half } }) {
        MeshVertex v;
        v.position = { x, y, z };
        mesh.vertices.push_back(v);
    }
    mesh.faces.push_back({ first, first + 1, first + 2, first + 3 });
    mesh.faceMaterials.push_back(material);
}

struct Extent {
    int left, right, top, bottom;
};

Extent OpaqueExtent(const QImage& picture)
{
    Extent e{ picture.width(), -1, picture.height(), -1 };
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) > 128) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
        }
    }
    return e;
}

TEST(MeshPicture, FramesTheModelWhateverItsSizeAndPlace)
{
    for (const float half : { 0.001f, 1.0f, 5000.0f }) {
        MeshImage mesh;
        mesh.materials = { Colour(0, 0, 255) };
        AddQuad(mesh, half, 0, 0);
        for (MeshVertex& v : mesh.vertices)
            v.position.x += 1000; // far from the origin
        const QImage picture = DrawMeshPicture(mesh, 100);
        ASSERT_FALSE(picture.isNull()) << half;
        EXPECT_EQ(std::max(picture.width(), picture.height()), 100) << half;
        // The outline's longer side fills the picture's, in the middle.
        const Extent e = OpaqueExtent(picture);
        const bool wide = picture.width() >= picture.height();
        const int across = wide ? e.right - e.left + 1 : e.bottom - e.top + 1;
        const int before = wide ? e.left : e.top;
        const int after = wide ? picture.width() - 1 - e.right : picture.height() - 1 - e.bottom;
        EXPECT_GE(across, 85) << half;
        EXPECT_LE(std::abs(before - after), 2) << half;
        const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
        EXPECT_GT(qBlue(middle), 60) << half;
        EXPECT_EQ(qRed(middle), 0) << half;
    }
}

TEST(MeshPicture, TheNearerFaceHidesTheFartherWhateverTheirOrder)
{
    // A big green quad behind a small red one (the viewer looks along +z), in both orders: the
    // same picture, with the red quad on the green one.
    QImage pictures[2];
    for (const bool redFirst : { true, false }) {
        MeshImage mesh;
        mesh.materials = { Colour(255, 0, 0), Colour(0, 255, 0) };
        if (redFirst)
            AddQuad(mesh, 0.5f, -1, 0);
        AddQuad(mesh, 2, 1, 1);
        if (!redFirst)
            AddQuad(mesh, 0.5f, -1, 0);
        pictures[redFirst] = DrawMeshPicture(mesh, 64);
        ASSERT_FALSE(pictures[redFirst].isNull());
        int red = 0, green = 0;
        for (int y = 0; y < pictures[redFirst].height(); ++y) {
            for (int x = 0; x < pictures[redFirst].width(); ++x) {
                const QRgb p = pictures[redFirst].pixel(x, y);
                red += qRed(p) > 60 && qGreen(p) == 0 ? 1 : 0;
                green += qGreen(p) > 60 && qRed(p) == 0 ? 1 : 0;
            }
        }
        EXPECT_GT(red, 64) << redFirst;
        EXPECT_GT(green, 4 * red) << redFirst;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(MeshPicture, LittleOrBrokenMeshesGiveAPictureOrNoneButNeverACrash)
{
    MeshImage empty;
    EXPECT_TRUE(DrawMeshPicture(empty, 64).isNull());

    MeshImage points; // points only: they are shown
    for (const float x : { -1.0f, 1.0f }) {
        MeshVertex v;
        v.position = { x, 0, 0 };
        points.vertices.push_back(v);
    }
    const QImage dots = DrawMeshPicture(points, 64);
    ASSERT_FALSE(dots.isNull());
    EXPECT_GE(OpaqueExtent(dots).right, 0);

    MeshImage lone; // one point: a square picture
    lone.vertices.resize(1);
    EXPECT_EQ(DrawMeshPicture(lone, 32).size(), QSize(32, 32));

    MeshImage broken; // a face naming a missing vertex, one at infinity, one not a number
    AddQuad(broken, 1, 0, 7); // material 7 does not exist: plain grey
    MeshVertex far;
    far.position = { std::numeric_limits<float>::infinity(), 0, 0 };
    broken.vertices.push_back(far);
    MeshVertex nan;
    nan.position = { std::numeric_limits<float>::quiet_NaN(), 0, 0 };
    broken.vertices.push_back(nan);
    broken.faces.push_back({ 0, 4, 5 });
    broken.faces.push_back({ 0, 1, 99 });
    broken.faces.push_back({ 0, 1 });
    broken.faceMaterials.resize(broken.faces.size(), kNoMaterial);
    const QImage picture = DrawMeshPicture(broken, 48);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(std::max(picture.width(), picture.height()), 48) << "framed by the finite points";
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_EQ(qRed(middle), qGreen(middle));
    EXPECT_EQ(qGreen(middle), qBlue(middle));

    EXPECT_TRUE(DrawMeshPicture(broken, 0).isNull());

    // Near the largest floats, and a sliver seen end on whose depth dwarfs its outline.
    MeshImage huge;
    AddQuad(huge, 3e38f, 0, kNoMaterial);
    EXPECT_FALSE(DrawMeshPicture(huge, 32).isNull());
    MeshImage sliver;
    AddQuad(sliver, 1e-30f, 0, kNoMaterial);
    sliver.vertices[2].position.z = 1e30f;
    EXPECT_FALSE(DrawMeshPicture(sliver, 32).isNull());
}

} // namespace
