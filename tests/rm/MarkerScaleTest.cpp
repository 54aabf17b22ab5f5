// Frames of many small visuals (point markers): adding and deleting visuals, picking through a
// frame's spatial index, and drawing them as one batch that is changed in place.
#include "SceneFixture.h"

#include "platform/rm/GlContext.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/Renderer.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>

using namespace rm;

namespace {

constexpr float kOffsets[4][3] = {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0, 0, 0.5f}, {0, -0.5f, -0.5f}};
constexpr std::uint32_t kTriangles[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2},
                                            {2, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 3, 1}};

// A point marker as the editor makes one: a small double-sided tetrahedron around p, unlit,
// with a white emissive material of its own, named by its point.
std::shared_ptr<MeshBuilder> Marker(Vector p, Color colour, int index)
{
    const Vector normals[4] = {{-1, 0, 0}, {0, 1, 0}, {-0.5345225f, 0.8017837f, 0.2672612f}, {-0.5f, 0.8320503f, 0}};
    Vector vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {p.x + kOffsets[i][0], p.y + kOffsets[i][1], p.z + kOffsets[i][2]};
    std::vector<std::uint32_t> faces;
    for (const auto& t : kTriangles)
        faces.insert(faces.end(), {3, t[0], t[0], t[1], t[1], t[2], t[2]});
    faces.push_back(0);
    auto marker = MeshBuilder::Create();
    EXPECT_EQ(marker->AddFaces(vertices, normals, faces), OK);
    auto material = Material::Create(1.0f);
    material->SetAmbient(1, 1, 1);
    material->SetEmissive(1, 1, 1);
    marker->SetMaterial(material);
    marker->SetColor(colour);
    marker->SetQuality(RENDER_UNLITFLAT);
    marker->SetName(std::to_string(index));
    return marker;
}

// Places on a slanted sheet in front of the camera, close enough for markers to overlap on the
// screen (so that draw order and depth matter) and at many depths, and their colours.
MarkerSet::Rows SheetRows(int columns, int rows)
{
    MarkerSet::Rows sheet;
    const Color colours[] = {0xFFFF0000, 0xFF00C000, 0xFF0000FF, 0xFF202020, 0xFFFF00FF};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            sheet.places.push_back({-30.0f + 60.0f * c / columns, -30.0f + 60.0f * r / rows, 0.3f * float((c * 7 + r * 3) % 11)});
            sheet.colors.push_back(colours[i % 5]);
            sheet.shown.push_back(1);
        }
    return sheet;
}

// The markers of the rows as meshes, named by row (hidden rows have none).
std::vector<std::shared_ptr<MeshBuilder>> MarkersOf(const MarkerSet::Rows& rows)
{
    std::vector<std::shared_ptr<MeshBuilder>> markers;
    for (std::size_t i = 0; i < rows.places.size(); ++i)
        if (rows.shown[i])
            markers.push_back(Marker(rows.places[i], rows.colors[i], int(i)));
    return markers;
}

std::vector<std::shared_ptr<MeshBuilder>> Sheet(int columns, int rows) { return MarkersOf(SheetRows(columns, rows)); }

// Rows of the same markers in one visual.
std::shared_ptr<MarkerSet> RowsOf(MarkerSet::Rows rows)
{
    Vector corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {kOffsets[i][0], kOffsets[i][1], kOffsets[i][2]};
    std::array<MarkerSet::Triangle, 8> triangles;
    for (int t = 0; t < 8; ++t)
        triangles[std::size_t(t)] = {kTriangles[t][0], kTriangles[t][1], kTriangles[t][2]};
    auto set = MarkerSet::Create(corners, triangles);
    EXPECT_TRUE(set);
    EXPECT_EQ(set->SetRows(std::move(rows)), OK);
    set->SetQuality(RENDER_UNLITFLAT);
    return set;
}

