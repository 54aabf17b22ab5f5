#include "SceneFixture.h"

#include "platform/rm/GlContext.h"
#include "platform/rm/Renderer.h"
#include "support/TestGraphics.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <span>
#include <functional>

using namespace rm;

namespace {

bool IsDark(QRgb c) { return qRed(c) < 64 && qGreen(c) < 64 && qBlue(c) < 64; }

// True when one of the pixels x-1 .. x+1 of row y is dark.
bool DarkNear(const QImage& image, int x, int y)
{
    for (int dx = -1; dx <= 1; ++dx)
        if (IsDark(image.pixel(x + dx, y)))
            return true;
    return false;
}

::testing::AssertionResult ColorNear(QRgb got, int r, int g, int b, int tolerance = 2)
{
    if (std::abs(qRed(got) - r) <= tolerance && std::abs(qGreen(got) - g) <= tolerance
        && std::abs(qBlue(got) - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << qRed(got) << ", " << qGreen(got) << ", " << qBlue(got)
                                         << ") is not near (" << r << ", " << g << ", " << b << ")";
}

using Render = SceneFixture;

TEST_F(Render, EmptySceneIsTheBackground)
{
    const QImage image = RenderOnce();
    ASSERT_EQ(image.size(), QSize(350, 350));
    for (int y = 0; y < 350; y += 7)
        for (int x = 0; x < 350; x += 7)
            ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu) << x << ", " << y;
    scene->SetSceneBackground(0xFFFFFF00);
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(10, 300), 255, 255, 0));
}

// The device writes its frames into pictures it reuses: a picture someone still holds keeps
// what it showed, however many frames come after it.
TEST_F(Render, AFrameKeptStaysAsItWasDrawn)
{
    const Color backgrounds[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
    std::vector<QImage> kept;
    for (const Color background : backgrounds) {
        scene->SetSceneBackground(background);
        kept.push_back(RenderOnce());
    }
    kept.erase(kept.begin()); // let go of the first: its picture may be written again
    scene->SetSceneBackground(0xFF000000);
    RenderOnce();
    ASSERT_EQ(kept.size(), 4u);
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].pixel(5, 5), backgrounds[i + 1]) << i;
    EXPECT_EQ(device->Image().pixel(5, 5), 0xFF000000u);
}

TEST_F(Render, BlackWireframeGridLinesWhereTheProjectionPutsThem)
{
    // The 9 x 9 grid of lines 10 apart in the plane 81 units ahead, as quads.
    auto grid = MeshBuilder::Create();
    std::vector<Vector> vertices;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            vertices.push_back({-40.0f + 10 * c, 40.0f - 10 * r, 0});
    std::vector<std::uint32_t> faces;
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t c = 0; c < 8; ++c)
            faces.insert(faces.end(), {4, 9 * r + c, 9 * r + c + 1, 9 * (r + 1) + c + 1, 9 * (r + 1) + c});
    faces.push_back(0);
    ASSERT_EQ(grid->AddFaces(vertices, {}, faces), OK);
    grid->SetColor(0xFF000000);
    grid->SetQuality(RENDER_WIREFRAME);
    scene->AddVisual(grid);

    const QImage image = RenderOnce();
    const float step = 10.0f / 81.0f * 350.0f;
    const int between = 175 - int(step / 2); // a row between two horizontal lines
    for (int k = -4; k <= 4; ++k) {
        const int x = int(std::floor(175 + k * step));
        EXPECT_TRUE(DarkNear(image, x, between)) << "vertical line " << k << " at column " << x;
        if (k < 4) {
            EXPECT_FALSE(IsDark(image.pixel(int(175 + (k + 0.5f) * step), between))) << "between lines " << k;
        }
    }
    EXPECT_FALSE(IsDark(image.pixel(175 - 20, 175 - 20))); // cells are not filled
    EXPECT_EQ(image.pixel(1, 1), 0xFFFFFFFFu);             // outside the grid
}

TEST_F(Render, SolidUnlitTriangleShowsItsColourAndOnlyItsFront)
{
    auto triangle = MeshBuilder::Create();
    const Vector vertices[] = {{-20, -20, 0}, {0, 20, 0}, {20, -20, 0}};
    const std::uint32_t front[] = {3, 0, 1, 2, 0};
    ASSERT_EQ(triangle->AddFaces(vertices, {}, front), OK);
    triangle->SetColor(0xFFFF0000);
    triangle->SetQuality(RENDER_UNLITFLAT);
    scene->AddVisual(triangle);
    QImage image = RenderOnce();
    EXPECT_EQ(image.pixel(175, 190), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(175, 80), 0xFFFFFFFFu);  // above the apex
    EXPECT_EQ(image.pixel(80, 240), 0xFFFFFFFFu);  // left of the left edge

    // The same triangle wound the other way is its back: not drawn.
    auto back = MeshBuilder::Create();
    const std::uint32_t reversed[] = {3, 2, 1, 0, 0};
    ASSERT_EQ(back->AddFaces(vertices, {}, reversed), OK);
    back->SetColor(0xFF00FF00);
    back->SetQuality(RENDER_UNLITFLAT);
    scene->DeleteVisual(triangle);
    scene->AddVisual(back);
    image = RenderOnce();
    EXPECT_EQ(image.pixel(175, 190), 0xFFFFFFFFu);
}

