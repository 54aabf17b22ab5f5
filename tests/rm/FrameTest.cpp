/*
 * Tests the rm Frame hierarchy: positions and orientations are written and read relative to a
 * reference frame, and a null reference means world coordinates. Reparenting and deleting children
 * are checked to keep each frame's world transform and to reject cycles. Move is checked to
 * advance a whole subtree by each frame's rotation and velocity, scaled by the time step. LookAt
 * is tested under each constraint and inside a tilted reference frame, followed by a frame's
 * visuals, lights, name and background, and by the vector and colour helpers.
 */
#include "RmTestSupport.h"

#include <cmath>
#include <numbers>

using namespace rm;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A parent at (10, 0, 0) looking along +x, with a child.
struct ParentChild : ::testing::Test {
    // Members are created in declaration order, so the scene exists before the parent and the
    // parent before the child.
    std::shared_ptr<Frame> scene = Frame::Create();
    std::shared_ptr<Frame> parent = Frame::Create(scene);
    std::shared_ptr<Frame> child = Frame::Create(parent);
    void SetUp() override
    {
        ASSERT_EQ(parent->SetPosition(nullptr, 10, 0, 0), OK);
        // Direction (1, 0, 0) and up (0, 1, 0) make the parent's z axis world +x, and since x = y
        // × z, its x axis is world −z.
        ASSERT_EQ(parent->SetOrientation(nullptr, 1, 0, 0, 0, 1, 0), OK);
    }
};

TEST_F(ParentChild, PositionIsReadAndWrittenInTheReferenceFrame)
{
    ASSERT_EQ(child->SetPosition(parent, 0, 0, 5), OK);
    // An offset of 5 along the parent's z, which is world +x, added to the parent's 10 gives world
    // (15, 0, 0); reading relative to the scene root gives the same value as reading in world.
    EXPECT_TRUE(Near(child->GetPosition(nullptr), {15, 0, 0}));
    EXPECT_TRUE(Near(child->GetPosition(parent), {0, 0, 5}));
    EXPECT_TRUE(Near(child->GetPosition(scene), {15, 0, 0}));

    ASSERT_EQ(child->SetPosition(nullptr, 0, 0, 0), OK); // null reference: world
    EXPECT_TRUE(Near(child->GetPosition(nullptr), {0, 0, 0}));
    // Parent's axes: x = (0, 0, -1), z = (1, 0, 0); the world origin is 10 units behind it.
    EXPECT_TRUE(Near(child->GetPosition(parent), {0, 0, -10}));
    // The child sits at the world origin with the parent's axes, and the parent lies 10 along
    // world +x, which is that frame's z, so the result is (0, 0, 10).
    EXPECT_TRUE(Near(parent->GetPosition(child), {0, 0, 10}));
}

TEST_F(ParentChild, NewChildStartsAtItsParentsOrigin)
{
    // A frame created under a parent is appended to its children at zero offset and takes the
    // parent's orientation.
    auto late = Frame::Create(parent);
    EXPECT_TRUE(Near(late->GetPosition(parent), {0, 0, 0}));
    EXPECT_TRUE(Near(late->GetPosition(nullptr), {10, 0, 0}));
    Vector dir, up;
    late->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {1, 0, 0}));
    EXPECT_EQ(late->GetParent(), parent);
    EXPECT_EQ(parent->GetChildren().back(), late);
}

TEST_F(ParentChild, OrientationIsReadAndWrittenInTheReferenceFrame)
{
    Vector dir, up;
    child->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {1, 0, 0})); // inherits the parent's
    EXPECT_TRUE(Near(up, {0, 1, 0}));

    // World +z in the parent's axes: its x axis is −z, which gives −1, and its y and z axes give
    // 0, so the direction reads (−1, 0, 0).
    ASSERT_EQ(child->SetOrientation(nullptr, 0, 0, 1, 0, 1, 0), OK);
    child->GetOrientation(parent, dir, up);
    EXPECT_TRUE(Near(dir, {-1, 0, 0}));
    child->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {0, 0, 1}));

    // A direction of any length and an up vector that is not perpendicular are accepted.
    ASSERT_EQ(child->SetOrientation(nullptr, 0, 0, 3, 0, 1, 1), OK);
    // Direction (0, 0, 3) is normalised to (0, 0, 1), and up (0, 1, 1) loses its part along the
    // direction and is normalised to (0, 1, 0).
    child->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {0, 0, 1}));
    EXPECT_TRUE(Near(up, {0, 1, 0}));

    // A zero direction, or an up parallel to the direction such as (0, 1, 0) with (0, 2, 0),
    // leaves no orientation to build and returns ERR_BADVALUE.
    EXPECT_EQ(child->SetOrientation(nullptr, 0, 0, 0, 0, 1, 0), ERR_BADVALUE);
    EXPECT_EQ(child->SetOrientation(nullptr, 0, 1, 0, 0, 2, 0), ERR_BADVALUE);
}