TEST(FrameVisuals, AddTwiceDeleteInAnyOrderAndTwoHolders)
{
    auto frame = Frame::Create();
    auto other = Frame::Create();
    std::vector<std::shared_ptr<MeshBuilder>> visuals;
    for (int i = 0; i < 1000; ++i) {
        visuals.push_back(MeshBuilder::Create());
        ASSERT_EQ(frame->AddVisual(visuals.back()), OK);
    }
    EXPECT_EQ(frame->AddVisual(visuals[10]), OK); // held already: not added again
    EXPECT_EQ(frame->GetVisuals().size(), 1000u);
    ASSERT_EQ(other->AddVisual(visuals[10]), OK); // a second holder
    EXPECT_EQ(other->GetVisuals().size(), 1u);

    // From the front, from the back and from the middle; the rest keep their order.
    const auto copy = frame->GetVisuals();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(frame->DeleteVisual(copy[std::size_t(i)]), OK) << i;
    for (int i = 999; i >= 900; --i)
        ASSERT_EQ(frame->DeleteVisual(copy[std::size_t(i)]), OK) << i;
    ASSERT_EQ(frame->DeleteVisual(copy[500]), OK);
    EXPECT_EQ(frame->DeleteVisual(copy[500]), ERR_NOTFOUND);
    EXPECT_EQ(frame->DeleteVisual(visuals[0]), ERR_NOTFOUND);
    EXPECT_EQ(frame->DeleteVisual(nullptr), ERR_NOTFOUND);
    const auto& left = frame->GetVisuals();
    ASSERT_EQ(left.size(), 599u);
    std::vector<std::shared_ptr<Visual>> want(copy.begin() + 300, copy.begin() + 900);
    want.erase(want.begin() + 200);
    EXPECT_TRUE(std::equal(left.begin(), left.end(), want.begin(), want.end()));

    // A deleted visual can come back, at the end; the other holder keeps its own.
    ASSERT_EQ(frame->AddVisual(visuals[0]), OK);
    EXPECT_EQ(frame->GetVisuals().back(), visuals[0]);
    EXPECT_EQ(other->GetVisuals().front(), visuals[10]);
    ASSERT_EQ(other->DeleteVisual(visuals[10]), OK);
    EXPECT_EQ(frame->DeleteVisual(visuals[10]), ERR_NOTFOUND); // deleted with the first 300

    // A frame that goes away lets go of its visuals: another frame can hold them once.
    auto shortLived = Frame::Create();
    ASSERT_EQ(shortLived->AddVisual(visuals[1]), OK);
    shortLived.reset();
    ASSERT_EQ(other->AddVisual(visuals[1]), OK);
    ASSERT_EQ(other->AddVisual(visuals[1]), OK);
    EXPECT_EQ(other->GetVisuals().size(), 1u);
}

// What a ray cast found, comparable between two casts.
struct Found {
    const Visual* visual;
    int face;
    float distance;
    // The reference casts through a frame placed anew, whose matrix may differ in the last bits.
    friend bool operator==(const Found& a, const Found& b)
    {
        return a.visual == b.visual && a.face == b.face && std::fabs(a.distance - b.distance) <= 1e-4f * (1 + a.distance);
    }
};

std::vector<Found> Summary(const std::vector<PickHit>& hits)
{
    std::vector<Found> out;
    for (const PickHit& h : hits)
        out.push_back({h.visual.get(), h.faceIndex, h.distance});
    return out;
}

std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "(" << f.visual->GetName() << ", face " << f.face << ", at " << f.distance << ")";
}