TEST_F(Render, TranslucentFaceBlendsOverOpaqueOne)
{
    auto glass = MakeQuad(20, 0, 0x800000FF, RENDER_UNLITFLAT);
    auto red = MakeQuad(20, 10, 0xFFFF0000, RENDER_UNLITFLAT);
    auto hidden = MakeQuad(30, 20, 0x8000FF00, RENDER_UNLITFLAT); // behind the red quad
    scene->AddVisual(hidden);
    scene->AddVisual(glass); // listed before the opaque quad: drawing order must not matter
    scene->AddVisual(red);
    const QImage image = RenderOnce();
    EXPECT_TRUE(ColorNear(image.pixel(175, 175), 127, 0, 128));
    // Outside the red quad the hidden green one blends over white.
    const int x = 175 + int(27.0f / 101.0f * 350.0f);
    EXPECT_TRUE(ColorNear(image.pixel(x, 175), 127, 255, 127));
}

TEST_F(Render, TextureColoursFollowTheCoordinates)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, y < 32 ? (x < 32 ? 0xFFFF0000 : 0xFF00FF00) : (x < 32 ? 0xFF0000FF : 0xFFFFFF00));
    auto texture = factory->CreateTextureFromImage(picture);
    ASSERT_NE(texture, nullptr);
    auto quad = MakeQuad(20, 0, 0xFFFFFFFF, RENDER_UNLITFLAT);
    // Vertices (-h,-h), (-h,h), (h,h), (h,-h): v runs down the picture.
    quad->SetTextureCoordinates(0, 0, 1);
    quad->SetTextureCoordinates(1, 0, 0);
    quad->SetTextureCoordinates(2, 1, 0);
    quad->SetTextureCoordinates(3, 1, 1);
    quad->SetTexture(texture);
    scene->AddVisual(quad);
    const QImage image = RenderOnce();
    const int d = int(10.0f / 81.0f * 350.0f);
    EXPECT_EQ(image.pixel(175 - d, 175 - d), 0xFFFF0000u); // top left
    EXPECT_EQ(image.pixel(175 + d, 175 - d), 0xFF00FF00u); // top right
    EXPECT_EQ(image.pixel(175 - d, 175 + d), 0xFF0000FFu); // bottom left
    EXPECT_EQ(image.pixel(175 + d, 175 + d), 0xFFFFFF00u); // bottom right

    // The face colour tints the picture.
    quad->SetColor(0xFF808080);
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175 - d, 175 - d), 128, 0, 0));
}

TEST_F(Render, LightingFromTheCameraAmbientAndEmissive)
{
    auto quad = MakeQuad(20, 0, 0xFFFFFFFF, RENDER_FLAT);
    scene->AddVisual(quad);
    auto lightFrame = factory->CreateFrame(camera);
    lightFrame->AddLight(factory->CreateLightRGB(LightType::Directional, 1, 1, 1));
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 255, 255, 255)); // facing the light

    lightFrame->SetOrientation(camera, 1, 0, 0, 0, 1, 0); // shining across the face
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 0, 0, 0));

    scene->AddLight(factory->CreateLightRGB(LightType::Ambient, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 127, 127, 127));
    quad->SetQuality(264); // the selection box's value: fill bits 0x100 draw solid, lit
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 127, 127, 127));

    auto material = factory->CreateMaterial(1.0f);
    material->SetEmissive(1, 0, 0);
    material->SetAmbient(0, 0, 0);
    quad->SetMaterial(material);
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 255, 0, 0));

    quad->SetQuality(RENDER_UNLITFLAT); // unlit: the colour as it is
    EXPECT_EQ(RenderOnce().pixel(175, 175), 0xFFFFFFFFu);
}

TEST_F(Render, BuffersAreRebuiltOnlyWhenAMeshChanged)
{
    auto quad = MakeQuad(20, 0, 0xFFFF0000, RENDER_UNLITFLAT);
    scene->AddVisual(quad);
    RenderOnce();
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto builds = renderer.BufferBuilds();
    scene->Move(1.0f);
    camera->SetPosition(nullptr, 1, 0, -81); // moving frames needs no new buffers
    RenderOnce();
    EXPECT_EQ(renderer.BufferBuilds(), builds);
    quad->SetVertex(0, -25, -25, 0);
    const QImage image = RenderOnce();
    EXPECT_EQ(renderer.BufferBuilds(), builds + 1);
    EXPECT_EQ(image.pixel(75, 270), 0xFFFF0000u); // the moved corner is drawn
}