TEST_F(ParentChild, ReparentingKeepsTheWorldTransform)
{
    ASSERT_EQ(child->SetPosition(parent, 1, 2, 3), OK);
    const Vector before = child->GetPosition(nullptr);
    Vector dirBefore, upBefore;
    child->GetOrientation(nullptr, dirBefore, upBefore);

    // AddChild on a frame that already has a parent moves it, taking it out of the old parent's
    // children while its world position and axes stay as they were.
    ASSERT_EQ(scene->AddChild(child), OK);
    EXPECT_EQ(child->GetParent(), scene);
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_TRUE(Near(child->GetPosition(nullptr), before));
    Vector dir, up;
    child->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, dirBefore));
    EXPECT_TRUE(Near(up, upBefore));

    // The scene is an ancestor of the child, so making the scene a child of the child, or the
    // child a child of itself, would form a cycle.
    EXPECT_EQ(child->AddChild(scene), ERR_BADVALUE); // no cycles
    EXPECT_EQ(child->AddChild(child), ERR_BADVALUE);
    // The child no longer belongs to the parent after the move, so deleting it from there finds
    // nothing.
    EXPECT_EQ(parent->DeleteChild(child), ERR_NOTFOUND);
    ASSERT_EQ(scene->DeleteChild(child), OK);
    // A deleted child becomes its own root and keeps its world position.
    EXPECT_EQ(child->GetScene(), child);
    EXPECT_TRUE(Near(child->GetPosition(nullptr), before));
}

TEST_F(ParentChild, TransformAndInverseTransformRoundTrip)
{
    ASSERT_EQ(child->SetPosition(parent, 1, 2, 3), OK);
    ASSERT_EQ(child->SetOrientation(parent, 0.3f, -0.2f, 1, 0.1f, 1, 0), OK);
    const Vector local{4, -5, 6};
    // Transform maps a point from the child's local coordinates to world and InverseTransform maps
    // it back; the tilted, non-unit direction set above makes the mapping non-trivial.
    const Vector world = child->Transform(local);
    EXPECT_TRUE(Near(child->InverseTransform(world), local));
    EXPECT_TRUE(Near(child->Transform({0, 0, 0}), child->GetPosition(nullptr)));
    // The parent's origin seen from the child is the parent's world position.
    EXPECT_TRUE(Near(parent->Transform(child->GetPosition(parent)), child->GetPosition(nullptr)));
}

TEST(FrameMotion, MoveAppliesRotationAndVelocityToTheWholeSubtree)
{
    auto scene = Frame::Create();
    auto parent = Frame::Create(scene);
    auto child = Frame::Create(parent);
    ASSERT_EQ(child->SetPosition(parent, 0, 0, 5), OK);
    // A quarter turn about +y per time unit turns +z towards +x.
    ASSERT_EQ(parent->SetRotation(nullptr, 0, 1, 0, kPi / 2), OK);
    // The velocity is given in the parent's axes, and false keeps it from turning with the
    // rotation, as the next test shows.
    ASSERT_EQ(child->SetVelocity(parent, 0, 1, 0, false), OK);

    // Move on the scene advances every frame below it: the parent's direction turns from +z to +x,
    // the child's offset (0, 0, 5) turns with it to (5, 0, 0), and its velocity (0, 1, 0) for one
    // time unit adds 1 along y.
    ASSERT_EQ(scene->Move(1.0f), OK);
    Vector dir, up;
    parent->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {1, 0, 0}));
    EXPECT_TRUE(Near(up, {0, 1, 0}));
    EXPECT_TRUE(Near(parent->GetPosition(nullptr), {0, 0, 0}));
    // The child is carried round by its parent and moves by its own velocity.
    EXPECT_TRUE(Near(child->GetPosition(nullptr), {5, 1, 0}));

    Vector axis;
    float theta = 0;
    // GetRotation returns the axis and the angle per time unit as they were set.
    parent->GetRotation(nullptr, axis, theta);
    EXPECT_TRUE(Near(axis, {0, 1, 0}));
    EXPECT_FLOAT_EQ(theta, kPi / 2);

    // Stopping: angle 0 and zero velocity.
    ASSERT_EQ(parent->SetRotation(nullptr, 0, 1, 0, 0), OK);
    ASSERT_EQ(child->SetVelocity(nullptr, 0, 0, 0, false), OK);
    ASSERT_EQ(scene->Move(1.0f), OK);
    EXPECT_TRUE(Near(child->GetPosition(nullptr), {5, 1, 0}));
}