// The ray cast of a frame tested visual by visual, as it is without an index: one visual at a
// time in a frame of its own, the hits then ordered by distance, list order breaking ties.
std::vector<Found> OneByOne(const Frame& frame, const Vector& origin, const Vector& direction)
{
    std::vector<PickHit> all;
    const Vector at = frame.GetPosition(nullptr);
    Vector direction0, up;
    frame.GetOrientation(nullptr, direction0, up);
    for (const auto& visual : frame.GetVisuals()) {
        auto probe = Frame::Create(); // placed as the frame is
        probe->SetPosition(nullptr, at.x, at.y, at.z);
        probe->SetOrientation(nullptr, direction0.x, direction0.y, direction0.z, up.x, up.y, up.z);
        probe->AddVisual(visual);
        std::vector<PickHit> hits;
        EXPECT_EQ(probe->RayPick(nullptr, origin, direction, hits), OK);
        all.insert(all.end(), hits.begin(), hits.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
    return Summary(all);
}

TEST(MarkerPicking, TheIndexFindsWhatTestingEveryVisualFinds)
{
    auto scene = Frame::Create();
    auto markers = Frame::Create(scene);
    markers->SetPosition(nullptr, 1, 2, 3); // the index works in the frame's own coordinates
    markers->SetOrientation(nullptr, 0.1f, 0, 1, 0, 1, 0);
    const auto sheet = Sheet(40, 30);
    for (const auto& m : sheet)
        markers->AddVisual(m);
    // A second marker at the very place of marker 0 (a tie on distance) and a large quad.
    auto twin = Marker({-30, -30, 0}, 0xFF00FFFF, 9999);
    markers->AddVisual(twin);
    markers->AddVisual(MakeQuad(60, 5, 0xFFFFFFFF, RENDER_UNLITFLAT));

    struct Ray {
        Vector origin, direction;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 60; ++i) { // from a camera 80 in front, across the sheet and past it
        const float x = -36.0f + 1.2f * float(i), y = -31.0f + 1.05f * float(i % 17) * 3.0f;
        rays.push_back({{1, 2, -77}, {x, y, 80}});
    }
    rays.push_back({{-29 + 1.0f, -28.0f, -77}, {0, 0, 1}}); // straight through marker 0 and its twin
    rays.push_back({{100, 2, 3}, {-1, 0, 0}});               // along the sheet
    rays.push_back({{1, 2, 100}, {0.01f, 0.02f, -1}});       // from behind
    rays.push_back({{1, 2, -77}, {0, 1, 0}});                // misses everything

    const auto check = [&](const char* when) {
        int hitRays = 0;
        for (std::size_t r = 0; r < rays.size(); ++r) {
            std::vector<PickHit> hits;
            ASSERT_EQ(scene->RayPick(nullptr, rays[r].origin, rays[r].direction, hits), OK);
            const auto want = OneByOne(*markers, rays[r].origin, rays[r].direction);
            EXPECT_EQ(Summary(hits), want) << when << ", ray " << r;
            hitRays += !want.empty() && !want.front().visual->GetName().empty();
        }
        EXPECT_GT(hitRays, 5) << when; // the table does hit markers, not only the quad
    };
    check("as built");

    // Moved, deleted and added markers are seen at the next pick.
    sheet[41]->Translate(0, 0, -20);
    sheet[42]->SetVertex(2, -28, -28, -30);
    markers->DeleteVisual(sheet[43]);
    markers->DeleteVisual(sheet[0]);
    markers->AddVisual(Marker({-27.5f, -28.0f, -1.0f}, 0xFF123456, 10000));
    markers->AddVisual(sheet[0]); // back, now at the end of the list
    check("after edits");
}

// Renders the scene and returns the picture and the draws it took.
struct Drawn {
    QImage image;
    std::uint64_t draws = 0;
};

struct MarkerBatch : SceneFixture {
    Drawn Draw()
    {
        Drawn d;
        d.image = RenderOnce();
        d.draws = TestGraphics()->ExistingContext()->GetRenderer().LastFrameDraws();
        return d;
    }
    // The same markers hung in a new frame: drawn from a buffer built afresh.
    QImage Afresh(const std::shared_ptr<Frame>& holder)
    {
        auto fresh = Frame::Create(scene);
        const auto visuals = holder->GetVisuals();
        for (const auto& v : visuals) {
            holder->DeleteVisual(v);
            fresh->AddVisual(v);
        }
        const QImage image = RenderOnce();
        for (const auto& v : visuals) {
            fresh->DeleteVisual(v);
            holder->AddVisual(v);
        }
        scene->DeleteChild(fresh);
        return image;
    }
};

TEST_F(MarkerBatch, OneDrawChangedInPlaceLooksAsBuiltAfresh)
{
    auto holder = Frame::Create(scene);
    auto sheet = Sheet(30, 30);
    for (const auto& m : sheet)
        holder->AddVisual(m);
    Drawn first = Draw();
    EXPECT_EQ(first.draws, 1u); // all markers, one draw
    EXPECT_NE(first.image.pixel(175, 175), 0xFFFFFFFFu);

    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto builds = renderer.BufferBuilds(), patches = renderer.BufferPatches();
    // One moved, one recoloured, one deleted, two added (one where a deleted one was).
    sheet[100]->Translate(3, 0, -2);
    sheet[200]->SetColor(0xFFFFFF00);
    holder->DeleteVisual(sheet[300]);
    holder->DeleteVisual(sheet[0]);
    holder->AddVisual(Marker({0.2f, 0.1f, -1}, 0xFF00FFFF, 900));
    holder->AddVisual(Marker({-30, -30, 0.5f}, 0xFF808000, 901));
    const Drawn patched = Draw();
    EXPECT_EQ(renderer.BufferBuilds(), builds + 1);
    EXPECT_EQ(renderer.BufferPatches(), patches + 1); // written in place
    EXPECT_EQ(patched.draws, 1u);
    EXPECT_NE(patched.image, first.image);
    const QImage fresh = Afresh(holder);
    ASSERT_EQ(patched.image.size(), fresh.size());
    int differ = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            differ += patched.image.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differ, 0);

    // A marker drawn as lines cannot be patched into the triangles: the batch is built again.
    sheet[5]->SetQuality(RENDER_WIREFRAME);
    const Drawn lines = Draw();
    EXPECT_EQ(lines.draws, 2u);
    EXPECT_EQ(lines.image, Afresh(holder));
}

// Markers are drawn by index, each vertex once; a frame that also holds one small lit visual is
// drawn with a vertex per triangle corner. Both give the same picture, pixel for pixel, with
// markers of several colours overlapping at many depths.
TEST_F(MarkerBatch, DrawnByIndexLooksAsWithAVertexPerCorner)
{
    auto holder = Frame::Create(scene);
    auto sheet = Sheet(40, 40);
    for (const auto& m : sheet)
        holder->AddVisual(m);
    const Drawn indexed = Draw();
    EXPECT_EQ(indexed.draws, 1u);

    // Lit, so that the frame cannot be indexed, and behind the camera, so that it shows nowhere.
    auto hidden = Marker({0, 0, -200}, 0xFFFFFFFF, 5000);
    hidden->SetQuality(RENDER_FLAT);
    holder->AddVisual(hidden);
    const Drawn corners = Draw();
    EXPECT_EQ(corners.draws, 2u);
    int differ = 0;
    for (int y = 0; y < corners.image.height(); ++y)
        for (int x = 0; x < corners.image.width(); ++x)
            differ += indexed.image.pixel(x, y) != corners.image.pixel(x, y);
    EXPECT_EQ(differ, 0);

    // Without it the frame is indexed again, and the edits of the first test patch it in place.
    holder->DeleteVisual(hidden);
    EXPECT_EQ(Draw().image, indexed.image);
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto patches = renderer.BufferPatches();
    sheet[7]->Translate(0, 1, 0);
    holder->DeleteVisual(sheet[8]);
    holder->AddVisual(Marker({1, 1, -1}, 0xFF00FFFF, 6000));
    const Drawn patched = Draw();
    EXPECT_EQ(renderer.BufferPatches(), patches + 1);
    EXPECT_EQ(patched.image, Afresh(holder));
    // An unchanged frame is drawn again from the same buffer, unwritten.
    const auto builds = renderer.BufferBuilds();
    EXPECT_EQ(Draw().image, patched.image);
    EXPECT_EQ(renderer.BufferBuilds(), builds);
}

// A marker set stands for one marker mesh per shown row: it is picked as those meshes are (a hit
// per row, its triangle and distance, in the same order) and drawn as they are, pixel for pixel,
// in one draw, whatever was done to its rows since.
struct MarkerRowsTest : MarkerBatch {
    std::shared_ptr<Frame> Holder()
    {
        auto frame = Frame::Create(scene);
        frame->SetPosition(nullptr, 1, 2, 3);
        frame->SetOrientation(nullptr, 0.05f, 0, 1, 0, 1, 0);
        return frame;
    }
    // The rows' meshes, in a frame placed as `rows` is, drawn and picked in place of the rows.
    std::shared_ptr<Frame> MeshesLike(const MarkerSet& rows)
    {
        auto frame = Holder();
        for (const auto& m : MarkersOf(rows.GetRows()))
            frame->AddVisual(m);
        return frame;
    }
    // Pixels where `rows`, drawn in `holder`, differ from their meshes drawn in their place;
    // `marked` receives how many pixels the meshes cover.
    int DifferFromMeshes(const std::shared_ptr<Frame>& holder, const MarkerSet& rows, int* marked = nullptr)
    {
        const QImage drawn = RenderOnce();
        scene->DeleteChild(holder);
        const auto meshes = MeshesLike(rows);
        const QImage want = RenderOnce();
        scene->DeleteChild(meshes);
        scene->AddChild(holder);
        int differ = 0, covered = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                differ += drawn.pixel(x, y) != want.pixel(x, y);
                covered += want.pixel(x, y) != 0xFFFFFFFFu;
            }
        if (marked)
            *marked = covered;
        return differ;
    }
    std::vector<Found> RowHits(const std::vector<PickHit>& hits, const MarkerSet& rows)
    {
        std::vector<Found> out;
        for (const PickHit& h : hits) {
            EXPECT_EQ(h.visual.get(), &rows);
            out.push_back({nullptr, h.faceIndex, h.distance});
            names.push_back(std::to_string(h.row));
        }
        return out;
    }
    std::vector<std::string> names;
};