TEST_F(Render, ManySmallVisualsInOneFrameEachShowTheirOwnLooks)
{
    // A row of small quads, as point markers are: drawn together, changed one at a time.
    std::vector<std::shared_ptr<MeshBuilder>> markers;
    const Color colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
    auto holder = factory->CreateFrame(scene);
    for (int i = 0; i < 8; ++i) {
        auto quad = MakeQuad(2, 0, colours[i % 4], RENDER_UNLITFLAT);
        quad->Translate(-35.0f + 10 * i, 0, 0);
        holder->AddVisual(quad);
        markers.push_back(quad);
    }
    markers[5]->SetQuality(RENDER_WIREFRAME); // drawn as lines, inside stays white
    const auto column = [](int i) { return int(175 + (-35.0f + 10 * i) / 81.0f * 350.0f); };
    const auto expectColours = [&](const QImage& image) {
        for (int i = 0; i < 8; ++i) {
            const QRgb want = i == 5 ? 0xFFFFFFFF : colours[i % 4];
            EXPECT_EQ(image.pixel(column(i), 175), want) << "quad " << i;
        }
    };
    expectColours(RenderOnce());
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto builds = renderer.BufferBuilds();
    holder->SetPosition(nullptr, 0, 0, 0);
    expectColours(RenderOnce());
    EXPECT_EQ(renderer.BufferBuilds(), builds);

    markers[2]->SetColor(0xFFFFFF00);
    QImage image = RenderOnce();
    EXPECT_EQ(image.pixel(column(2), 175), 0xFFFFFF00u);
    EXPECT_EQ(image.pixel(column(6), 175), 0xFF0000FFu);

    holder->DeleteVisual(markers[3]);
    markers[3].reset();
    auto replacement = MakeQuad(2, 0, 0xFF00FFFF, RENDER_UNLITFLAT); // may reuse the freed memory
    replacement->Translate(-35.0f + 10 * 3, 0, 0);
    holder->AddVisual(replacement);
    image = RenderOnce();
    EXPECT_EQ(image.pixel(column(3), 175), 0xFF00FFFFu);
    EXPECT_EQ(image.pixel(column(0), 175), 0xFFFF0000u);
}

// Two faces of one lit mesh, tilted differently towards a light from the camera.
struct LitRoof : SceneFixture {
    std::shared_ptr<MeshBuilder> roof = MeshBuilder::Create();

    void SetUp() override
    {
        SceneFixture::SetUp();
        // Left face rises from z = 0 at x = -20 to z = -20 at x = 0 (45 degrees to the view);
        // the right face stays at z = -20, facing the camera.
        const Vector vertices[] = {{-20, -20, 0}, {-20, 20, 0}, {0, 20, -20}, {0, -20, -20}, {20, 20, -20}, {20, -20, -20}};
        const Vector normals[] = {{0, 0, -1}, {0.70710678f, 0, -0.70710678f}};
        // Gouraud normals: the left edge faces the camera, the ridge and right face are at 45 degrees.
        const std::uint32_t faces[] = {4, 0, 0, 1, 0, 2, 1, 3, 1, 4, 3, 1, 2, 1, 4, 1, 5, 1, 0};
        ASSERT_EQ(roof->AddFaces(vertices, normals, faces), OK);
        roof->SetColor(0xFFFFFFFF);
        scene->AddVisual(roof);
        factory->CreateFrame(camera)->AddLight(factory->CreateLightRGB(LightType::Directional, 1, 1, 1));
    }
    static QPoint PixelAt(float x, float y, float z)
    {
        const float scale = 350.0f / (81.0f + z);
        return {int(175 + x * scale), int(175 - y * scale)};
    }
};

TEST_F(LitRoof, FlatFacesAreLitOncePerFace)
{
    roof->SetQuality(RENDER_FLAT);
    const QImage image = RenderOnce();
    const int tilted = int(std::lround(255 * 0.70710678)); // cos 45 degrees
    for (const float y : {-15.0f, 0.0f, 15.0f}) {
        EXPECT_TRUE(ColorNear(image.pixel(PixelAt(-15, y, -5)), tilted, tilted, tilted)) << y;
        EXPECT_EQ(image.pixel(PixelAt(-15, y, -5)), image.pixel(PixelAt(-5, y, -15))) << "one colour across the face";
        EXPECT_TRUE(ColorNear(image.pixel(PixelAt(10, y, -20)), 255, 255, 255)) << y;
    }
}

