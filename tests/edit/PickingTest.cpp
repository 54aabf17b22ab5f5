// Grid-plane points under the mouse, point markers, placement with the spacing rule and the
// limits of the model, select-mode picks and the copy-drag step, on the application's scene.
#include "PickingFixture.h"

#include "support/ModelConsistency.h"
#include "support/TestLoops.h"
#include "view/CameraMotion.h"

#include <QLabel>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST_F(PickingScene, GridPointOfTheStartCameraFollowsThePixel)
{
    // The camera at (0, 0, -81) looks along +z at the grid in the plane z = 0; the view's centre
    // is at (175, 175) and one pixel is 81 / 350 units there.
    const struct {
        int x, y;
    } pixels[] = { { 175, 175 }, { 275, 175 }, { 175, 75 }, { 4, 344 }, { 344, 4 }, { 100, 260 } };
    for (const auto& px : pixels) {
        const std::optional<Vector> p = GridPlanePoint(view, px.x, px.y);
        ASSERT_TRUE(p.has_value()) << px.x << ", " << px.y;
        const Vector expected { (px.x - 175) * 81.0f / 350.0f, -(px.y - 175) * 81.0f / 350.0f, 0.0f };
        EXPECT_TRUE(NearVector(*p, expected, 1e-3f)) << px.x << ", " << px.y;
    }
}

TEST_F(PickingScene, GridPointOfATurnedCameraLiesOnTheGridUnderThePixel)
{
    ASSERT_EQ(view.Camera()->SetPosition(view.SceneRoot(), 12, -7, -40), rm::OK);
    ASSERT_EQ(view.Camera()->SetOrientation(view.SceneRoot(), 0.4f, -0.3f, 1, 0.1f, 1, 0), rm::OK);
    const struct {
        int x, y;
    } pixels[] = { { 175, 175 }, { 4, 4 }, { 344, 4 }, { 30, 300 }, { 250, 333 } };
    for (const auto& px : pixels) {
        const std::optional<Vector> p = GridPlanePoint(view, px.x, px.y);
        ASSERT_TRUE(p.has_value()) << px.x << ", " << px.y;
        // In the grid frame's coordinates the grid is the plane z = 0.
        EXPECT_NEAR(view.GridFrame()->InverseTransform({ p->x, p->y, p->z }).z, 0.0f, 1e-3f);
        const QPointF back = PixelOf(*p);
        EXPECT_NEAR(back.x(), px.x, 1e-2) << px.x << ", " << px.y;
        EXPECT_NEAR(back.y(), px.y, 1e-2) << px.x << ", " << px.y;
    }
}

TEST_F(PickingScene, GridPointUnderMouseShowsItInTheReadouts)
{
    QLabel x, y, z;
    const MouseReadouts readouts { &x, &y, &z };
    const std::optional<Vector> p = GridPointUnderMouse(view, 300, 90, readouts);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(x.text(), QString::asprintf("%.6f", double(p->x)));
    EXPECT_EQ(y.text(), QString::asprintf("%.6f", double(p->y)));
    EXPECT_EQ(z.text(), QString::asprintf("%.6f", double(p->z)));
    EXPECT_EQ(x.text(), QStringLiteral("28.928572"));

    // Without a scene there is no point, and the readouts stay as they were.
    CSceneView bare{ TestLoops() };
    EXPECT_FALSE(GridPointUnderMouse(bare, 10, 10, readouts).has_value());
    EXPECT_EQ(x.text(), QStringLiteral("28.928572"));
}