TEST_F(MarkerRowsTest, PickedAndDrawnAsTheirMeshesAfterEveryKindOfEdit)
{
    auto holder = Holder();
    const auto rows = RowsOf(SheetRows(30, 30));
    holder->AddVisual(rows);
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();

    struct Ray {
        Vector origin, direction;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 80; ++i)
        rays.push_back({{1, 2, -77}, {-36.0f + 0.9f * float(i), -31.0f + 3.15f * float(i % 17), 80}});
    rays.push_back({{-29, -28, -77}, {0, 0, 1}});
    rays.push_back({{100, 2, 3}, {-1, 0, 0}});
    rays.push_back({{1, 2, 100}, {0.01f, 0.02f, -1}});

    const auto compare = [&](const char* when) {
        const Drawn drawn = Draw();
        EXPECT_EQ(drawn.draws, 1u) << when;
        std::vector<std::vector<PickHit>> rowHits(rays.size());
        for (std::size_t r = 0; r < rays.size(); ++r)
            ASSERT_EQ(scene->RayPick(nullptr, rays[r].origin, rays[r].direction, rowHits[r]), OK);
        scene->DeleteChild(holder);
        const auto meshes = MeshesLike(*rows);
        const QImage want = RenderOnce();
        int differ = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                differ += drawn.image.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differ, 0) << when;
        int hitRays = 0;
        for (std::size_t r = 0; r < rays.size(); ++r) {
            std::vector<PickHit> meshHits;
            ASSERT_EQ(scene->RayPick(nullptr, rays[r].origin, rays[r].direction, meshHits), OK);
            std::vector<Found> want = Summary(meshHits);
            std::vector<std::string> wantNames;
            for (Found& f : want) {
                wantNames.push_back(f.visual->GetName());
                f.visual = nullptr;
            }
            names.clear();
            EXPECT_EQ(RowHits(rowHits[r], *rows), want) << when << ", ray " << r;
            EXPECT_EQ(names, wantNames) << when << ", ray " << r;
            hitRays += !want.empty();
        }
        EXPECT_GT(hitRays, 1) << when;
        scene->DeleteChild(meshes);
        scene->AddChild(holder);
    };
    compare("as made");
    const QImage made = Draw().image;
    int marked = 0;
    for (int y = 0; y < made.height(); ++y)
        for (int x = 0; x < made.width(); ++x)
            marked += made.pixel(x, y) != 0xFFFFFFFFu;
    EXPECT_GT(marked, 1000); // markers are drawn

    // Rows moved, recoloured and hidden are written in place, the rest of the rows untouched.
    const auto builds = renderer.BufferBuilds(), patches = renderer.BufferPatches();
    ASSERT_EQ(rows->SetPlace(41, {0.5f, 0.5f, -3}), OK);
    ASSERT_EQ(rows->SetRowColor(200, 0xFFFFFF00), OK);
    ASSERT_EQ(rows->SetShown(0, false), OK);
    ASSERT_EQ(rows->SetShown(465, false), OK);
    Draw();
    EXPECT_EQ(renderer.BufferBuilds(), builds);
    EXPECT_EQ(renderer.BufferPatches(), patches + 1);
    compare("after row edits");

    // A hidden row shown again; rows erased (those after move down): the rows are read anew.
    ASSERT_EQ(rows->SetShown(465, true), OK);
    ASSERT_EQ(rows->EraseRow(3), OK);
    ASSERT_EQ(rows->EraseRow(rows->RowCount() - 1), OK);
    compare("after erasing");

    // Edits past what a patch takes, and the rows replaced.
    for (std::uint32_t r = 0; r < rows->RowCount(); r += 2)
        ASSERT_EQ(rows->SetPlace(r, {rows->Places()[r].x, rows->Places()[r].y, rows->Places()[r].z - 1}), OK);
    compare("after moving half the rows");
    ASSERT_EQ(rows->SetRows(SheetRows(7, 5)), OK);
    compare("replaced");

    // No rows: nothing drawn, nothing picked.
    ASSERT_EQ(rows->SetRows({}, 0xFF000000u), OK);
    const Drawn none = Draw();
    EXPECT_EQ(none.draws, 0u);
    std::vector<PickHit> hits;
    ASSERT_EQ(scene->RayPick(nullptr, rays.front().origin, {0, 0, 1}, hits), OK);
    EXPECT_TRUE(hits.empty());
}