TEST_F(LitRoof, GouraudFacesBlendTheLightOfTheirCorners)
{
    roof->SetQuality(RENDER_GOURAUD);
    const QImage image = RenderOnce();
    const int nearLeft = qRed(image.pixel(PixelAt(-19, 0, -1)));
    const int middle = qRed(image.pixel(PixelAt(-10, 0, -10)));
    const int nearRidge = qRed(image.pixel(PixelAt(-1, 0, -19)));
    EXPECT_NEAR(nearLeft, 255, 6);
    EXPECT_NEAR(nearRidge, 180, 6);
    EXPECT_GT(nearLeft, middle);
    EXPECT_GT(middle, nearRidge);
    EXPECT_TRUE(ColorNear(image.pixel(PixelAt(10, 0, -20)), 180, 180, 180)); // every corner at 45 degrees
}

TEST_F(Render, SpecularHighlightOnlyWithASpecularColour)
{
    auto quad = MakeQuad(20, 0, 0xFF000000, RENDER_FLAT); // black: only the highlight shows
    scene->AddVisual(quad);
    factory->CreateFrame(camera)->AddLight(factory->CreateLightRGB(LightType::Directional, 1, 1, 1));
    auto material = factory->CreateMaterial(1.0f);
    quad->SetMaterial(material);
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 0, 0, 0)) << "power without specular colour";
    material->SetSpecular(0.5f, 0, 0);
    quad->SetMaterial(material);
    // The light and the eye straight ahead: the half vector is the normal, give or take the
    // corner's angle to the eye.
    EXPECT_TRUE(ColorNear(RenderOnce().pixel(175, 175), 126, 0, 0, 4));
}

// Light is worked out in a mesh's own coordinates: a mesh in a turned and moved frame looks as
// the same mesh carried into the world by hand, under a directional and a point light, with and
// without a highlight.
TEST_F(Render, LightInATurnedFrameAsInTheWorld)
{
    factory->CreateFrame(camera)->AddLight(factory->CreateLightRGB(LightType::Directional, 0.6f, 0.5f, 0.4f));
    auto lamp = factory->CreateFrame(scene);
    lamp->SetPosition(scene, 15, -10, -30);
    lamp->AddLight(factory->CreateLightRGB(LightType::Point, 0.3f, 0.4f, 0.5f));
    auto turned = factory->CreateFrame(scene);
    turned->SetPosition(scene, 3, -2, 5);
    turned->SetOrientation(scene, 0.3f, 0.2f, 1.0f, 1.0f, 0.4f, 0.0f);
    const Matrix m = turned->GetTransform();

    // A gouraud sheet whose corners lean different ways, and the same carried by `m`.
    const Vector vertices[] = {{-20, -20, 0}, {-20, 20, 4}, {20, 20, -3}, {20, -20, 2}};
    const Vector normals[] = {{0.3f, 0.1f, -1}, {-0.4f, 0.2f, -1}, {0.1f, -0.5f, -1}, {0, 0, -1}};
    Vector worldVertices[4], worldNormals[4];
    for (int i = 0; i < 4; ++i) {
        worldVertices[i] = TransformPoint(vertices[i], m);
        worldNormals[i] = VectorSubtract(TransformPoint(normals[i], m), TransformPoint({}, m));
    }
    const std::uint32_t faces[] = {4, 0, 0, 1, 1, 2, 2, 3, 3, 0};
    auto local = MeshBuilder::Create(), world = MeshBuilder::Create();
    ASSERT_EQ(local->AddFaces(vertices, normals, faces), OK);
    ASSERT_EQ(world->AddFaces(worldVertices, worldNormals, faces), OK);
    for (const auto& mesh : {local, world}) {
        mesh->SetColor(0xFFC0A080);
        mesh->SetQuality(RENDER_GOURAUD);
    }
    for (const float shine : {0.0f, 0.8f}) {
        auto material = factory->CreateMaterial(8.0f);
        material->SetSpecular(shine, shine, shine);
        local->SetMaterial(material);
        world->SetMaterial(material);
        turned->AddVisual(local);
        const QImage inFrame = RenderOnce();
        turned->DeleteVisual(local);
        scene->AddVisual(world);
        const QImage byHand = RenderOnce();
        scene->DeleteVisual(world);
        ASSERT_NE(inFrame.pixel(175, 175), 0xFFFFFFFFu);
        int worst = 0;
        for (int y = 0; y < 350; y += 5)
            for (int x = 0; x < 350; x += 5) {
                const QRgb a = inFrame.pixel(x, y), b = byHand.pixel(x, y);
                if ((a == 0xFFFFFFFFu) != (b == 0xFFFFFFFFu))
                    continue; // an edge pixel, covered in one picture only
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 2) << "specular " << shine;
    }
}

