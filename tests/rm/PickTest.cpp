#include "SceneFixture.h"

using namespace rm;

namespace {

struct PickScene : SceneFixture {
    std::shared_ptr<MeshBuilder> nearQuad = MakeQuad(20, 0, 0xFFFF0000, RENDER_UNLITFLAT);
    std::shared_ptr<MeshBuilder> farQuad = MakeQuad(30, 10, 0xFF0000FF, RENDER_UNLITFLAT);
    std::shared_ptr<Frame> holder;

    void SetUp() override
    {
        SceneFixture::SetUp();
        nearQuad->SetName("12");
        farQuad->SetName("grid");
        holder = factory->CreateFrame(scene);
        holder->AddVisual(farQuad); // added first, found second
        scene->AddVisual(nearQuad);
    }
};

TEST_F(PickScene, HitsComeNearestFirst)
{
    std::vector<PickHit> hits;
    ASSERT_EQ(viewport->Pick(175, 175, hits), OK);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].visual, nearQuad);
    EXPECT_EQ(hits[0].visual->GetName(), "12");
    EXPECT_EQ(hits[0].frame, scene);
    EXPECT_EQ(hits[0].faceIndex, 0);
    EXPECT_NEAR(hits[0].distance, 81.0f, 1e-3);
    EXPECT_TRUE(Near(hits[0].position, {0, 0, 0}, 1e-3f));
    EXPECT_EQ(hits[1].visual, farQuad);
    EXPECT_EQ(hits[1].frame, holder);
    EXPECT_NEAR(hits[1].distance, 91.0f, 1e-3);
}

TEST_F(PickScene, OnlyTheLargerQuadOutsideTheSmaller)
{
    // 25 units right of centre on the far plane: 25 / 91 * 350 px, beyond the near quad's edge
    // at 20 / 81 * 350 px.
    const int x = 175 + int(25.0f / 91.0f * 350.0f);
    std::vector<PickHit> hits;
    ASSERT_EQ(viewport->Pick(x, 175, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].visual, farQuad);
    EXPECT_NEAR(hits[0].position.z, 10.0f, 1e-3);
}

TEST_F(PickScene, MissesAndWhatIsNotOnTheScreen)
{
    std::vector<PickHit> hits;
    ASSERT_EQ(viewport->Pick(3, 3, hits), OK);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(viewport->Pick(350, 10, hits), ERR_BADVALUE);
    EXPECT_EQ(viewport->Pick(-1, 10, hits), ERR_BADVALUE);

    // Behind the camera, and beyond the back plane: not picked.
    holder->SetPosition(nullptr, 0, 0, -200);
    ASSERT_EQ(viewport->Pick(175, 175, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    holder->SetPosition(nullptr, 0, 0, 600);
    ASSERT_EQ(viewport->Pick(175, 175, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].visual, nearQuad);
}

TEST_F(PickScene, FollowsFramesAndTheFaceHit)
{
    // Two faces side by side in a frame that the camera looks at from the side.
    auto strip = MeshBuilder::Create();
    const Vector vertices[] = {{0, -1, -1}, {0, 1, -1}, {0, 1, 0}, {0, -1, 0}, {0, 1, 1}, {0, -1, 1}};
    const std::uint32_t faces[] = {4, 0, 1, 2, 3, 4, 3, 2, 4, 5, 0};
    ASSERT_EQ(strip->AddFaces(vertices, {}, faces), OK);
    auto side = factory->CreateFrame(scene);
    side->AddVisual(strip);
    side->SetPosition(nullptr, 50, 0, 0);
    scene->DeleteVisual(nearQuad);
    holder->DeleteVisual(farQuad);

    std::vector<PickHit> hits;
    ASSERT_EQ(scene->RayPick(nullptr, {0, 0, 0.5f}, {1, 0, 0}, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].faceIndex, 1);
    EXPECT_TRUE(Near(hits[0].position, {50, 0, 0.5f}));
    EXPECT_FLOAT_EQ(hits[0].distance, 50.0f);
    ASSERT_EQ(scene->RayPick(nullptr, {0, 0, -0.5f}, {1, 0, 0}, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].faceIndex, 0);
    // The ray in the frame's own coordinates.
    ASSERT_EQ(scene->RayPick(side, {-5, 0, 0.5f}, {2, 0, 0}, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0].distance, 5.0f);
    ASSERT_EQ(scene->RayPick(nullptr, {0, 0, 0.5f}, {-1, 0, 0}, hits), OK);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(scene->RayPick(nullptr, {0, 0, 0}, {0, 0, 0}, hits), ERR_BADVALUE);
}

TEST_F(PickScene, BoxesKeptForPickingFollowEditsAndMovedFrames)
{
    // Right of the near quad only the far quad is met.
    const int x = 175 + int(25.0f / 91.0f * 350.0f);
    std::vector<PickHit> hits;
    ASSERT_EQ(viewport->Pick(x, 175, hits), OK);
    ASSERT_EQ(hits.size(), 1u);

    // The near quad's right edge pulled out to x = 30 reaches the ray.
    nearQuad->SetVertex(2, 30, 20, 0);
    nearQuad->SetVertex(3, 30, -20, 0);
    ASSERT_EQ(viewport->Pick(x, 175, hits), OK);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].visual, nearQuad);
    EXPECT_EQ(hits[1].visual, farQuad);

    // The far quad's frame moved aside takes it out of the ray; its vertices moved back bring it in.
    holder->SetPosition(nullptr, 100, 0, 0);
    ASSERT_EQ(viewport->Pick(x, 175, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].visual, nearQuad);
    farQuad->Translate(-100, 0, 0);
    ASSERT_EQ(viewport->Pick(x, 175, hits), OK);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].visual, farQuad);

    // Emptied, a visual has no box and is not met.
    nearQuad->Empty();
    ASSERT_EQ(viewport->Pick(x, 175, hits), OK);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].visual, farQuad);
}

} // namespace