// From outside, a marker's inward side lies behind its outward side, and the rows are drawn
// without it; up close (the front plane cutting a marker, the eye inside one) the whole shape is
// drawn. Either way the rows look as their meshes, pixel for pixel.
TEST_F(MarkerRowsTest, SeenUpCloseAndFromAfarAsTheirMeshes)
{
    auto holder = Holder();
    const auto rows = RowsOf(SheetRows(30, 30));
    holder->AddVisual(rows);
    const Vector centre = rows->Places()[400]; // the shape's corners average (0, 0.125, -0.25)
    struct Case {
        const char* name;
        Vector eye; // from the row's place, in the holder's coordinates
        float front;
    };
    const Case cases[] = {
        {"afar", {0, 0.125f, -80}, 1.0f},
        {"the front plane cuts a marker", {0, 0.125f, -1.25f}, 1.0f},
        {"the eye inside a marker", {0, 0.125f, -0.25f}, 0.05f},
        {"just clear of a marker", {0, 0.125f, -1.6f}, 1.0f},
    };
    for (const Case& c : cases) {
        const Vector eye = holder->Transform({centre.x + c.eye.x, centre.y + c.eye.y, centre.z + c.eye.z});
        ASSERT_EQ(camera->SetPosition(scene, eye.x, eye.y, eye.z), OK);
        ASSERT_EQ(viewport->SetFront(c.front), OK);
        int marked = 0;
        EXPECT_EQ(DifferFromMeshes(holder, *rows, &marked), 0) << c.name;
        EXPECT_GT(marked, 100) << c.name;
    }
}

// Rows are drawn a chunk of 1 024 at a time, from buffer textures that hold as many rows as GL
// allows. Sets of several chunks and a part chunk, spread over several textures, look as their
// meshes, also after edits written in place.
TEST_F(MarkerRowsTest, ManyChunksAndTexturesLookAsTheirMeshes)
{
    auto holder = Holder();
    const auto rows = RowsOf(SheetRows(60, 50)); // 2 chunks and 952 rows
    holder->AddVisual(rows);
    Renderer& renderer = TestGraphics()->ExistingContext()->GetRenderer();
    const auto compare = [&](const char* when) { EXPECT_EQ(DifferFromMeshes(holder, *rows), 0) << when; };
    for (const std::uint32_t window : {0u, 1024u, 2048u}) {
        renderer.SetRowWindow(window);
        compare("as made");
        const auto patches = renderer.BufferPatches();
        ASSERT_EQ(rows->SetRowColor(10, 0xFFFFFF00), OK);
        ASSERT_EQ(rows->SetPlace(2100, {0, 0, -5}), OK);
        ASSERT_EQ(rows->SetShown(2999, false), OK);
        compare("after row edits");
        EXPECT_EQ(renderer.BufferPatches(), patches + 1);
        ASSERT_EQ(rows->SetRows(SheetRows(60, 50)), OK);
    }
    renderer.SetRowWindow(0);
}

