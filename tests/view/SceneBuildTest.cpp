#include "view/SceneView.h"

#include "platform/ui/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(const rm::Vector& actual, const rm::Vector& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class SceneBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        rm = rm::RM::Create();
        root = rm->CreateFrame(nullptr);
        root->SetName("m_scene");
        built = host.BuildScene(root, rm);
    }

    ui::ScriptedResponder responder;
    std::shared_ptr<rm::RM> rm;
    std::shared_ptr<rm::Frame> root;
    CSceneView host;
    bool built = false;
};

TEST_F(SceneBuild, CameraStandsBeforeTheGridLookingAlongZ)
{
    ASSERT_TRUE(built);
    EXPECT_TRUE(responder.messages.empty());
    ASSERT_TRUE(host.m_camera);
    EXPECT_EQ(host.m_camera->GetName(), "m_camera");
    EXPECT_EQ(host.m_camera->GetParent(), root);
    ExpectNear(host.m_camera->GetPosition(nullptr), {0, 0, -81}, "camera position");
    rm::Vector direction, up;
    host.m_camera->GetOrientation(nullptr, direction, up);
    ExpectNear(direction, {0, 0, 1}, "camera direction");
    ExpectNear(up, {0, 1, 0}, "camera up");

    ASSERT_TRUE(host.m_gridFrame);
    EXPECT_EQ(host.m_gridFrame->GetName(), "GridFrame");
    EXPECT_EQ(host.m_gridFrame->GetParent(), host.m_camera);
    ExpectNear(host.m_gridFrame->GetPosition(nullptr), {0, 0, 0}, "grid frame in the world");
    ExpectNear(host.m_gridFrame->GetPosition(host.m_camera), {0, 0, 81}, "grid frame before the camera");
    ASSERT_EQ(host.m_gridFrame->GetVisuals().size(), 1u);
    EXPECT_EQ(host.m_gridFrame->GetVisuals()[0], host.m_gridBuilder);
    EXPECT_EQ(host.m_gridBuilder->GetName(), "grid");
    EXPECT_EQ(host.m_gridBuilder->GetQuality(), 64u);
    EXPECT_TRUE(host.m_sceneBuilt);
    EXPECT_EQ(host.m_objectCounter, 0);
}

TEST_F(SceneBuild, RootHoldsTheFinalMeshAndFiveFrames)
{
    ASSERT_TRUE(built);
    EXPECT_EQ(root->GetSceneBackground() & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(root->GetVisuals().size(), 1u);
    EXPECT_EQ(root->GetVisuals()[0], host.m_finalMesh);
    EXPECT_EQ(host.m_finalMesh->GetName(), "finalMesh");
    EXPECT_EQ(host.m_finalMesh->GetVertexCount(), 0);

    const auto& children = root->GetChildren();
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0], host.m_sceneGroup);
    EXPECT_EQ(children[1], host.m_markerFrame);
    EXPECT_EQ(children[2], host.m_cubeHolder);
    EXPECT_EQ(children[4], host.m_camera);
    for (std::size_t i : {0u, 1u, 3u})
        EXPECT_EQ(children[i]->GetName(), "") << "child " << i;
    EXPECT_TRUE(host.m_sceneGroup->GetVisuals().empty());
    EXPECT_TRUE(host.m_markerFrame->GetVisuals().empty());

    // "frame1" holds the red cube builder; the unnamed cube frame at the origin holds its mesh.
    EXPECT_EQ(host.m_cubeHolder->GetName(), "frame1");
    EXPECT_EQ(host.m_cubeFrame, host.m_cubeHolder);
    ExpectNear(host.m_cubeHolder->GetPosition(nullptr), {-3, -3, 3}, "frame1");
    ASSERT_EQ(host.m_cubeHolder->GetVisuals().size(), 1u);
    EXPECT_EQ(host.m_cubeHolder->GetVisuals()[0], host.m_cubeBuilder);
    EXPECT_EQ(host.m_cubeBuilder->GetName(), "cube");
    EXPECT_EQ(host.m_cubeBuilderCopy.lock(), host.m_cubeBuilder);
    EXPECT_EQ(host.m_cubeBuilder->GetColor(), 0xFFFF0000u);
    ASSERT_TRUE(host.m_cubeBuilder->GetMaterial());
    EXPECT_FLOAT_EQ(host.m_cubeBuilder->GetMaterial()->GetPower(), 10.0f);

    const auto& cubeFrame = children[3];
    ExpectNear(cubeFrame->GetPosition(nullptr), {0, 0, 0}, "unnamed cube frame");
    ASSERT_EQ(cubeFrame->GetVisuals().size(), 1u);
    EXPECT_EQ(cubeFrame->GetVisuals()[0], host.m_cubeMesh);
    EXPECT_EQ(host.m_cubeMesh->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(host.m_cubeMesh->GetVertexCount(), 8);

    // Scratch objects are gone once the build is done.
    EXPECT_FALSE(host.m_scratchBuilder);
    EXPECT_FALSE(host.m_scratchMaterial);
}

