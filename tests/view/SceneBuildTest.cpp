/*
 * Checks the scene graph that CSceneView::BuildScene makes on a device-less rm object. It covers
 * the camera 81 units back looking along +z, the grid frame held 81 units before it, the root's
 * final mesh and its five child frames, the red cube's builder and mesh, and the light and marker
 * that move with the camera. It also tests the failure message when no root is given and the table
 * of bit-depth flags. The fixture builds in SetUp and keeps the result in `built`, which each test
 * asserts before touching the scene.
 */
#include "view/SceneView.h"

#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <gtest/gtest.h>

namespace {

// Compares each component within 1e-4 and labels any failure with `what`.
void ExpectNear(const rm::Vector& actual, const rm::Vector& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The responder is declared first, so it exists and records any message box BuildScene shows
// during SetUp. The root is named before the build.
class SceneBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        rm = rm::RM::Create(TestGraphics());
        root = rm->CreateFrame(nullptr);
        root->SetName("m_scene");
        // Stored rather than asserted, so each test reports a failed build through its own
        // ASSERT_TRUE(built).
        built = host.BuildScene(root, rm);
    }

    ui::ScriptedResponder responder;
    std::shared_ptr<rm::RM> rm;
    std::shared_ptr<rm::Frame> root;
    CSceneView host{ TestLoops() };
    bool built = false;
};

TEST_F(SceneBuild, CameraStandsBeforeTheGridLookingAlongZ)
{
    ASSERT_TRUE(built);
    EXPECT_TRUE(responder.messages.empty());
    ASSERT_TRUE(host.Camera());
    EXPECT_EQ(host.Camera()->GetName(), "m_camera");
    EXPECT_EQ(host.Camera()->GetParent(), root);
    ExpectNear(host.Camera()->GetPosition(nullptr), {0, 0, -81}, "camera position");
    rm::Vector direction, up;
    host.Camera()->GetOrientation(nullptr, direction, up);
    ExpectNear(direction, {0, 0, 1}, "camera direction");
    ExpectNear(up, {0, 1, 0}, "camera up");

    ASSERT_TRUE(host.GridFrame());
    EXPECT_EQ(host.GridFrame()->GetName(), "GridFrame");
    EXPECT_EQ(host.GridFrame()->GetParent(), host.Camera());
    // The camera is at z = -81, so the grid frame's 81 units along the camera's +z put it at the
    // world origin.
    ExpectNear(host.GridFrame()->GetPosition(nullptr), {0, 0, 0}, "grid frame in the world");
    ExpectNear(host.GridFrame()->GetPosition(host.Camera()), {0, 0, 81}, "grid frame before the camera");
    ASSERT_EQ(host.GridFrame()->GetVisuals().size(), 1u);
    EXPECT_EQ(host.GridFrame()->GetVisuals()[0], host.GridMesh());
    EXPECT_EQ(host.GridMesh()->GetName(), "grid");
    EXPECT_EQ(host.GridMesh()->GetQuality(), 64u);
    EXPECT_TRUE(host.SceneBuilt());
    EXPECT_EQ(host.ObjectCounter(), 0);
}