// A mesh edited the ways clicks and nudges edit the final mesh, with a frame drawn before and
// after each edit: the buffer is patched in place where it can be, and shows the edit either way.
struct EditCase {
    const char* name;
    Quality quality;
    std::function<void(MeshBuilder&)> edit;
    QPoint probe;       // the black background before the edit
    QRgb after;         // the probe's colour after it (new faces made by CreateFace are white)
    bool patched;
};

QPoint Pixel(float x, float y) { return {int(175 + x / 81.0f * 350.0f), int(175 - y / 81.0f * 350.0f)}; }

// A triangle in the z = 0 plane around (x, y), front towards the camera, built corner by corner.
void AppendTriangle(MeshBuilder& mesh, float x, float y, Color color = 0)
{
    const auto first = std::uint32_t(mesh.AddVertex(x - 5, y - 5, 0));
    mesh.AddVertex(x - 5, y + 5, 0);
    mesh.AddVertex(x + 5, y + 5, 0);
    const auto normal = std::uint32_t(mesh.AddNormal(0, 0, -1));
    auto face = mesh.CreateFace();
    for (std::uint32_t v = first; v < first + 3; ++v)
        face->AddVertexAndNormalIndexed(v, normal);
    if (color)
        face->SetColor(color);
}

class MeshEdits : public SceneFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MeshEdits, ShowTheEditWithTheBufferPatchedWhereItCan)
{
    const EditCase& c = GetParam();
    auto mesh = MakeQuad(10, 0, 0xFFFF0000, c.quality);
    scene->AddVisual(mesh);
    scene->SetSceneBackground(0xFF000000);
    factory->CreateFrame(camera)->AddLight(factory->CreateLightRGB(LightType::Directional, 1, 0, 0));
    EXPECT_EQ(RenderOnce().pixel(c.probe), 0xFF000000u);
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto patches = renderer.BufferPatches();
    c.edit(*mesh);
    const QImage image = RenderOnce();
    EXPECT_EQ(image.pixel(c.probe), c.after);
    EXPECT_EQ(image.pixel(Pixel(-5, -5)), 0xFFFF0000u) << "the rest of the quad stays";
    EXPECT_EQ(renderer.BufferPatches(), patches + (c.patched ? 1 : 0));
    // A second look at the unchanged mesh writes nothing.
    const auto builds = renderer.BufferBuilds();
    EXPECT_EQ(RenderOnce().pixel(c.probe), c.after);
    EXPECT_EQ(renderer.BufferBuilds(), builds);
}