TEST_F(SceneBuild, LightAndMarkerTravelWithTheCamera)
{
    ASSERT_TRUE(built);
    ASSERT_EQ(host.m_camera->GetLights().size(), 1u);
    EXPECT_EQ(host.m_camera->GetLights()[0], host.m_light);
    EXPECT_EQ(host.m_light->GetName(), "light1");
    EXPECT_EQ(host.m_light->GetType(), rm::LightType::Directional);
    EXPECT_EQ(host.m_light->GetColor(), (rm::ColorRGB{1, 1, 1}));

    ASSERT_TRUE(host.m_cameraMarkerFrame);
    EXPECT_EQ(host.m_cameraMarkerFrame->GetParent(), host.m_camera);
    ExpectNear(host.m_cameraMarkerFrame->GetPosition(host.m_camera), {0, 0, -1}, "marker behind the camera");
    rm::Vector direction, up;
    host.m_cameraMarkerFrame->GetOrientation(root, direction, up);
    const float s = 1.0f / std::sqrt(3.0f);
    ExpectNear(direction, {-s, -s, s}, "marker direction");
    ASSERT_EQ(host.m_cameraMarkerFrame->GetVisuals().size(), 1u);
    const auto& marker = host.m_cameraMarkerFrame->GetVisuals()[0];
    EXPECT_EQ(marker->GetName(), "cammesh");
    EXPECT_EQ(marker->GetQuality(), 128u);
    EXPECT_EQ(marker->GetVertexCount(), 33);

    // Camera frames follow the camera.
    host.m_camera->SetPosition(nullptr, 5, 6, 7);
    ExpectNear(host.m_gridFrame->GetPosition(nullptr), {5, 6, 88}, "grid frame after a camera move");
    ExpectNear(host.m_cameraMarkerFrame->GetPosition(nullptr), {5, 6, 6}, "marker after a camera move");
}

TEST(SceneBuildFailure, MissingRootStopsWithItsMessage)
{
    ui::ScriptedResponder responder;
    CSceneView host;
    EXPECT_FALSE(host.BuildScene(nullptr, rm::RM::Create()));
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, " scene group creation failed ");
    EXPECT_EQ(responder.messages[0].caption, " error ");
    EXPECT_EQ(responder.messages[0].owner, nullptr);
    EXPECT_FALSE(host.m_sceneBuilt);
}

TEST(DepthFlags, PublishedBitDepthFlags)
{
    const std::pair<int, std::uint32_t> cases[] = {{1, 0x4000}, {2, 0x2000}, {4, 0x1000}, {8, 0x800},
                                                   {16, 0x400}, {24, 0x200}, {32, 0x100}, {15, 0},
                                                   {0, 0},      {64, 0}};
    for (const auto& [bits, flag] : cases)
        EXPECT_EQ(CSceneView::DepthFlagForBits(bits), flag) << bits;
}

} // namespace