TEST(PointMarker, IsADoubleSidedTetrahedronInTheGivenColour)
{
    const auto marker = CreatePointMarker({ 1, 2, 3 }, 0x11, 0x22, 0x33);
    ASSERT_NE(marker, nullptr);
    const Vector vertices[] = { { 1.5f, 2.5f, 2.5f }, { 0.5f, 2.5f, 2.5f }, { 1, 2, 3.5f }, { 1, 1.5f, 2.5f } };
    const Vector normals[] = { { -1, 0, 0 }, { 0, 1, 0 }, { -0.5345225f, 0.8017837f, 0.2672612f }, { -0.5f, 0.8320503f, 0 } };
    ASSERT_EQ(marker->GetVertexCount(), 4);
    ASSERT_EQ(marker->GetNormalCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(NearVector(ToVector(marker->Vertices()[i]), vertices[i], 0)) << i;
        EXPECT_TRUE(NearVector(ToVector(marker->Normals()[i]), normals[i], 0)) << i;
    }
    const int triangles[8][3] = { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 1 }, { 1, 3, 2 },
        { 2, 1, 0 }, { 3, 2, 0 }, { 1, 3, 0 }, { 2, 3, 1 } };
    ASSERT_EQ(marker->GetFaceCount(), 8);
    for (int f = 0; f < 8; ++f) {
        const auto& corners = marker->Faces()[f]->Corners();
        ASSERT_EQ(corners.size(), 3u) << f;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(int(corners[c].vertex), triangles[f][c]) << f;
            EXPECT_EQ(corners[c].normal, corners[c].vertex) << f;
        }
    }
    EXPECT_EQ(marker->GetColor(), 0xFF112233u);
    const auto material = marker->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->GetPower(), 1.0f);
    EXPECT_EQ(material->GetAmbient(), (rm::ColorRGB { 1, 1, 1 }));
    EXPECT_EQ(material->GetEmissive(), (rm::ColorRGB { 1, 1, 1 }));
    EXPECT_EQ(marker->GetName(), "");
}

TEST_F(PickingScene, PlacedPointIsEverywhereWithItsIndex)
{
    colour.red = 10;
    colour.green = 20;
    colour.blue = 30;
    const std::uint64_t frames = view.FramesRendered();
    const Vector first { 0.5f, -1.25f, 0.0f };
    const Vector second { -7.0f, 3.0f, 0.0f };
    ASSERT_EQ(PlacePoint(target, true, first, { 120, 130 }), PlaceResult::Placed);
    ASSERT_EQ(PlacePoint(target, true, second, { 60, 90 }), PlaceResult::Placed);
    EXPECT_EQ(view.FramesRendered(), frames + 2);

    const Vector points[] = { first, second };
    const Point2 mice[] = { { 120, 130 }, { 60, 90 } };
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto marker = std::dynamic_pointer_cast<rm::MeshBuilder>(RootVisual(std::to_string(i)));
        ASSERT_NE(marker, nullptr) << i;
        EXPECT_EQ(marker->GetQuality(), 0x80u);
        EXPECT_EQ(marker->GetColor(), 0xFF0A141Eu);
        EXPECT_TRUE(NearVector(ToVector(marker->Vertices()[2]), { points[i].x, points[i].y, points[i].z + 0.5f }, 0));
        EXPECT_TRUE(NearVector(model.point(i), points[i], 0));
        rm::Vector vertex, normal;
        ASSERT_EQ(view.FinalMesh()->GetVertex(int(i), vertex), rm::OK);
        ASSERT_EQ(view.FinalMesh()->GetNormal(int(i), normal), rm::OK);
        EXPECT_TRUE(NearVector(ToVector(vertex), points[i], 0));
        EXPECT_TRUE(NearVector(ToVector(normal), { 1, 1, 0 }, 0));
        EXPECT_EQ(model.pendingPoints[i], i);
        EXPECT_EQ(model.pendingMouse[i], mice[i]);
    }
    EXPECT_EQ(view.FinalMesh()->GetVertexCount(), 2);
    EXPECT_EQ(model.pointCount(), 2u);
    EXPECT_EQ(model.pendingCount(), 2u);
    EXPECT_TRUE(NearVector(model.lastPlaced, second, 0));
    EXPECT_TRUE(responder.messages.empty());
}