const EditCase kEdits[] = {
    // Corner 2 (10, 10) pulled out to (30, 30): both triangles of the quad reach (18, 17).
    {"VertexMoved", RENDER_UNLITFLAT, [](MeshBuilder& m) { m.SetVertex(2, 30, 30, 0); }, Pixel(18, 17), 0xFFFF0000, true},
    {"VertexMovedLit", RENDER_FLAT, [](MeshBuilder& m) { m.SetVertex(2, 30, 30, 0); }, Pixel(18, 17), 0xFFFF0000, true},
    {"VertexMovedSmooth", RENDER_GOURAUD, [](MeshBuilder& m) { m.SetVertex(2, 30, 30, 0); }, Pixel(18, 17), 0xFFFF0000,
     true},
    // The quad's vertices are shared by index; a new face in another colour at one of them is not
    // drawn that way: built again.
    {"FaceInNewColourAtASharedVertex", Quality(FILL_SOLID | LIGHT_OFF | SHADE_GOURAUD),
     [](MeshBuilder& m) {
         const auto first = std::uint32_t(m.AddVertex(10, 30, 0));
         m.AddVertex(30, 30, 0);
         auto face = Face::Create(); // made whole, then added: one appended face
         for (const std::uint32_t v : {2u, first, first + 1})
             face->AddVertexAndNormalIndexed(v, 0);
         face->SetColor(0xFF0000FF);
         ASSERT_EQ(m.AddFace(face), OK);
     },
     Pixel(15, 22), 0xFF0000FF, false},
    {"FaceAppended", RENDER_UNLITFLAT, [](MeshBuilder& m) { AppendTriangle(m, 25, -25); }, Pixel(23, -24), 0xFFFFFFFF, true},
    {"FaceAppendedLit", RENDER_GOURAUD, [](MeshBuilder& m) { AppendTriangle(m, 25, -25); }, Pixel(23, -24), 0xFFFF0000, true},
    {"FaceInNewColour", RENDER_UNLITFLAT, [](MeshBuilder& m) { AppendTriangle(m, 25, -25, 0xFF0000FF); },
     Pixel(23, -24), 0xFF0000FF, false},
    {"ManyFacesAtOnce", RENDER_UNLITFLAT,
     [](MeshBuilder& m) {
         std::vector<Vector> vertices;
         std::vector<std::uint32_t> faces;
         for (std::uint32_t i = 0; i < 5000; ++i) { // more than the room kept for growth
             vertices.insert(vertices.end(), {{20, -30, 0}, {20, -20, 0}, {30, -20, 0}});
             faces.insert(faces.end(), {3, 3 * i, 3 * i + 1, 3 * i + 2});
         }
         faces.push_back(0);
         ASSERT_EQ(m.AddFaces(vertices, {}, faces), OK);
     },
     Pixel(23, -24), 0xFFFF0000, false},
};
INSTANTIATE_TEST_SUITE_P(Render, MeshEdits, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// A wavy sheet of 8 x 8 quads seen from the camera, each vertex with a normal of its own that
// leans with the wave (corner k of every face names vertex k's normal).
std::shared_ptr<MeshBuilder> MakeWavySheet(Quality quality)
{
    constexpr int n = 8;
    std::vector<Vector> vertices, normals;
    std::vector<TexCoord> coords;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const float fx = -30.0f + 60.0f * float(x) / n, fy = -30.0f + 60.0f * float(y) / n;
            vertices.push_back({fx, fy, 4.0f * std::sin(fx * 0.2f) * std::cos(fy * 0.15f)});
            normals.push_back(VectorNormalize({-0.8f * std::cos(fx * 0.2f), 0.6f * std::sin(fy * 0.15f), -1.0f}));
            coords.push_back({float(x) / n, float(y) / n});
        }
    std::vector<std::uint32_t> faces;
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t v = y * (n + 1) + x;
            faces.push_back(4);
            for (const std::uint32_t corner : {v, v + n + 1, v + n + 2, v + 1})
                faces.insert(faces.end(), {corner, corner});
        }
    faces.push_back(0);
    auto sheet = MeshBuilder::Create();
    EXPECT_EQ(sheet->AddFaces(vertices, normals, faces), OK);
    EXPECT_EQ(sheet->SetTextureCoordinates(coords), OK);
    sheet->SetColor(0xFFC0A080);
    sheet->SetQuality(quality);
    return sheet;
}

// A mesh whose corners agree at every vertex is drawn from its vertices by index: the picture is
// the one a vertex per corner gives, to the bit. Corners that disagree (a vertex with two normals
// or colours, lit flat faces) keep a vertex per corner.
TEST_F(Render, SharedVerticesDrawWhatAVertexPerCornerDraws)
{
    struct Case {
        const char* name;
        Quality quality;
        std::function<void(MeshBuilder&, RM&)> vary;
        bool shared;
    };
    const auto none = [](MeshBuilder&, RM&) {};
    constexpr auto kUnlitGouraud = Quality(FILL_SOLID | LIGHT_OFF | SHADE_GOURAUD);
    const Case cases[] = {
        {"lit gouraud", RENDER_GOURAUD, none, true},
        {"lit gouraud in two materials, shining", RENDER_GOURAUD,
         [](MeshBuilder& m, RM& rm) {
             auto shiny = rm.CreateMaterial(6.0f);
             shiny->SetSpecular(0.7f, 0.7f, 0.7f);
             for (int f = 0; f < m.GetFaceCount(); f += 3)
                 m.GetFace(f)->SetMaterial(shiny);
         },
         true},
        {"lit gouraud, textured", RENDER_GOURAUD,
         [](MeshBuilder& m, RM& rm) {
             QImage picture(4, 4, QImage::Format_ARGB32);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     picture.setPixel(x, y, (x + y) % 2 ? 0xFF20E040 : 0xFFE02040);
             m.SetTexture(rm.CreateTextureFromImage(picture));
         },
         true},
        {"unlit gouraud", kUnlitGouraud, none, true},
        {"a vertex with two normals", RENDER_GOURAUD,
         [](MeshBuilder& m, RM&) {
             // Over the first quad's first half, vertex 0 with a normal of its own.
             const auto other = std::uint32_t(m.AddNormal(0.7f, 0, -0.7f));
             auto face = m.CreateFace();
             for (const auto& [vertex, normal] : {std::pair{0u, other}, {9u, 9u}, {10u, 10u}})
                 ASSERT_EQ(face->AddVertexAndNormalIndexed(vertex, normal), OK);
         },
         false},
        {"a vertex in two colours", kUnlitGouraud, [](MeshBuilder& m, RM&) { m.GetFace(20)->SetColor(0xFF2040E0); },
         false},
        {"lit flat", RENDER_FLAT, none, false},
    };
    auto light = factory->CreateFrame(camera);
    light->SetOrientation(camera, 0.3f, -0.2f, 1.0f, 0, 1, 0);
    light->AddLight(factory->CreateLightRGB(LightType::Directional, 0.9f, 0.9f, 0.8f));
    scene->AddLight(factory->CreateLightRGB(LightType::Point, 0.4f, 0.3f, 0.2f));
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = MakeWavySheet(c.quality);
        c.vary(*sheet, *factory);
        scene->AddVisual(sheet);
        const auto shared = renderer.SharedBuilds();
        const QImage byIndex = RenderOnce();
        EXPECT_EQ(renderer.SharedBuilds(), shared + (c.shared ? 1 : 0));
        renderer.SetShareVertices(false);
        const QImage perCorner = RenderOnce();
        renderer.SetShareVertices(true);
        scene->DeleteVisual(sheet);
        EXPECT_NE(byIndex.pixel(175, 175), 0xFFFFFFFFu) << "the sheet is in the picture";
        EXPECT_TRUE(byIndex == perCorner);
    }
}