// The part of a shape seen from outside: the outward triangles of a closed convex shape whose
// other triangles are those turned inwards; nothing for any other shape.
TEST(MarkerRows, SeenFromOutsideOnlyForAClosedConvexShapeAndItsInside)
{
    const Vector tetra[4] = {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0, 0, 0.5f}, {0, -0.5f, -0.5f}};
    using T = MarkerSet::Triangle;
    struct Case {
        const char* name;
        std::vector<T> triangles;
        std::vector<std::uint32_t> seen;
    };
    const Case cases[] = {
        {"both sides", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {2, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 3, 1}}, {0, 1, 2, 3}},
        {"inside first, turned", {{1, 0, 2}, {3, 1, 2}, {0, 3, 2}, {1, 3, 0}, {2, 0, 1}, {2, 1, 3}, {2, 3, 0}, {3, 1, 0}},
         {4, 5, 6, 7}},
        {"outside alone", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}, {0, 1, 2, 3}},
        {"open: a side missing", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {2, 1, 0}, {3, 2, 0}, {1, 3, 0}}, {}},
        {"a triangle drawn twice", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {1, 3, 2}}, {}},
        {"inside alone", {{2, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 3, 1}}, {}},
        {"a flat triangle", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}, {0, 0, 1}}, {}},
    };
    for (const Case& c : cases) {
        const auto set = MarkerSet::Create(tetra, c.triangles);
        ASSERT_TRUE(set) << c.name;
        EXPECT_EQ(set->SeenFromOutside(), c.seen) << c.name;
    }
    // Closed but not convex: the base pushed in around a corner in its middle.
    const Vector dented[5] = {tetra[0], tetra[1], tetra[2], tetra[3], {0, 0.17f, -0.2f}};
    const std::vector<T> dent = {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}, {0, 3, 4}, {3, 1, 4}, {1, 0, 4}};
    EXPECT_EQ(MarkerSet::Create(dented, dent)->SeenFromOutside(), std::vector<std::uint32_t>{});
}

TEST(MarkerRows, RefusesWhatIsNotThereAndChangesNothing)
{
    const Vector corners[2] = {{0, 0, 0}, {1, 0, 0}};
    const MarkerSet::Triangle outside[1] = {{0, 1, 2}};
    EXPECT_EQ(MarkerSet::Create(corners, outside), nullptr);
    EXPECT_EQ(MarkerSet::Create({}, {}), nullptr);

    const auto rows = RowsOf(SheetRows(3, 1));
    const auto before = rows->GetRows();
    const std::uint64_t changes = rows->ChangeCount();
    EXPECT_EQ(rows->SetPlace(3, {}), ERR_BADVALUE);
    EXPECT_EQ(rows->SetRowColor(UINT32_MAX, 0), ERR_BADVALUE);
    EXPECT_EQ(rows->SetShown(3, false), ERR_BADVALUE);
    EXPECT_EQ(rows->EraseRow(3), ERR_BADVALUE);
    MarkerSet::Rows uneven = before;
    uneven.shown.pop_back();
    EXPECT_EQ(rows->SetRows(uneven), ERR_BADVALUE);
    EXPECT_EQ(rows->ChangeCount(), changes);
    EXPECT_EQ(rows->GetRows().places.size(), 3u);
    EXPECT_FALSE(rows->Shown(3));

    // The edits since a change count, each row once; none listed across a replacement.
    std::vector<std::uint32_t> edited;
    ASSERT_EQ(rows->SetPlace(2, {}), OK);
    ASSERT_EQ(rows->SetRowColor(0, 0), OK);
    ASSERT_EQ(rows->SetPlace(2, {1, 1, 1}), OK);
    ASSERT_TRUE(rows->RowEditsSince(changes, edited));
    EXPECT_EQ(edited, (std::vector<std::uint32_t>{0, 2}));
    const std::uint64_t later = rows->ChangeCount();
    ASSERT_EQ(rows->EraseRow(1), OK);
    EXPECT_FALSE(rows->RowEditsSince(later, edited));

    // Its box is its shown rows' corners; with none shown it has none.
    Box box;
    ASSERT_EQ(rows->GetBox(box), OK);
    EXPECT_FLOAT_EQ(box.max.x, 1.5f);
    ASSERT_EQ(rows->SetShown(0, false), OK);
    ASSERT_EQ(rows->SetShown(1, false), OK);
    EXPECT_EQ(rows->GetBox(box), ERR_BADVALUE);
}