TEST_F(PickingScene, SpacingRuleMeasuresTheLargestAxisStepFromTheLastPlacedPoint)
{
    struct Case {
        const char* name;
        float spacing;
        Vector last, p;
        bool placed;
        Vector lastAfter;
    };
    const Case cases[] = {
        { "short of the spacing on every axis", 0.3f, { 0, 0, 0 }, { 0.2f, 0.29f, 0.1f }, false, { 0, 0, 0 } },
        { "one spacing along x alone", 0.3f, { 0, 0, 0 }, { 0.3f, 0, 0 }, true, { 0.3f, 0, 0 } },
        { "backwards along z", 0.3f, { 1, 1, 1 }, { 1, 1, 0.5f }, true, { 1, 1, 0.5f } },
        { "the same point", 0.3f, { 2, 2, 2 }, { 2, 2, 2 }, false, { 2, 2, 2 } },
        { "no spacing: every point, the reference stays", 0.0f, { 5, 5, 5 }, { 5, 5, 5 }, true, { 5, 5, 5 } },
        { "negative spacing likewise", -1.0f, { 5, 5, 5 }, { 5.1f, 5, 5 }, true, { 5, 5, 5 } },
    };
    for (const Case& c : cases) {
        model.pointSpacing = c.spacing;
        model.lastPlaced = c.last;
        const std::uint32_t count = model.pointCount();
        const std::uint64_t frames = view.FramesRendered();
        const PlaceResult result = PlacePoint(target, true, c.p, { 50, 50 });
        EXPECT_EQ(result, c.placed ? PlaceResult::Placed : PlaceResult::TooClose) << c.name;
        EXPECT_EQ(model.pointCount(), count + (c.placed ? 1 : 0)) << c.name;
        EXPECT_TRUE(NearVector(model.lastPlaced, c.lastAfter, 0)) << c.name;
        // A frame is rendered whether the point was taken or not.
        EXPECT_EQ(view.FramesRendered(), frames + 1) << c.name;
    }
}

TEST_F(PickingScene, NothingHappensWithTheButtonUpOrTheViewSpacingAtZero)
{
    struct Case {
        const char* name;
        bool buttonDown;
        float viewSpacing;
    };
    const Case cases[] = { { "button up", false, 0.3f }, { "view spacing 0", true, 0.0f }, { "view spacing below 0", true, -0.5f } };
    for (const Case& c : cases) {
        view.SetViewSpacing(c.viewSpacing);
        const std::uint64_t frames = view.FramesRendered();
        EXPECT_EQ(PlacePoint(target, c.buttonDown, { 10, 10, 0 }, { 50, 50 }), PlaceResult::Ignored) << c.name;
        EXPECT_EQ(view.FramesRendered(), frames) << c.name;
        EXPECT_EQ(model.pointCount(), 0u) << c.name;
        EXPECT_EQ(view.FinalMesh()->GetVertexCount(), 0) << c.name;
        EXPECT_TRUE(NearVector(model.lastPlaced, { 0, 0, 0 }, 0)) << c.name;
    }
}

TEST_F(PickingScene, FullModelAddsNothingAndSaysSoOncePerEvent)
{
    // The limits stand for the 32-bit index; lowered here so that a click reaches them.
    struct Case {
        const char* name;
        bool pointsFull; // else the pending group is full
    };
    const Case cases[] = { { "points full", true }, { "pending group full", false } };
    for (const Case& c : cases) {
        ModelStore full;
        full.setDialogStartValues();
        full.pointSpacing = 0.0f;
        (c.pointsFull ? full.pointLimit : full.pendingLimit) = 0;
        PlacementTarget fullTarget { view, full, colour, &status };
        const std::size_t messages = responder.messages.size();
        const std::size_t visuals = view.SceneRoot()->GetVisuals().size();
        const int vertices = view.FinalMesh()->GetVertexCount();
        for (int click = 0; click < 3; ++click)
            EXPECT_EQ(PlacePoint(fullTarget, true, { float(click), 0, 0 }, { 50, 50 }), PlaceResult::Full) << c.name;
        EXPECT_EQ(AddPoint(fullTarget, { 9, 9, 0 }, { 50, 50 }), PlaceResult::Full) << c.name;
        ASSERT_EQ(responder.messages.size(), messages + 1) << c.name;
        EXPECT_EQ(responder.messages.back().caption, QStringLiteral("Model Full"));
        EXPECT_TRUE(responder.messages.back().text.contains(QStringLiteral("o point was added")));
        EXPECT_TRUE(fullTarget.toldFull);
        EXPECT_EQ(view.SceneRoot()->GetVisuals().size(), visuals) << c.name;
        EXPECT_EQ(view.FinalMesh()->GetVertexCount(), vertices) << c.name;
        EXPECT_EQ(full.pointCount(), 0u) << c.name;
        EXPECT_EQ(full.pendingCount(), 0u) << c.name;

        // Once there is room again a point goes in; the next refused event is told again.
        (c.pointsFull ? full.pointLimit : full.pendingLimit) = 1;
        PlacementTarget nextEvent { view, full, colour, &status };
        EXPECT_EQ(PlacePoint(nextEvent, true, { 1, 2, 0 }, { 50, 50 }), PlaceResult::Placed) << c.name;
        PlacementTarget laterEvent { view, full, colour, &status };
        EXPECT_EQ(PlacePoint(laterEvent, true, { 3, 2, 0 }, { 50, 50 }), PlaceResult::Full) << c.name;
        EXPECT_EQ(responder.messages.size(), messages + 2) << c.name;
    }
}

