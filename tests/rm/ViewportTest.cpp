/*
 * Checks the viewport's projection in the fixture scene: camera at z = -81, a 350 x 350 device,
 * front 1, field 0.5, back 500. Transform maps a world point to homogeneous screen coordinates
 * whose w is its camera-space depth. InverseTransform maps screen coordinates back to world, with
 * depth 0 on the front plane and depth 1 on the back plane. Round trips with a moved and turned
 * camera check that the two agree, and the setters and factory calls must refuse bad values.
 */
#include "SceneFixture.h"

#include <cmath>

using namespace rm;

namespace {

using ViewportProjection = SceneFixture;

// With front 1 and field 0.5, a point at camera-space (x, y, z) lands at
// 175 + (x / z) * (1 / 0.5) * 175 across and 175 - (y / z) * 350 down.
TEST_F(ViewportProjection, GridLinesAreAbout43PixelsApart)
{
    EXPECT_FLOAT_EQ(viewport->GetFront(), 1.0f);
    EXPECT_FLOAT_EQ(viewport->GetField(), 0.5f);
    EXPECT_FLOAT_EQ(viewport->GetBack(), 500.0f);
    // A point 10 units off axis at depth 81 lands 10 / 81 * 350 = 43.21 pixels from the centre
    // 175.
    const float step = 10.0f / 81.0f * 350.0f; // 43.21
    for (int i = -4; i <= 4; ++i) {
        Vector4 s;
        ASSERT_EQ(viewport->Transform(s, {10.0f * i, 10.0f * i, 0}), OK);
        EXPECT_FLOAT_EQ(s.w, 81.0f);
        EXPECT_NEAR(s.x / s.w, 175.0f + i * step, 1e-3) << i;
        EXPECT_NEAR(s.y / s.w, 175.0f - i * step, 1e-3) << i; // y grows downwards
    }
    Vector4 corner;
    ASSERT_EQ(viewport->Transform(corner, {-40, 40, 0}), OK);
    // (-40, 40) gives 175 - 4 * 43.21 = 2.16 on both axes, since y grows downwards.
    EXPECT_NEAR(corner.x / corner.w, 2.16f, 0.01f);
    EXPECT_NEAR(corner.y / corner.w, 2.16f, 0.01f);
}

TEST_F(ViewportProjection, InverseTransformGivesThePointOnTheFrontPlane)
{
    Vector world;
    // The screen centre at depth 0 lies on the front plane, 1 unit ahead of the camera at -81.
    ASSERT_EQ(viewport->InverseTransform(world, {175, 175, 0, 1}), OK);
    EXPECT_TRUE(Near(world, {0, 0, -80}));

    // The ray from the camera through that point meets the grid plane on the grid corner.
    const float step = 10.0f / 81.0f * 350.0f;
    ASSERT_EQ(viewport->InverseTransform(world, {175 + 4 * step, 175 - 4 * step, 0, 1}), OK);
    EXPECT_NEAR(world.z, -80.0f, 1e-4);
    const Vector eye{0, 0, -81};
    // world is 1 unit from the eye along the ray, so scaling by 81 reaches the z = 0 grid plane.
    const Vector onGrid = VectorAdd(eye, VectorScale(VectorSubtract(world, eye), 81.0f));
    EXPECT_TRUE(Near(onGrid, {40, 40, 0}, 1e-3f));

    // Homogeneous input is divided by w; depth 1 is the back plane.
    ASSERT_EQ(viewport->InverseTransform(world, {350, 350, 0, 2}), OK);
    // (350, 350, 0) divided by w = 2 is the screen centre again.
    EXPECT_TRUE(Near(world, {0, 0, -80}));
    ASSERT_EQ(viewport->InverseTransform(world, {175, 175, 1, 1}), OK);
    // The back plane is 500 ahead of the camera: -81 + 500 = 419.
    EXPECT_TRUE(Near(world, {0, 0, 419}, 1e-2f));
    EXPECT_EQ(viewport->InverseTransform(world, {1, 1, 0, 0}), ERR_BADVALUE);
}

TEST_F(ViewportProjection, TransformRoundTripsWithATurnedCamera)
{
    ASSERT_EQ(camera->SetPosition(nullptr, 12, -7, -30), OK);
    ASSERT_EQ(camera->SetOrientation(nullptr, 0.2f, 0.1f, 1, 0, 1, 0.3f), OK);
    const Vector points[] = {{0, 0, 0}, {5, -3, 20}, {-30, 10, 100}};
    for (const Vector& p : points) {
        Vector4 s;
        ASSERT_EQ(viewport->Transform(s, p), OK);
        Vector back;
        ASSERT_EQ(viewport->InverseTransform(back, s), OK);
        EXPECT_TRUE(Near(back, p, 2e-3f)) << p;
    }
    Vector4 s;
    // The camera's own position has depth 0, so it cannot be divided by w.
    EXPECT_EQ(viewport->Transform(s, camera->GetPosition(nullptr)), ERR_BADVALUE);
}

TEST_F(ViewportProjection, SettersCheckTheirValues)
{
    EXPECT_EQ(viewport->SetBack(0.5f), ERR_BADVALUE);
    EXPECT_EQ(viewport->SetFront(0.0f), ERR_BADVALUE);
    EXPECT_EQ(viewport->SetFront(600.0f), ERR_BADVALUE);
    EXPECT_EQ(viewport->SetField(-1.0f), ERR_BADVALUE);
    EXPECT_EQ(viewport->SetCamera(nullptr), ERR_BADOBJECT);
    EXPECT_FLOAT_EQ(viewport->GetBack(), 500.0f);
    // 10 + 350 runs past the 350-pixel device.
    EXPECT_EQ(factory->CreateViewport(device, camera, 10, 10, 350, 350), nullptr); // does not fit
    EXPECT_EQ(factory->CreateViewport(nullptr, camera, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(viewport->ForceUpdate(0, 0, 350, 350), OK);
}

} // namespace