// Sets whose rows are denser than the pixels they cover are drawn a point per row (see
// Renderer::kDotMarkerPixels and kDotRowsPerPixel). The scene's camera looks along +z from
// (0, 0, -81): 350 pixels per unit at depth 1.
struct MarkerDotsTest : MarkerRowsTest {
    static constexpr float kPixelsAtDepth1 = 350.0f;
    // The marker's shape scaled by `scale` (its box is `scale` wide each way).
    static std::shared_ptr<MarkerSet> ScaledRowsOf(MarkerSet::Rows rows, float scale)
    {
        Vector corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = {kOffsets[i][0] * scale, kOffsets[i][1] * scale, kOffsets[i][2] * scale};
        std::array<MarkerSet::Triangle, 8> triangles;
        for (int t = 0; t < 8; ++t)
            triangles[std::size_t(t)] = {kTriangles[t][0], kTriangles[t][1], kTriangles[t][2]};
        auto set = MarkerSet::Create(corners, triangles);
        EXPECT_TRUE(set);
        EXPECT_EQ(set->SetRows(std::move(rows)), OK);
        set->SetQuality(RENDER_UNLITFLAT);
        return set;
    }
    // `side` x `side` rows `spacing` apart in the plane z = 0, centred on the view's axis.
    static MarkerSet::Rows Grid(int side, float spacing, Color (*colour)(int column, int row))
    {
        MarkerSet::Rows grid;
        const float from = -0.5f * spacing * float(side - 1);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                grid.places.push_back({from + spacing * float(c), from + spacing * float(r), 0});
                grid.colors.push_back(colour(c, r));
                grid.shown.push_back(1);
            }
        return grid;
    }
    // The pixel a place in the scene shows at.
    static std::pair<int, int> PixelOf(const Vector& p)
    {
        const float z = p.z + 81.0f;
        return {int(std::floor(175.0f + p.x / z * kPixelsAtDepth1)), int(std::floor(175.0f - p.y / z * kPixelsAtDepth1))};
    }
    static bool Near(const QImage& image, std::pair<int, int> at, Color colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixel(at.first + dx, at.second + dy) == (colour | 0xFF000000u))
                    return true;
        return false;
    }
    std::uint64_t DotSets() const { return TestGraphics()->ExistingContext()->GetRenderer().LastFrameDotSets(); }
    // The picture of the rows' meshes in the place of `set`, which is in the scene's root frame.
    QImage MeshPicture(const std::shared_ptr<MarkerSet>& set, float scale)
    {
        scene->DeleteVisual(set);
        auto meshes = Frame::Create(scene);
        const auto& rows = set->GetRows();
        for (std::size_t i = 0; i < rows.places.size(); ++i)
            if (rows.shown[i]) {
                auto m = Marker(rows.places[i], rows.colors[i], int(i));
                for (int v = 0; v < 4; ++v)
                    m->SetVertex(v, rows.places[i].x + kOffsets[v][0] * scale, rows.places[i].y + kOffsets[v][1] * scale,
                                 rows.places[i].z + kOffsets[v][2] * scale);
                meshes->AddVisual(m);
            }
        const QImage image = RenderOnce();
        scene->DeleteChild(meshes);
        scene->AddVisual(set);
        return image;
    }
};

Color Red(int, int) { return 0xFFFF0000; }