TEST(FrameMotion, VelocityWithRotationTurnsWithTheFrame)
{
    // The same quarter-turn rotation and velocity (0, 0, 1) run for two time units, once with the
    // velocity fixed and once with it turning with the frame.
    for (const bool withRotation : {false, true}) {
        SCOPED_TRACE(withRotation);
        auto frame = Frame::Create();
        ASSERT_EQ(frame->SetRotation(nullptr, 0, 1, 0, kPi / 2), OK);
        ASSERT_EQ(frame->SetVelocity(nullptr, 0, 0, 1, withRotation), OK);
        ASSERT_EQ(frame->Move(1.0f), OK);
        ASSERT_EQ(frame->Move(1.0f), OK);
        // Each Move turns the velocity before adding it, so the steps are (1, 0, 0) and then (0,
        // 0, −1), which sum to (1, 0, −1); without turning, two steps of +z give (0, 0, 2).
        if (withRotation) {
            // The velocity turns to +x, then to -z.
            EXPECT_TRUE(Near(frame->GetPosition(nullptr), {1, 0, -1}));
            EXPECT_TRUE(Near(frame->GetVelocity(nullptr), {0, 0, -1}));
        } else {
            EXPECT_TRUE(Near(frame->GetPosition(nullptr), {0, 0, 2}));
        }
    }
}

TEST(FrameMotion, MoveScalesWithDeltaAndSurvivesManySmallTurns)
{
    auto frame = Frame::Create();
    // π/1800 per unit over 3600 units is one full turn about z, so the axes end where they began;
    // the velocity of 0.5 along x does not turn, and adds 3600 × 0.5 = 1800.
    ASSERT_EQ(frame->SetRotation(nullptr, 0, 0, 1, kPi / 1800), OK);
    ASSERT_EQ(frame->SetVelocity(nullptr, 0.5f, 0, 0, false), OK);
    for (int i = 0; i < 3600; ++i)
        ASSERT_EQ(frame->Move(1.0f), OK);
    Vector dir, up;
    frame->GetOrientation(nullptr, dir, up);
    // The 1e-3 tolerance allows for the error that builds up over 3600 small rotations.
    EXPECT_TRUE(Near(up, {0, 1, 0}, 1e-3f)); // a full turn, still orthonormal
    EXPECT_TRUE(Near(dir, {0, 0, 1}, 1e-3f));
    EXPECT_NEAR(frame->GetPosition(nullptr).x, 1800.0f, 0.05f);

    auto half = Frame::Create();
    // The axis (π, 0, 0) has length π, but only its direction counts; Move(π) at 1 radian per unit
    // is a half turn about x, which flips up (0, 1, 0) to (0, −1, 0) and direction (0, 0, 1) to
    // (0, 0, −1).
    ASSERT_EQ(half->SetRotation(nullptr, kPi, 0, 0, 1.0f), OK); // axis need not be a unit
    ASSERT_EQ(half->Move(kPi), OK);
    half->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(up, {0, -1, 0}));
    EXPECT_TRUE(Near(dir, {0, 0, -1}));
    // A zero axis has no direction and is rejected.
    EXPECT_EQ(half->SetRotation(nullptr, 0, 0, 0, 1.0f), ERR_BADVALUE);
}

// One LookAt case: the camera's world position, the constraint, and the expected world direction
// and up.
struct LookAtCase {
    Vector from;
    int constraint;
    Vector dir, up;
};