TEST_F(SceneBuild, RootHoldsTheFinalMeshAndFiveFrames)
{
    ASSERT_TRUE(built);
    // Only the low 24 bits are compared, so the background counts as white whatever its top byte
    // holds.
    EXPECT_EQ(root->GetSceneBackground() & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(root->GetVisuals().size(), 1u);
    EXPECT_EQ(root->GetVisuals()[0], host.FinalMesh());
    EXPECT_EQ(host.FinalMesh()->GetName(), "finalMesh");
    EXPECT_EQ(host.FinalMesh()->GetVertexCount(), 0);

    const auto& children = root->GetChildren();
    // Child 3 is the unnamed cube frame, which has no accessor, so it is reached by index;
    // children 0, 1 and 3 carry empty names.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0], host.SceneGroup());
    EXPECT_EQ(children[1], host.MarkerFrame());
    EXPECT_EQ(children[2], host.CubeHolder());
    EXPECT_EQ(children[4], host.Camera());
    for (std::size_t i : {0u, 1u, 3u})
        EXPECT_EQ(children[i]->GetName(), "") << "child " << i;
    EXPECT_TRUE(host.SceneGroup()->GetVisuals().empty());
    EXPECT_TRUE(host.MarkerFrame()->GetVisuals().empty());

    // "frame1" holds the red cube builder; the unnamed cube frame at the origin holds its mesh.
    EXPECT_EQ(host.CubeHolder()->GetName(), "frame1");
    // CubeFrame() returns the holder "frame1", not the unnamed frame at the origin that holds the
    // cube mesh.
    EXPECT_EQ(host.CubeFrame(), host.CubeHolder());
    ExpectNear(host.CubeHolder()->GetPosition(nullptr), {-3, -3, 3}, "frame1");
    ASSERT_EQ(host.CubeHolder()->GetVisuals().size(), 1u);
    EXPECT_EQ(host.CubeHolder()->GetVisuals()[0], host.CubeBuilder());
    EXPECT_EQ(host.CubeBuilder()->GetName(), "cube");
    // The copy is a weak reference and must lock to the same builder the holder shows.
    EXPECT_EQ(host.CubeBuilderCopy().lock(), host.CubeBuilder());
    EXPECT_EQ(host.CubeBuilder()->GetColor(), 0xFFFF0000u);
    ASSERT_TRUE(host.CubeBuilder()->GetMaterial());
    EXPECT_FLOAT_EQ(host.CubeBuilder()->GetMaterial()->GetPower(), 10.0f);

    const auto& cubeFrame = children[3];
    ExpectNear(cubeFrame->GetPosition(nullptr), {0, 0, 0}, "unnamed cube frame");
    ASSERT_EQ(cubeFrame->GetVisuals().size(), 1u);
    EXPECT_EQ(cubeFrame->GetVisuals()[0], host.CubeMesh());
    EXPECT_EQ(host.CubeMesh()->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(host.CubeMesh()->GetVertexCount(), 8);

    // Scratch objects are gone once the build is done.
    EXPECT_FALSE(host.HoldsScratchObjects());
}

TEST_F(SceneBuild, LightAndMarkerTravelWithTheCamera)
{
    ASSERT_TRUE(built);
    ASSERT_EQ(host.Camera()->GetLights().size(), 1u);
    EXPECT_EQ(host.Camera()->GetLights()[0], host.Light());
    EXPECT_EQ(host.Light()->GetName(), "light1");
    EXPECT_EQ(host.Light()->GetType(), rm::LightType::Directional);
    EXPECT_EQ(host.Light()->GetColor(), (rm::ColorRGB{1, 1, 1}));

    ASSERT_TRUE(host.CameraMarkerFrame());
    EXPECT_EQ(host.CameraMarkerFrame()->GetParent(), host.Camera());
    ExpectNear(host.CameraMarkerFrame()->GetPosition(host.Camera()), {0, 0, -1}, "marker behind the camera");
    rm::Vector direction, up;
    host.CameraMarkerFrame()->GetOrientation(root, direction, up);
    // 1/√3 makes a unit vector with three equal-sized components, here (-s, -s, s) in the root's
    // frame.
    const float s = 1.0f / std::sqrt(3.0f);
    ExpectNear(direction, {-s, -s, s}, "marker direction");
    ASSERT_EQ(host.CameraMarkerFrame()->GetVisuals().size(), 1u);
    const auto& marker = host.CameraMarkerFrame()->GetVisuals()[0];
    EXPECT_EQ(marker->GetName(), "cammesh");
    EXPECT_EQ(marker->GetQuality(), 128u);
    EXPECT_EQ(marker->GetVertexCount(), 33);

    // Camera frames follow the camera.
    host.Camera()->SetPosition(nullptr, 5, 6, 7);
    // The camera's orientation is unchanged, so its +z is world +z: the grid frame is at (5, 6, 7
    // + 81) and the marker one unit behind, at (5, 6, 6).
    ExpectNear(host.GridFrame()->GetPosition(nullptr), {5, 6, 88}, "grid frame after a camera move");
    ExpectNear(host.CameraMarkerFrame()->GetPosition(nullptr), {5, 6, 6}, "marker after a camera move");
}

// With a null root the build fails with exactly one ownerless message box, and the host does not
// report a built scene.
TEST(SceneBuildFailure, MissingRootStopsWithItsMessage)
{
    ui::ScriptedResponder responder;
    CSceneView host{ TestLoops() };
    EXPECT_FALSE(host.BuildScene(nullptr, rm::RM::Create(TestGraphics())));
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, " scene group creation failed ");
    EXPECT_EQ(responder.messages[0].caption, " error ");
    EXPECT_EQ(responder.messages[0].owner, nullptr);
    EXPECT_FALSE(host.SceneBuilt());
}

TEST(DepthFlags, PublishedBitDepthFlags)
{
    const std::pair<int, std::uint32_t> cases[] = {{1, 0x4000}, {2, 0x2000}, {4, 0x1000}, {8, 0x800},
                                                   {16, 0x400}, {24, 0x200}, {32, 0x100}, {15, 0},
                                                   {0, 0},      {64, 0}};
    // Bit counts with an entry map to their flag; 15, 0 and 64 have none and give 0.
    for (const auto& [bits, flag] : cases)
        EXPECT_EQ(CSceneView::DepthFlagForBits(bits), flag) << bits;
}

} // namespace