TEST_F(Render, FaceGivenItsCornersAfterAFrameIsDrawn)
{
    auto mesh = MakeQuad(10, 0, 0xFFFF0000, RENDER_UNLITFLAT);
    scene->AddVisual(mesh);
    scene->SetSceneBackground(0xFF000000);
    const auto first = std::uint32_t(mesh->AddVertex(20, -30, 0));
    mesh->AddVertex(20, -20, 0);
    mesh->AddVertex(30, -20, 0);
    auto face = mesh->CreateFace();
    EXPECT_EQ(RenderOnce().pixel(Pixel(23, -24)), 0xFF000000u); // no corners yet
    for (std::uint32_t v = first; v < first + 3; ++v)
        face->AddVertexAndNormalIndexed(v, 0);
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto patches = renderer.BufferPatches();
    EXPECT_EQ(RenderOnce().pixel(Pixel(23, -24)), 0xFFFFFFFFu); // a new face is white
    EXPECT_EQ(renderer.BufferPatches(), patches + 1);
    // A corner more changes the drawn face's size: built again, still right.
    face->AddVertexAndNormalIndexed(first + 2, 0);
    mesh->SetVertex(int(first), 20, -35, 0);
    EXPECT_EQ(RenderOnce().pixel(Pixel(21.5f, -29)), 0xFFFFFFFFu);
}

TEST(WindowDevice, ShowsFramesInAChildWidgetTransparentForTheMouse)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto factory = RM::Create(TestGraphics());
    auto clipper = factory->CreateClipper();
    QString error;
    EXPECT_EQ(factory->CreateDeviceFromClipper(clipper, std::nullopt, 350, 350, &error), nullptr);
    EXPECT_FALSE(error.isEmpty()); // not bound yet
    ASSERT_EQ(clipper->SetHWnd(&window), OK);
    EXPECT_EQ(factory->CreateDeviceFromClipper(clipper, 999u, 350, 350), nullptr);
    auto device = factory->CreateDeviceFromClipper(clipper, std::nullopt, 350, 350, &error);
    ASSERT_NE(device, nullptr) << error.toStdString();
    QWidget* view = device->Widget();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 350, 350));
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));

    auto scene = factory->CreateFrame(nullptr);
    scene->SetSceneBackground(0xFF00FF);
    auto camera = factory->CreateFrame(scene);
    auto viewport = factory->CreateViewport(device, camera, 0, 0, 350, 350);
    ASSERT_EQ(viewport->Clear(), OK);
    ASSERT_EQ(viewport->Render(scene), OK);
    ASSERT_EQ(device->Update(), OK);
    const QImage shown = window.grab().toImage();
    EXPECT_TRUE(ColorNear(shown.pixel(10, 10), 255, 0, 255));
    EXPECT_TRUE(ColorNear(shown.pixel(349, 349), 255, 0, 255));
    EXPECT_FALSE(ColorNear(shown.pixel(360, 10), 255, 0, 255));

    viewport.reset();
    device.reset(); // the view goes with the device
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

// The application's graphics own the context its devices render with: a factory without graphics
// makes no device, and a device that outlives its graphics says so instead of drawing.
TEST(Graphics, DevicesNeedGraphicsAndReportTheirLoss)
{
    QString error;
    EXPECT_EQ(RM::Create()->CreateOffscreenDevice(64, 64, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    auto graphics = std::make_shared<Graphics>();
    const auto factory = RM::Create(graphics);
    const auto scene = factory->CreateFrame(nullptr);
    const auto camera = factory->CreateFrame(scene);
    const auto device = factory->CreateOffscreenDevice(64, 64, &error);
    ASSERT_NE(device, nullptr) << error.toStdString();
    const auto viewport = factory->CreateViewport(device, camera, 0, 0, 64, 64);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->Render(scene), OK);
    EXPECT_EQ(device->Update(), OK);

    graphics.reset(); // the application ends before the scene is let go
    EXPECT_EQ(factory->GetGraphics(), nullptr);
    EXPECT_EQ(viewport->Render(scene), ERR_BADDEVICE);
    EXPECT_EQ(device->Update(), ERR_BADDEVICE);
    EXPECT_EQ(factory->CreateOffscreenDevice(64, 64), nullptr);
    // The shared graphics of the other tests still render.
    const auto other = RM::Create(TestGraphics())->CreateOffscreenDevice(64, 64);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Update(), OK);
}