TEST_F(PickingScene, PickSelectsTheMarkerByItsName)
{
    for (int k = 0; k < 13; ++k)
        Place(40 + 20 * k, 100);
    const PickResult picked = PickPoint(target, 280, 100);
    EXPECT_TRUE(picked.selected);
    EXPECT_EQ(picked.point, 12);
    EXPECT_TRUE(picked.added);
    EXPECT_EQ(model.selectedPoint, 12);
    EXPECT_EQ(model.selectedMarker, RootVisual("12"));
    ASSERT_EQ(model.pendingCount(), 14u);
    EXPECT_EQ(model.pendingPoints[13], 12u);
    EXPECT_EQ(model.pendingMouse[13], (Point2 { 280, 100 }));

    // Where only the grid is, nothing is picked.
    const std::uint64_t frames = view.FramesRendered();
    EXPECT_FALSE(PickPoint(target, 60, 300).selected);
    EXPECT_EQ(model.pendingCount(), 14u);
    EXPECT_EQ(model.selectedPoint, 12);
    EXPECT_EQ(view.FramesRendered(), frames); // a pick renders nothing
}

// The points of an opened model are marked by rows of one visual in the marker frame. A pick finds
// a row as it would the mesh marker, and makes it a mesh of its own (named by the point, in the
// marker frame, the row hidden) for the selection; a row past the model's points is no point.
TEST_F(PickingScene, APickedMarkerRowBecomesTheSelectedMarkerMesh)
{
    std::vector<rm::Vector> places;
    for (int k = 0; k < 13; ++k) {
        const Vector p = Place(40 + 20 * k, 100);
        places.push_back({p.x, p.y, p.z});
    }
    places.push_back(places[5]); // a 14th row, no point of the model's, where point 5's is
    for (int k = 0; k < 13; ++k)
        ASSERT_EQ(view.SceneRoot()->DeleteVisual(RootVisual(std::to_string(k))), rm::OK);
    const auto rows = CreateMarkerRows(places, 0, 0, 255);
    ASSERT_EQ(view.MarkerFrame()->AddVisual(rows), rm::OK);
    ASSERT_EQ(MarkerRows(view), rows);
    ASSERT_EQ(rows->SetShown(13, false), rm::OK);
    ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame());

    const PickResult picked = PickPoint(target, 280, 100);
    ASSERT_TRUE(picked.selected);
    EXPECT_EQ(picked.point, 12);
    ASSERT_TRUE(model.selectedMarker);
    EXPECT_EQ(model.selectedMarker->GetName(), "12");
    EXPECT_FALSE(rows->Shown(12));
    const auto& held = view.MarkerFrame()->GetVisuals();
    EXPECT_NE(std::find(held.begin(), held.end(), model.selectedMarker), held.end());
    EXPECT_NEAR(consistency::MarkerCentre(*model.selectedMarker).x, places[12].x, 1e-4f);
    EXPECT_EQ(model.selectedMarker->GetColor(), 0xFF0000FFu);

    // Picked again: the same mesh, no second one.
    const auto mesh = model.selectedMarker;
    model.selectedMarker.reset();
    EXPECT_TRUE(PickPoint(target, 280, 100).selected);
    EXPECT_EQ(model.selectedMarker, mesh);
    EXPECT_EQ(view.MarkerFrame()->GetVisuals().size(), 2u);

    // Only the extra row where point 5's marker was: hit, but it marks no point.
    ASSERT_EQ(rows->SetShown(5, false), rm::OK);
    ASSERT_EQ(rows->SetShown(13, true), rm::OK);
    model.selectedMarker.reset();
    model.selectedPoint = -1;
    EXPECT_FALSE(PickPoint(target, 140, 100).selected);
    EXPECT_EQ(model.selectedMarker, nullptr);
    ASSERT_EQ(rows->SetShown(13, false), rm::OK);
    ASSERT_EQ(rows->SetShown(5, true), rm::OK);
    EXPECT_TRUE(PickPoint(target, 140, 100).selected); // the same pick finds point 5's row
    EXPECT_EQ(model.selectedPoint, 5);
    ExpectModelConsistent(model, *view.FinalMesh(), view.SceneRoot(), view.MarkerFrame());
}