TEST(FrameLookAt, EachConstraintGivesItsOrientation)
{
    const LookAtCase cases[] = {
        {{0, 0, -81}, CONSTRAIN_Z, {0, 0, 1}, {0, 1, 0}},
        {{0, 0, 81}, CONSTRAIN_Z, {0, 0, -1}, {0, 1, 0}},
        {{-81, 0, 0}, CONSTRAIN_X, {1, 0, 0}, {0, 1, 0}},
        {{81, 0, 0}, CONSTRAIN_X, {-1, 0, 0}, {0, -1, 0}}, // upside down
        {{0, -81, 0}, CONSTRAIN_Y, {0, 1, 0}, {0, 0, 1}},
        {{0, 81, 0}, CONSTRAIN_Y, {0, -1, 0}, {0, 0, 1}},
        {{0, 81, 0}, CONSTRAIN_Z, {0, -1, 0}, {0, 0, 1}},
        {{-81, 0, 0}, CONSTRAIN_Z, {1, 0, 0}, {0, 1, 0}},
    };
    // Each camera looks at the scene root at the world origin from 81 units along one axis, so the
    // expected direction is the unit vector back towards the origin.
    for (const LookAtCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " constraint " << c.constraint);
        auto scene = Frame::Create();
        auto camera = Frame::Create(scene);
        ASSERT_EQ(camera->SetPosition(nullptr, c.from.x, c.from.y, c.from.z), OK);
        ASSERT_EQ(camera->LookAt(scene, nullptr, c.constraint), OK);
        Vector dir, up;
        camera->GetOrientation(nullptr, dir, up);
        EXPECT_TRUE(Near(dir, c.dir));
        EXPECT_TRUE(Near(up, c.up));
    }
}

TEST(FrameLookAt, ConstraintsKeepTheirAxisPlanesAndHalfTurnRightsTheView)
{
    auto scene = Frame::Create();
    auto camera = Frame::Create(scene);
    const Vector from{12, 7, -20};
    // The target is the scene origin, so the expected direction is the camera's position negated
    // and normalised.
    const Vector toTarget = VectorNormalize(VectorScale(from, -1));
    Vector dir, up;
    for (int constraint : {CONSTRAIN_Z, CONSTRAIN_Y, CONSTRAIN_X}) {
        SCOPED_TRACE(constraint);
        ASSERT_EQ(camera->SetPosition(nullptr, from.x, from.y, from.z), OK);
        // The camera is repositioned in each iteration, and LookAt replaces the orientation left
        // by the previous constraint.
        ASSERT_EQ(camera->LookAt(scene, nullptr, constraint), OK);
        camera->GetOrientation(nullptr, dir, up);
        EXPECT_TRUE(Near(dir, toTarget));
        // The camera's x axis, taken as up × direction, in the same way that the parent's x axis
        // follows from its other axes.
        const Vector right = VectorCrossProduct(up, dir);
        // The axis kept in a plane: x level for Z, x in the x-y plane for Y, up there for X.
        const float kept = constraint == CONSTRAIN_Z ? right.y : constraint == CONSTRAIN_Y ? right.z : up.z;
        EXPECT_NEAR(kept, 0, 1e-5);
    }
    EXPECT_EQ(camera->LookAt(scene, nullptr, 3), ERR_BADVALUE);
    EXPECT_EQ(camera->LookAt(nullptr, nullptr, CONSTRAIN_Z), ERR_BADVALUE);

    // Looking along -x with the X constraint, then a half turn about world x: upright again.
    ASSERT_EQ(camera->SetPosition(nullptr, 81, 0, 0), OK);
    // From (81, 0, 0) with the X constraint, the camera looks along −x with up (0, −1, 0), as in
    // the table above; a half turn about x keeps the direction and flips up back to +y, and the
    // position stays because no velocity is set.
    ASSERT_EQ(camera->LookAt(scene, nullptr, CONSTRAIN_X), OK);
    ASSERT_EQ(camera->SetRotation(nullptr, kPi, 0, 0, 1.0f), OK);
    ASSERT_EQ(camera->Move(kPi), OK);
    camera->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {-1, 0, 0}));
    EXPECT_TRUE(Near(up, {0, 1, 0}));
    EXPECT_TRUE(Near(camera->GetPosition(nullptr), {81, 0, 0}));
}