// The switch: dots once the shape is at most a pixel wide where it is nearest, or once the rows
// are at least one per pixel of the outline of their box; shapes otherwise, looking as their meshes.
TEST_F(MarkerDotsTest, DrawnAsDotsWhereShapesOrRowsGetSmallerThanAPixel)
{
    struct Case {
        const char* name;
        int side;
        float spacing, scale;
        bool dots;
    };
    // Shape pixels: scale * 350 / (81 - scale / 2). Rows per pixel: side^2 over the square of
    // ((side - 1) * spacing + scale) * 350 / (81 - scale / 2).
    const auto scaleFor = [](float pixels) { return pixels * 81.0f / (kPixelsAtDepth1 + 0.5f * pixels); };
    const auto spacingFor = [](int side, float rowsPerPixel) {
        const float width = std::sqrt(float(side * side) / rowsPerPixel) * 80.5f / kPixelsAtDepth1;
        return (width - 1.0f) / float(side - 1);
    };
    const Case cases[] = {
        {"shapes of 1.1 pixels, spread", 10, 2.0f, scaleFor(1.1f), false},
        {"shapes of 0.9 pixels, spread", 10, 2.0f, scaleFor(0.9f), true},
        {"0.9 rows per pixel", 40, spacingFor(40, 0.9f), 1.0f, false},
        {"1.1 rows per pixel", 40, spacingFor(40, 1.1f), 1.0f, true},
        {"today's markers", 30, 2.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        auto set = ScaledRowsOf(Grid(c.side, c.spacing, &Red), c.scale);
        scene->AddVisual(set);
        const QImage drawn = RenderOnce();
        EXPECT_EQ(DotSets(), c.dots ? 1u : 0u) << c.name;
        if (!c.dots) {
            EXPECT_TRUE(drawn == MeshPicture(set, c.scale)) << c.name;
        }
        scene->DeleteVisual(set);
    }

    // Seen from nearer, the same dense rows are shapes again; a set the front plane cuts too.
    auto set = ScaledRowsOf(Grid(40, spacingFor(40, 1.1f), &Red), 1.0f);
    scene->AddVisual(set);
    RenderOnce();
    EXPECT_EQ(DotSets(), 1u);
    ASSERT_EQ(camera->SetPosition(scene, 0, 0, -40), OK);
    RenderOnce();
    EXPECT_EQ(DotSets(), 0u) << "nearer";
    ASSERT_EQ(camera->SetPosition(scene, 0, 0, -1.2f), OK);
    RenderOnce();
    EXPECT_EQ(DotSets(), 0u) << "cut by the front plane";
}

// Small markers well apart, each in a colour of its own: dots and shapes alike show every shown
// row in its colour where the row is, no hidden row, and no row behind a quad in front.
TEST_F(MarkerDotsTest, EveryShownRowInItsColourWhereItsShapeIs)
{
    const auto colour = [](int c, int r) { return Color(0xFF000000u | (10u + 20u * unsigned(c)) << 16 | (10u + 20u * unsigned(r)) << 8 | 0x40u); };
    auto rows = Grid(12, 1.5f, +colour);
    for (std::size_t i = 0; i < rows.shown.size(); i += 7)
        rows.shown[i] = 0;
    // A quad in front of the left columns (x below -4.5) hides them.
    auto cover = Frame::Create(scene);
    cover->SetPosition(nullptr, -24.5f, 0, 0);
    cover->AddVisual(MakeQuad(20, -3, 0xFFFFFFFF, RENDER_UNLITFLAT));
    for (const auto& [scale, dots] : {std::pair{0.15f, true}, std::pair{0.7f, false}}) {
        auto set = ScaledRowsOf(rows, scale);
        scene->AddVisual(set);
        const QImage image = RenderOnce();
        EXPECT_EQ(DotSets(), dots ? 1u : 0u) << scale;
        int seen = 0;
        for (std::size_t i = 0; i < rows.places.size(); ++i) {
            const Vector& p = rows.places[i];
            const bool want = rows.shown[i] && p.x > -4.5f;
            EXPECT_EQ(Near(image, PixelOf(p), rows.colors[i]), want) << "row " << i << ", scale " << scale;
            seen += want;
        }
        EXPECT_GT(seen, 50);
        scene->DeleteVisual(set);
    }
}

// Rows far denser than the pixels, each shape several pixels wide: the dots fill what the
// shapes fill but for the shapes' rims, each region in its rows' colour, and a block of hidden
// rows leaves a hole.
TEST_F(MarkerDotsTest, DenseRowsFillWhatTheirShapesFill)
{
    constexpr int kSide = 60;
    const auto quarter = [](int c, int r) {
        const Color colours[] = {0xFFFF0000, 0xFF00C000, 0xFF0000FF, 0xFF202020};
        return colours[(c >= kSide / 2) + 2 * (r >= kSide / 2)];
    };
    auto rows = Grid(kSide, 0.2f, +quarter); // 1.16 rows per pixel, shapes 4.3 pixels wide
    const auto inHole = [](int c, int r, int margin) {
        return c >= 5 + margin && c < 20 - margin && r >= 5 + margin && r < 20 - margin;
    };
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            if (inHole(c, r, 0))
                rows.shown[std::size_t(r * kSide + c)] = 0;
    auto set = ScaledRowsOf(rows, 1.0f);
    scene->AddVisual(set);
    const QImage dots = RenderOnce();
    ASSERT_EQ(DotSets(), 1u);
    const QImage shapes = MeshPicture(set, 1.0f);

    int filled = 0, shaped = 0, outside = 0;
    for (int y = 0; y < dots.height(); ++y)
        for (int x = 0; x < dots.width(); ++x) {
            const bool dot = dots.pixel(x, y) != 0xFFFFFFFFu, shape = shapes.pixel(x, y) != 0xFFFFFFFFu;
            filled += dot;
            shaped += shape;
            outside += dot && !shape;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(filled, shaped * 8 / 10);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const int border = std::min(std::abs(c - kSide / 2), std::abs(r - kSide / 2));
            const std::size_t i = std::size_t(r * kSide + c);
            if (border >= 3 && !inHole(c, r, -3)) { // away from other colours and the hole
                EXPECT_TRUE(Near(dots, PixelOf(rows.places[i]), rows.colors[i])) << "row " << i;
            }
            if (inHole(c, r, 4)) {
                const auto [x, y] = PixelOf(rows.places[i]);
                EXPECT_EQ(dots.pixel(x, y), 0xFFFFFFFFu) << "hidden row " << i;
            }
        }
}


// Of rows on one pixel the nearest shows, whichever comes first; of equally near ones the last,
// as the depth test keeps it when every row is drawn.
TEST_F(MarkerDotsTest, OfRowsOnOnePixelTheNearestShows)
{
    MarkerSet::Rows rows;
    const auto add = [&](Vector p, Color colour) {
        rows.places.push_back(p);
        rows.colors.push_back(colour);
        rows.shown.push_back(1);
    };
    struct Case {
        float firstZ, secondZ;
        bool firstShows;
    };
    const Case cases[] = {{-1, 0, true}, {0, -1, false}, {0, 0, false}, {2, -3, false}, {-3, 2, true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Pixel centres 12 pixels apart; each row moved along its line of sight to its depth.
        const float x = (12.0f * float(i) - 24.0f + 0.5f) * 81.0f / kPixelsAtDepth1, y = 0.5f * 81.0f / kPixelsAtDepth1;
        const auto at = [&](float z) { return Vector{x * (81 + z) / 81, y * (81 + z) / 81, z}; };
        add(at(cases[i].firstZ), 0xFFFF0000);
        add(at(cases[i].secondZ), 0xFF0000FF);
    }
    auto set = ScaledRowsOf(rows, 0.05f);
    scene->AddVisual(set);
    const QImage image = RenderOnce();
    ASSERT_EQ(DotSets(), 1u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto [px, py] = PixelOf(rows.places[2 * i]);
        EXPECT_EQ(image.pixel(px, py), cases[i].firstShows ? 0xFFFF0000u : 0xFF0000FFu) << "case " << i;
    }
}

} // namespace