// A square of side 4 in front of the grid around the world point (20, 20, -20).
std::shared_ptr<rm::MeshBuilder> Square(const std::string& name)
{
    auto square = rm::MeshBuilder::Create();
    const rm::Vector vertices[] = { { 18, 18, -20 }, { 18, 22, -20 }, { 22, 22, -20 }, { 22, 18, -20 } };
    const std::uint32_t faces[] = { 4, 0, 1, 2, 3, 0 };
    EXPECT_EQ(square->AddFaces(vertices, {}, faces), rm::OK);
    square->SetName(name);
    return square;
}

TEST_F(PickingScene, OnlyPointMarkersArePickedWhateverLiesInFrontOfThem)
{
    // Points 0 to 12 along the bottom of the view, away from the square's ray.
    for (int k = 0; k < 13; ++k)
        Place(40 + 20 * k, 320);
    const QPointF at = PixelOf({ 20, 20, -20 });
    const int x = int(at.x()), y = int(at.y());
    enum class Holder { Root, MarkerFrame, SceneGroup };
    // A mesh is a marker when it keeps a point's number (MarkAsPoint); its name plays no part.
    constexpr std::int64_t kNone = -1;
    struct Case {
        const char* name;
        std::int64_t marks;
        Holder holder;
        bool selected;
        int point;
    };
    const Case cases[] = {
        { "12", 12, Holder::Root, true, 12 },        // a marker of a point the model has
        { "cube", 12, Holder::Root, true, 12 },      // renamed, still point 12's marker
        { "3", 3, Holder::MarkerFrame, true, 3 },    // markers of loaded points hang in the marker frame
        { "13", 13, Holder::Root, false, 0 },        // no point 13: a pick would add a member out of range
        { "5", 5, Holder::SceneGroup, false, 0 },    // only the scene root and the marker frame hold markers
        { "12", kNone, Holder::Root, false, 0 },     // a numeric name alone makes no marker
        { "5", kNone, Holder::SceneGroup, false, 0 }, // an imported mesh with a numeric name
        { "cube", kNone, Holder::Root, false, 0 },
        { "finalMesh", kNone, Holder::Root, false, 0 },
        { "", kNone, Holder::Root, false, 0 },
        { "selMesh", kNone, Holder::Root, false, 0 },
        { "grid", kNone, Holder::Root, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.selectedPoint = -1;
        model.selectedMarker.reset();
        model.clearPending();
        const auto square = Square(c.name);
        if (c.marks != kNone) {
            MarkAsPoint(*square, static_cast<std::uint32_t>(c.marks));
            square->SetName(c.name);
        }
        const std::shared_ptr<rm::Frame>& holder = c.holder == Holder::Root ? view.SceneRoot()
            : c.holder == Holder::MarkerFrame                               ? view.MarkerFrame()
                                                                            : view.SceneGroup();
        ASSERT_EQ(holder->AddVisual(square), rm::OK);
        const PickResult picked = PickPoint(target, x, y);
        (void)holder->DeleteVisual(square);
        EXPECT_EQ(picked.selected, c.selected);
        EXPECT_EQ(model.pendingCount(), c.selected ? 1u : 0u);
        if (c.selected) {
            EXPECT_EQ(picked.point, c.point);
            EXPECT_EQ(model.selectedPoint, c.point);
            EXPECT_EQ(model.selectedMarker, square);
        } else {
            EXPECT_EQ(model.selectedPoint, -1);
            EXPECT_EQ(model.selectedMarker, nullptr);
        }
    }
}

TEST_F(PickingScene, AMarkerBehindAFaceOrSeenFromBehindIsPicked)
{
    (void)Place(100, 100);
    const Vector p = Place(175, 175); // point 1
    // A face of the final mesh between the camera and the marker: the marker is still the pick.
    const rm::Vector corners[] = { { -5, -5, -10 }, { 0, 5, -10 }, { 5, -5, -10 } };
    const std::uint32_t face[] = { 3, 0, 1, 2, 0 };
    ASSERT_EQ(view.FinalMesh()->AddFaces(corners, {}, face), rm::OK);
    const QPointF front = PixelOf(p);
    PickResult picked = PickPoint(target, int(front.x()), int(front.y()));
    EXPECT_TRUE(picked.selected);
    EXPECT_EQ(picked.point, 1);

    // The camera on the other side (preset view 2, at (0, 0, +81) looking back).
    PresetView(&view, 2);
    ASSERT_TRUE(view.RenderFrame());
    const rm::Vector camera = view.Camera()->GetPosition(nullptr);
    EXPECT_NEAR(camera.z, 81.0f, 1e-3f);
    model.selectedPoint = -1;
    const QPointF back = PixelOf(p);
    picked = PickPoint(target, int(back.x()), int(back.y()));
    EXPECT_TRUE(picked.selected);
    EXPECT_EQ(picked.point, 1);
    EXPECT_EQ(model.selectedPoint, 1);
}

TEST_F(PickingScene, PickWithTheGroupFullSelectsButAddsNothingAndSaysSoOnce)
{
    Place(100, 100);
    model.pendingLimit = 1;
    for (int pick = 0; pick < 3; ++pick) {
        const PickResult picked = PickPoint(target, 100, 100);
        EXPECT_TRUE(picked.selected);
        EXPECT_FALSE(picked.added);
    }
    EXPECT_EQ(model.pendingCount(), 1u);
    EXPECT_EQ(model.selectedPoint, 0);
    EXPECT_EQ(responder.messages.size(), 1u);
    EXPECT_TRUE(target.toldFull);
}

// A marker mesh knows its point by the number it keeps, not by its name: a mesh named with a
// number is no point, and renaming a marker does not change its point.
TEST(MarkedPoint, IsTheNumberTheMarkerKeepsNotItsName)
{
    auto named = rm::MeshBuilder::Create();
    named->SetName("12");
    EXPECT_EQ(MarkedPointOf(*named), std::nullopt);
    named->SetAppData(12); // some other use of the number
    EXPECT_EQ(MarkedPointOf(*named), std::nullopt);

    for (const std::uint32_t index : { 0u, 12u, 0xFFFFFFFFu }) {
        auto marker = rm::MeshBuilder::Create();
        MarkAsPoint(*marker, index);
        EXPECT_EQ(MarkedPointOf(*marker), index);
        EXPECT_EQ(marker->GetName(), std::to_string(index));
        marker->SetName("finalMesh");
        EXPECT_EQ(MarkedPointOf(*marker), index);
    }
}

TEST_F(PickingScene, CopyDragCarriesTheSelectionMeshByTheWorldStepInItsFrame)
{
    ASSERT_EQ(view.Camera()->SetPosition(view.SceneRoot(), 3, 4, -50), rm::OK);
    ASSERT_EQ(view.Camera()->SetOrientation(view.SceneRoot(), 1, 0, 1, 0, 1, 0), rm::OK);
    auto mesh = rm::MeshBuilder::Create();
    mesh->AddVertex(1, 2, 0);
    mesh->AddVertex(-3, 0, 5);
    view.GridFrame()->AddVisual(mesh);
    view.SetSelectionMesh(mesh);
    const auto world = [&](int i) { return ToVector(view.GridFrame()->Transform(mesh->Vertices()[i])); };
    const Vector before[] = { world(0), world(1) };

    Vector last { 1, 1, 1 };
    DragSelectionMesh(view, last, { 4, -1, 2 });
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(NearVector(world(i), { before[i].x + 3, before[i].y - 2, before[i].z + 1 }, 1e-4f)) << i;
    EXPECT_TRUE(NearVector(last, { 4, -1, 2 }, 0));

    // With the view spacing at zero the mesh stays and so does the last drag point.
    view.SetViewSpacing(0.0f);
    DragSelectionMesh(view, last, { 10, 10, 10 });
    EXPECT_TRUE(NearVector(world(0), { before[0].x + 3, before[0].y - 2, before[0].z + 1 }, 1e-4f));
    EXPECT_TRUE(NearVector(last, { 4, -1, 2 }, 0));

    // Without a selection mesh nothing moves either.
    view.SetViewSpacing(0.3f);
    view.SetSelectionMesh(nullptr);
    DragSelectionMesh(view, last, { 10, 10, 10 });
    EXPECT_TRUE(NearVector(last, { 4, -1, 2 }, 0));
}

} // namespace