TEST(FrameLookAt, WorksInAReferenceFrame)
{
    auto scene = Frame::Create();
    auto tilted = Frame::Create(scene);
    ASSERT_EQ(tilted->SetOrientation(nullptr, 0, 1, 0, 0, 0, -1), OK); // its z is world +y
    auto camera = Frame::Create(scene);
    auto target = Frame::Create(scene);
    ASSERT_EQ(target->SetPosition(nullptr, 0, 50, 0), OK);
    // The target at (0, 50, 0) lies along the tilted frame's z from the origin, so with the Z
    // constraint applied in that frame's axes the camera looks along its z with its y as up; in
    // world terms that is +y with up (0, 0, −1).
    ASSERT_EQ(camera->LookAt(target, tilted, CONSTRAIN_Z), OK);
    Vector dir, up;
    camera->GetOrientation(tilted, dir, up);
    EXPECT_TRUE(Near(dir, {0, 0, 1}));
    EXPECT_TRUE(Near(up, {0, 1, 0}));
    camera->GetOrientation(nullptr, dir, up);
    EXPECT_TRUE(Near(dir, {0, 1, 0}));
    EXPECT_TRUE(Near(up, {0, 0, -1}));
}

TEST(FrameContents, VisualsLightsNamesAndBackground)
{
    auto scene = Frame::Create();
    auto child = Frame::Create(scene);
    auto mesh = MeshBuilder::Create();
    auto light = Light::Create(LightType::Directional, 1, 1, 1);
    EXPECT_EQ(child->AddVisual(mesh), OK);
    // Adding the same mesh twice keeps a single entry, so the first delete removes it and the
    // second finds nothing.
    EXPECT_EQ(child->AddVisual(mesh), OK);
    EXPECT_EQ(child->GetVisuals().size(), 1u);
    EXPECT_EQ(child->DeleteVisual(mesh), OK);
    EXPECT_EQ(child->DeleteVisual(mesh), ERR_NOTFOUND);
    // A null visual is rejected with ERR_BADOBJECT rather than ERR_BADVALUE.
    EXPECT_EQ(child->AddVisual(nullptr), ERR_BADOBJECT);
    EXPECT_EQ(child->AddLight(light), OK);
    EXPECT_EQ(child->GetLights().size(), 1u);
    EXPECT_EQ(child->DeleteLight(light), OK);

    child->SetName("m_camera");
    EXPECT_EQ(child->GetName(), "m_camera");
    EXPECT_EQ(child->GetScene(), scene);
    // The background is set through the child but applies to the child's scene root, which is
    // where it is read back.
    EXPECT_EQ(child->SetSceneBackground(0xFFFFFF), OK);
    EXPECT_EQ(scene->GetSceneBackground(), 0xFFFFFFu);
}

TEST(VectorHelpers, RotateAndColours)
{
    EXPECT_TRUE(Near(VectorRotate({0, 0, 1}, {0, 1, 0}, kPi / 2), {1, 0, 0}));
    // Neither the vector nor the axis needs unit length: (0, 0, 2) rotated about (0, 3, 0) still
    // gives the unit vector (1, 0, 0).
    EXPECT_TRUE(Near(VectorRotate({0, 0, 2}, {0, 3, 0}, kPi / 2), {1, 0, 0})); // unit result
    // +y turned a quarter turn about +z goes to −x, the right-hand direction.
    EXPECT_TRUE(Near(VectorRotate({0, 1, 0}, {0, 0, 1}, kPi / 2), {-1, 0, 0}));
    // Colours pack alpha, red, green and blue from the top byte down, and CreateColorRGB sets
    // alpha to 1; an alpha of 0.5 becomes 0x7F, because 0.5 × 255 = 127.5 is taken down to 127.
    EXPECT_EQ(CreateColorRGB(1, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(CreateColorRGBA(0, 0, 1, 0.5f), 0x7F0000FFu);
    EXPECT_FLOAT_EQ(ColorGetGreen(0xFF00FF00), 1.0f);
    // Channel bytes map back by dividing by 255, so 0x80 gives 128/255.
    EXPECT_FLOAT_EQ(ColorGetAlpha(0x80000000), 128 / 255.0f);
}

} // namespace