TEST(DeviceSearch, OneOpenGLDeviceInRgb)
{
    const auto devices = EnumerateDevices(*TestGraphics());
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0].colorModel, COLOR_RGB);
    EXPECT_TRUE(devices[0].renderDepths & DEPTH_32);
    const auto found = FindDevice(*TestGraphics(), COLOR_RGB, false);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, devices[0].id);
    EXPECT_FALSE(FindDevice(*TestGraphics(), COLOR_MONO, false).has_value());
    EXPECT_EQ(FindDevice(*TestGraphics(), COLOR_RGB, true).has_value(), !devices[0].hardware);
}

} // namespace

// The backs of one-sided faces, drawn dimmed when the device says so: the front's colour
// darkened and tinted, every third diagonal of pixels darker still (a hatch); a face drawn both
// ways round shows only its fronts, and fronts are as they were.
TEST_F(Render, BacksOfOneSidedFacesAreDimmedAndHatchedWhenAsked)
{
    const Vector vertices[] = {{-20, -20, 0}, {0, 20, 0}, {20, -20, 0}};
    const std::uint32_t front[] = {3, 0, 1, 2, 0};
    const std::uint32_t reversed[] = {3, 2, 1, 0, 0};
    const auto make = [&](const std::uint32_t* data, Color colour) {
        auto mesh = MeshBuilder::Create();
        EXPECT_EQ(mesh->AddFaces(vertices, {}, std::span(data, 5)), OK);
        mesh->SetColor(colour);
        mesh->SetQuality(RENDER_UNLITFLAT);
        return mesh;
    };
    // What a back of colour (r, g, b) becomes, and its hatch.
    const auto dimmed = [](int c, float tint) { return int(std::lround(std::min(1.0f, c / 255.0f * 0.35f + tint) * 255)); };
    const auto expectBackOf = [&](const QImage& image, int r, int g, int b) {
        const int dr = dimmed(r, 0.14f), dg = dimmed(g, 0.02f), db = dimmed(b, 0.18f);
        int plain = 0, hatched = 0;
        for (int y = 170; y < 200; ++y)
            for (int x = 160; x < 190; ++x) {
                const QRgb got = image.pixel(x, y);
                if (ColorNear(got, dr, dg, db, 3))
                    ++plain;
                else if (ColorNear(got, int(dr * 0.4f), int(dg * 0.4f), int(db * 0.4f), 3))
                    ++hatched;
                else
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << ColorNear(got, dr, dg, db, 3).message();
            }
        // A third of the diagonals are hatched.
        EXPECT_NEAR(hatched, 300, 40);
        EXPECT_EQ(plain + hatched, 900);
    };

    device->SetBackSidesDimmed(true);
    auto back = make(reversed, 0xFFFF0000);
    scene->AddVisual(back);
    expectBackOf(RenderOnce(), 255, 0, 0);
    EXPECT_EQ(RenderOnce().pixel(175, 80), 0xFFFFFFFFu) << "nothing outside the face";
    // The same treatment for another colour.
    back->SetColor(0xFF00C0FF);
    expectBackOf(RenderOnce(), 0, 0xC0, 0xFF);

    // Off: the back is left out, as before.
    device->SetBackSidesDimmed(false);
    EXPECT_EQ(RenderOnce().pixel(175, 190), 0xFFFFFFFFu);

    // A front is its own colour with the option on, and a face drawn both ways round shows the
    // front that faces the camera, never the other's back.
    device->SetBackSidesDimmed(true);
    scene->DeleteVisual(back);
    auto seen = make(front, 0xFF00FF00);
    scene->AddVisual(seen);
    EXPECT_EQ(RenderOnce().pixel(175, 190), 0xFF00FF00u);
    scene->AddVisual(back);
    EXPECT_EQ(RenderOnce().pixel(175, 190), 0xFF00FF00u);
    const QImage both = RenderOnce();
    for (int y = 170; y < 200; ++y)
        for (int x = 160; x < 190; ++x)
            ASSERT_EQ(both.pixel(x, y), 0xFF00FF00u) << x << ", " << y;
}
