// The keyboard commands on a scene without a device: the table of keys, their conditions on the
// modifier flags, the bounds of the speed, rotation-step and spacing keys, the preset views, the
// grid orbits and the edits of the final mesh.
#include "KeyboardSupport.h"

#include "platform/ui/KeyCodes.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"
#include "view/CameraMotion.h"

#include <algorithm>
#include <numbers>

namespace {

// One degree in radians, the step the start settings give; the motion table's spins and the
// rotation-step bounds below are written in it.
constexpr float kDegree = 0.017453292f;

// Builds a device-less scene on a fresh rm object for each test and applies the main window's
// start settings. It then wires the edit controller to the host, the point colour and the readout
// window, so that Ctrl keys for the model reach it. The expected numbers below, such as speed 0.1,
// the camera 81 units back and the 0.3 spacing label, all come from this state.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The modifier flags live in the shared TestLoops object, not in the fixture. Clearing
        // them here and in TearDown keeps a key left down by another test from changing which
        // commands fire.
        TestLoops().ModifierFlags() = {};
        rmObject = rm::RM::Create(TestGraphics());
        root = rmObject->CreateFrame(nullptr);
        // Every later step needs the camera and grid frame that BuildScene creates, so a failed
        // build ends the set-up here.
        ASSERT_TRUE(host.BuildScene(root, rmObject));
        host.SetSceneRoot(root);
        ApplyStartSettings(host);
        // The model keys reach the edit controller through the window's sink.
        editor.AttachView(&host);
        editor.AttachPointColour(&colour);
        // The readout window's sink forwards the model commands to this editor; without this call
        // the mesh turns and undo keys would have nowhere to go.
        window.AttachEditor(&editor);
    }
    void TearDown() override { TestLoops().ModifierFlags() = {}; }

    // Key downs get the window's sink, so they can write the readouts and reach the editor; key
    // ups get none.
    void Down(int vk) { HandleKeyDown(&host, vk, window.Sink()); }
    // Releases pass no sink, so a release can stop a motion but never rewrites a readout.
    void Up(int vk) { HandleKeyUp(&host, vk); }
    // Presses the modifiers, presses and releases the key (unless `hold`), releases the modifiers.
    void Chord(std::initializer_list<int> modifiers, int vk, bool hold = false)
    {
        // Modifiers are pressed in the listed order before the key and released in the same order
        // after it. With `hold` the key stays down, so a test can inspect state mid-press or
        // release it later under other modifiers.
        for (int m : modifiers)
            Down(m);
        Down(vk);
        if (!hold)
            Up(vk);
        for (int m : modifiers)
            Up(m);
    }
    // The camera's velocity, which the motion keys set and which every move of the root applies.
    rm::Vector Velocity() const { return host.Camera()->GetVelocity(nullptr); }
    // Rotation as axis times angle, so that (a, -t) and (-a, t) compare equal.
    rm::Vector Spin() const
    {
        // With a zero angle the product is the zero vector whatever axis comes back, so "no
        // rotation" compares equal to {}.
        rm::Vector axis;
        float angle = 0;
        host.Camera()->GetRotation(nullptr, axis, angle);
        return rm::VectorScale(axis, angle);
    }
    // Points of the model: vertices of the final mesh with their markers.
    void AddMeshVertices(std::initializer_list<rm::Vector> vertices)
    {
        // Placement goes through AddPoint as a user's placement would, so each vertex of the final
        // mesh also gets its model point and marker.
        PlacementTarget target{ host, model, colour, nullptr };
        for (const rm::Vector& v : vertices)
            ASSERT_EQ(AddPoint(target, { v.x, v.y, v.z }, { 0, 0 }), PlaceResult::Placed);
    }
    // Returns a copy, so before/after snapshots taken around a key stay independent of later
    // edits.
    std::vector<rm::Vector> MeshVertices() const { return host.FinalMesh()->Vertices(); }

    // The Alt+F4 test scripts its answer and reads the message boxes this records.
    ui::ScriptedResponder responder;
    ModelStore model;
    CClipTexture colour;
    // The editor takes the model at construction, so `model` must be declared above it, since
    // members are built in declaration order.
    CEditController editor{ model, nullptr };
    ReadoutWindow window;
    std::shared_ptr<rm::RM> rmObject;
    std::shared_ptr<rm::Frame> root;
    // Uses the same TestLoops object whose modifier flags SetUp and TearDown reset.
    CSceneView host{ TestLoops() };
};

// Each of Shift, Ctrl and Alt (VK_MENU) sets its own flag on its down message and clears only that
// flag on its up.
TEST_F(Keyboard, ModifierFlagsFollowTheirKeyMessages)
{
    Down(ui::VK_SHIFT);
    Down(ui::VK_CONTROL);
    Down(ui::VK_MENU);
    EXPECT_EQ(TestLoops().ModifierFlags().shift, 1);
    EXPECT_EQ(TestLoops().ModifierFlags().ctrl, 1);
    EXPECT_EQ(TestLoops().ModifierFlags().alt, 1);
    Up(ui::VK_CONTROL);
    EXPECT_EQ(TestLoops().ModifierFlags().ctrl, 0);
    EXPECT_EQ(TestLoops().ModifierFlags().shift, 1);
    Up(ui::VK_SHIFT);
    Up(ui::VK_MENU);
    EXPECT_EQ(TestLoops().ModifierFlags().shift + TestLoops().ModifierFlags().alt, 0);
}

struct MotionCase {
    int vk;
    rm::Vector velocity; // for speed 0.1
    rm::Vector spin;     // axis times angle, for a step of 1 degree
};

// Each case gives a key's velocity at speed 0.1 or its spin at a one-degree step. For example,
// Ctrl+Up sets velocity (0, 0, 0.1) and Ctrl+Page Up a spin of +t about z. Releasing the key
// brings both back to exactly zero, with tolerance 0.
TEST_F(Keyboard, CtrlKeysStartAMotionThatTheirReleaseStops)
{
    const float s = 0.1f, t = kDegree;
    const MotionCase cases[] = {
        {ui::VK_UP, {0, 0, s}, {}},           {ui::VK_DOWN, {0, 0, -s}, {}},
        {'I', {0, -s, 0}, {}},                {'K', {0, s, 0}, {}},
        {'J', {s, 0, 0}, {}},                 {'U', {-s, 0, 0}, {}},
        {ui::VK_PRIOR, {}, {0, 0, t}},        {ui::VK_HOME, {}, {0, 0, -t}},
        {ui::VK_NEXT, {}, {-t, 0, 0}},        {ui::VK_END, {}, {t, 0, 0}},
        {ui::VK_LEFT, {}, {0, -t, 0}},        {ui::VK_RIGHT, {}, {0, t, 0}},
    };
    for (const MotionCase& c : cases) {
        Down(ui::VK_CONTROL);
        Down(c.vk);
        ExpectVectorNear(Velocity(), c.velocity, "velocity", 1e-6f);
        ExpectVectorNear(Spin(), c.spin, "rotation", 1e-6f);
        Up(c.vk);
        ExpectVectorNear(Velocity(), {}, "stopped", 0);
        ExpectVectorNear(Spin(), {}, "stopped", 0);
        Up(ui::VK_CONTROL);

        // Without Ctrl, or with Alt as well, the key moves nothing.
        Chord({}, c.vk, true);
        // The key is pressed again while still held from the line above, this time under Ctrl+Alt;
        // Alt blocks the command just as a missing Ctrl does.
        Chord({ui::VK_CONTROL, ui::VK_MENU}, c.vk, true);
        ExpectVectorNear(Velocity(), {}, "no command", 0);
        ExpectVectorNear(Spin(), {}, "no command", 0);
        // One release for the key pressed twice above; it comes after the modifiers are up, so it
        // is a plain release.
        Up(c.vk);
    }
}

// Ctrl+Up sets velocity 0.1 along z. Each root->Move(1.0f) then advances the camera by that
// amount, so -81 becomes -80.8 after two moves and -80.7 after a third. Only the release of a
// flight key or of Insert stops the flight.
TEST_F(Keyboard, MotionsGoOnUntilAStopKeyIsReleased)
{
    // The flight is applied by every move of the scene, and releasing Ctrl first still stops it.
    Down(ui::VK_CONTROL);
    Down(ui::VK_UP);
    Up(ui::VK_CONTROL);
    root->Move(1.0f);
    root->Move(1.0f);
    // -81 + 2 × 0.1 = -80.8.
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), {0, 0, -80.8f}, "two frames of flight");
    Down('G'); // any other key: nothing
    Up('G');
    root->Move(1.0f);
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), {0, 0, -80.7f}, "still flying");
    Up(ui::VK_UP);
    root->Move(1.0f);
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), {0, 0, -80.7f}, "stopped on the arrow's release");

    // With Alt down, the release of a flight key stops nothing; Insert's release stops everything.
    Chord({ui::VK_CONTROL}, ui::VK_DOWN, true);
    Down(ui::VK_MENU);
    Up(ui::VK_DOWN);
    // With Alt down the Down arrow's release is ignored, so the -0.1 from Ctrl+Down remains.
    EXPECT_NEAR(Velocity().z, -0.1f, 1e-6f);
    Up(ui::VK_MENU);
    // Insert was never pressed; its release alone zeroes the velocity.
    Up(ui::VK_INSERT);
    EXPECT_EQ(Velocity().z, 0.0f);
}

// A key with no command still rewrites every readout from the host's last camera state and the
// grid frame's world position. In the table the y and z IDs of each triple are swapped relative to
// x, y, z order: position x = 1.5 goes to 1004, y = -2 to 1006 and z = 3.25 to 1005.
TEST_F(Keyboard, KeysWithoutCommandsStillRefreshTheReadouts)
{
    CSceneView::CameraState camera;
    camera.position = {1.5f, -2.0f, 3.25f};
    camera.rotationAxis = {0, 1, 0};
    camera.rotationAngle = 0.25f;
    camera.direction = {0, 0, 1};
    camera.up = {0, 1, 0};
    host.SetLastCamera(camera);
    // Set in world coordinates, so the grid readouts show 7, 8 and 9 even though the grid frame is
    // a child of the camera.
    host.GridFrame()->SetPosition(nullptr, 7, 8, 9);
    Down('G');
    const std::pair<int, const char*> expected[] = {
        {1004, "1.500000"}, {1006, "-2.000000"}, {1005, "3.250000"}, {1007, "0.000000"}, {1009, "1.000000"},
        {1008, "0.000000"}, {1018, "0.250000"},  {1010, "0.000000"}, {1012, "0.000000"}, {1011, "1.000000"},
        {1013, "0.000000"}, {1015, "1.000000"},  {1014, "0.000000"}, {1016, "7.000000"}, {1019, "8.000000"},
        {1017, "9.000000"},
    };
    for (const auto& [id, text] : expected)
        EXPECT_EQ(window.Text(id), text) << id;
    ExpectVectorNear(Velocity(), {}, "nothing moves", 0);
}

TEST_F(Keyboard, ClearPutsTheCameraBackWithoutTurningIt)
{
    host.Camera()->SetPosition(nullptr, 5, 6, 7);
    host.Camera()->SetOrientation(nullptr, 1, 0, 0, 0, 1, 0);
    // Clear sends the camera back to (0, 0, -81) but leaves the orientation set above, so the
    // direction stays (1, 0, 0).
    Down(ui::VK_CLEAR);
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), {0, 0, -81}, "position");
    rm::Vector direction, up;
    host.Camera()->GetOrientation(nullptr, direction, up);
    ExpectVectorNear(direction, {1, 0, 0}, "direction kept");
}

// Ctrl+; lowers the speed by 0.02 per press from 0.1: 0.08, 0.06, 0.04, 0.02, then it stays at
// 0.02. Ctrl+' has no upper bound, so 60 presses give 0.02 + 60 × 0.02 = 1.22. The label is
// rewritten with wider spacing than the window's start text, so the whole string is compared.
TEST_F(Keyboard, SpeedStepsDownToItsGuardAndUpWithoutBound)
{
    const char* expected[] = {"0.080000", "0.060000", "0.040000", "0.020000", "0.020000"};
    for (const char* value : expected) {
        Chord({ui::VK_CONTROL}, ui::VK_OEM_1);
        EXPECT_EQ(window.Text(1068), std::string("Camera:       Speed:   ") + value);
    }
    EXPECT_NEAR(host.CameraSpeed(), 0.02f, 1e-6f);
    for (int i = 0; i < 60; ++i)
        Chord({ui::VK_CONTROL}, ui::VK_OEM_7);
    EXPECT_NEAR(host.CameraSpeed(), 1.22f, 1e-4f);
    EXPECT_EQ(window.Text(1068), "Camera:       Speed:   1.220000");
    Chord({}, ui::VK_OEM_7); // without Ctrl: nothing
    EXPECT_NEAR(host.CameraSpeed(), 1.22f, 1e-4f);
}

// The step moves by one degree per press and stays between 2 and 180 degrees. From the start value
// of 1 degree, '[' is refused and the label is left untouched. Two hundred presses of ']' stop at
// 180 degrees (pi), and two hundred presses of '[' stop at 2 degrees.
TEST_F(Keyboard, RotationStepStaysBetweenTwoAnd180Degrees)
{
    const std::string before = window.Text(1069);
    Chord({ui::VK_CONTROL}, ui::VK_OEM_4);
    EXPECT_FLOAT_EQ(host.RotationStep(), kDegree) << "from 1 degree '[' does nothing";
    EXPECT_EQ(window.Text(1069), before);
    Chord({ui::VK_CONTROL}, ui::VK_OEM_6);
    EXPECT_EQ(window.Text(1069), "Camera:       Rotation: 2.000000");
    Chord({ui::VK_CONTROL}, ui::VK_OEM_4);
    EXPECT_EQ(window.Text(1069), "Camera:       Rotation: 2.000000") << "(2 - 1) / 1 is not above 1";
    for (int i = 0; i < 200; ++i)
        Chord({ui::VK_CONTROL}, ui::VK_OEM_6);
    EXPECT_EQ(window.Text(1069), "Camera:       Rotation: 180.000000");
    EXPECT_NEAR(host.RotationStep(), std::numbers::pi_v<float>, 1e-5f);
    for (int i = 0; i < 200; ++i)
        Chord({ui::VK_CONTROL}, ui::VK_OEM_4);
    EXPECT_EQ(window.Text(1069), "Camera:       Rotation: 2.000000");
    EXPECT_FLOAT_EQ(host.RotationStep(), 2 * kDegree);
}

// Each press moves the spacing by 0.02 from the number parsed out of the label, then writes both
// the stored value and the label: 0.30 becomes 0.32 with '.'. Two presses of ',' from that label
// give 0.28, even though the stored value was set to 5 in between.
TEST_F(Keyboard, SpacingKeysStepTheNumberTheLabelShows)
{
    Chord({ui::VK_CONTROL}, ui::VK_OEM_PERIOD);
    EXPECT_NEAR(host.ViewSpacing(), 0.32f, 1e-6f);
    EXPECT_EQ(window.Text(1067), "Spacing: 0.320000");
    // The label, not the stored value, is what the next step starts from.
    host.SetViewSpacing(5.0f);
    Chord({ui::VK_CONTROL}, ui::VK_OEM_COMMA);
    Chord({ui::VK_CONTROL}, ui::VK_OEM_COMMA);
    EXPECT_NEAR(host.ViewSpacing(), 0.28f, 1e-6f);
    EXPECT_EQ(window.Text(1067), "Spacing: 0.280000");
    // No bound: it goes to 0 and below.
    ui::SetControlText(&window, 1067, QStringLiteral("Spacing: 0.010000"));
    Chord({ui::VK_CONTROL}, ui::VK_OEM_COMMA);
    EXPECT_EQ(window.Text(1067), "Spacing: -0.010000");
    // A label that holds no number leaves everything as it was.
    ui::SetControlText(&window, 1067, QStringLiteral("Spacing: none"));
    Chord({ui::VK_CONTROL}, ui::VK_OEM_PERIOD);
    // The stored value is still the -0.01 from the previous step, because a label with no number
    // stops the command before anything is written.
    EXPECT_NEAR(host.ViewSpacing(), -0.01f, 1e-6f);
    EXPECT_EQ(window.Text(1067), "Spacing: none");
}

struct PresetCase {
    int key;
    rm::Vector position;
    rm::Vector direction;
};

// With Ctrl held, each digit key puts the camera 81 units from the origin on one axis, looking at
// the origin. The up vector stays perpendicular to the direction and no spin is left over. Alt is
// held too and changes nothing.
TEST_F(Keyboard, PresetViewsLookAtTheOriginFromTheSixAxes)
{
    const PresetCase cases[] = {
        {'2', {0, 0, 81}, {0, 0, -1}}, {'3', {-81, 0, 0}, {1, 0, 0}}, {'4', {81, 0, 0}, {-1, 0, 0}},
        {'5', {0, -81, 0}, {0, 1, 0}}, {'6', {0, 81, 0}, {0, -1, 0}}, {'1', {0, 0, -81}, {0, 0, 1}},
    };
    // '1' is the last case, so the grid-centre check after the loop sees view 1, the build's own
    // camera placement.
    for (const PresetCase& c : cases) {
        // After some flight, as a user would be.
        host.Camera()->SetPosition(nullptr, 3, -4, 12);
        Chord({ui::VK_CONTROL, ui::VK_MENU}, c.key); // Ctrl is enough, Alt does not matter
        ExpectVectorNear(host.Camera()->GetPosition(nullptr), c.position, "position");
        rm::Vector direction, up;
        host.Camera()->GetOrientation(nullptr, direction, up);
        ExpectVectorNear(direction, c.direction, "direction");
        EXPECT_NEAR(rm::VectorDotProduct(direction, up), 0.0f, 1e-5f);
        // The preset view is stored as the key's digit in float form, e.g. '3' - '0' = 3.
        EXPECT_EQ(host.PresetView(), float(c.key - '0'));
        ExpectVectorNear(Spin(), {}, "no rotation left", 1e-6f);
        if (c.key == '4') {
            ExpectVectorNear(up, {0, 1, 0}, "view 4 is turned upright", 1e-4f);
        }
        if (c.key == '1' || c.key == '2') {
            ExpectVectorNear(up, {0, 1, 0}, "up", 1e-4f);
        }
    }
    // The grid frame keeps 81 units in front: at view 1 the grid's centre is the origin again.
    ExpectVectorNear(host.GridFrame()->GetPosition(nullptr), {0, 0, 0}, "grid centre");
}

// A preset places the camera at the current grid distance, here 40 units. Ctrl+0 restores the
// distance to 81 without moving the camera, so the later check still finds it at 40.
TEST_F(Keyboard, GridDistanceResetAndPresetDistance)
{
    host.SetGridDistance(40.0f);
    Chord({ui::VK_CONTROL}, '2');
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), {0, 0, 40}, "preset at the grid distance");
    Chord({ui::VK_CONTROL}, '0');
    EXPECT_EQ(host.GridDistance(), 81.0f);
    // Without Ctrl, '2' is no preset, so the camera stays where the Ctrl+2 above put it.
    Chord({}, '2');
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), {0, 0, 40}, "no Ctrl, no preset");
}

// Ctrl+L and Ctrl+O each toggle their own lock, and switching one on clears the other; a second
// Ctrl+O clears the vertical lock and leaves both off.
TEST_F(Keyboard, LocksToggleAndExcludeEachOther)
{
    Chord({ui::VK_CONTROL}, 'L');
    EXPECT_TRUE(host.HorizontalLock());
    EXPECT_FALSE(host.VerticalLock());
    Chord({ui::VK_CONTROL}, 'O');
    EXPECT_TRUE(host.VerticalLock());
    EXPECT_FALSE(host.HorizontalLock());
    Chord({ui::VK_CONTROL}, 'O');
    EXPECT_FALSE(host.VerticalLock());
    EXPECT_FALSE(host.HorizontalLock());
    Chord({}, 'L');
    EXPECT_FALSE(host.HorizontalLock());
}

// With a 10-degree step, each case first returns to view 1, with the camera at (0, 0, -81) looking
// along +z and the grid centre at the origin. F/D turn about y, R/E about x (turning up as well),
// and V/C roll about z. The camera then sits at -81 times its new direction, so it stays 81 units
// from the unchanged grid centre.
TEST_F(Keyboard, OrbitsSwingTheCameraAroundTheGridCentre)
{
    const float t = 10 * kDegree;
    host.SetRotationStep(t);
    struct OrbitCase {
        int key;
        rm::Vector direction;
        rm::Vector up;
    };
    const OrbitCase cases[] = {
        {'F', rm::VectorRotate({0, 0, 1}, {0, 1, 0}, t), {0, 1, 0}},
        {'D', rm::VectorRotate({0, 0, 1}, {0, 1, 0}, -t), {0, 1, 0}},
        {'R', rm::VectorRotate({0, 0, 1}, {1, 0, 0}, t), rm::VectorRotate({0, 1, 0}, {1, 0, 0}, t)},
        {'E', rm::VectorRotate({0, 0, 1}, {1, 0, 0}, -t), rm::VectorRotate({0, 1, 0}, {1, 0, 0}, -t)},
        {'V', {0, 0, 1}, rm::VectorRotate({0, 1, 0}, {0, 0, 1}, t)},
        {'C', {0, 0, 1}, rm::VectorRotate({0, 1, 0}, {0, 0, 1}, -t)},
    };
    for (const OrbitCase& o : cases) {
        Chord({ui::VK_CONTROL}, '1');
        Chord({ui::VK_CONTROL}, o.key);
        rm::Vector direction, up;
        host.Camera()->GetOrientation(nullptr, direction, up);
        ExpectVectorNear(direction, o.direction, "direction");
        ExpectVectorNear(up, o.up, "up");
        // The grid's centre keeps its place in the world, 81 units before the camera.
        ExpectVectorNear(host.GridFrame()->GetPosition(nullptr), {0, 0, 0}, "grid centre");
        // For a 10-degree turn, 81 × sin 10° ≈ 14.07 off the z axis and 81 × cos 10° ≈ 79.77 back
        // along it.
        const rm::Vector expectedPosition = rm::VectorScale(o.direction, -81);
        ExpectVectorNear(host.Camera()->GetPosition(nullptr), expectedPosition, "position", 1e-3f);
    }
    // Turns add up: two presses of F turn by two steps.
    Chord({ui::VK_CONTROL}, '1');
    Chord({ui::VK_CONTROL}, 'F');
    Chord({ui::VK_CONTROL}, 'F');
    rm::Vector direction, up;
    host.Camera()->GetOrientation(nullptr, direction, up);
    ExpectVectorNear(direction, rm::VectorRotate({0, 0, 1}, {0, 1, 0}, 2 * t), "two turns");
}

TEST_F(Keyboard, OrbitKeyReleaseStopsTheCameraOnlyWithAlt)
{
    // Flight starts and the Up key stays down; the Chord has already released Ctrl.
    Chord({ui::VK_CONTROL}, ui::VK_UP, true); // flying
    // Without Alt, the release of an orbit key leaves the flight's velocity of 0.1 as it was.
    Up('F');
    EXPECT_NEAR(Velocity().z, 0.1f, 1e-6f);
    Down(ui::VK_MENU);
    Up('F');
    EXPECT_EQ(Velocity().z, 0.0f);
}

// With a 90-degree step, X turns every vertex in the x-y plane about the box centre (1, 1),
// keeping z. Vertex 0 at (0, 0) is (-1, -1) from the centre, turns to (1, -1) and lands at (2, 0).
// Vertex 3 at (0, 2, 4) lands at (0, 0, 4).
TEST_F(Keyboard, MeshTurnsAboutItsBoxCentreInTheKeysPlane)
{
    host.SetRotationStep(std::numbers::pi_v<float> / 2);
    AddMeshVertices({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 4}}); // box centre (1, 1, 2)
    Chord({ui::VK_CONTROL}, 'X'); // x-y plane, +90 degrees
    const std::vector<rm::Vector> xy = MeshVertices();
    ExpectVectorNear(xy[0], {2, 0, 0}, "v0");
    ExpectVectorNear(xy[1], {2, 2, 0}, "v1");
    ExpectVectorNear(xy[2], {0, 2, 0}, "v2");
    ExpectVectorNear(xy[3], {0, 0, 4}, "v3");
    Chord({ui::VK_CONTROL}, 'Z'); // and back
    ExpectVectorNear(MeshVertices()[0], {0, 0, 0}, "back");

    // Vertex 3 has (y, z) = (2, 4), which is (1, 2) from the centre; turned, that becomes (-2, 1),
    // so (y, z) = (-1, 3).
    Chord({ui::VK_CONTROL}, 'Q'); // y-z plane: (y, z) about (1, 2)
    ExpectVectorNear(MeshVertices()[3], {0, -1, 3}, "Q");
    Chord({ui::VK_CONTROL}, 'W');
    // After W has undone Q, vertex 1 has (x, z) = (2, 0), which is (1, -2) from (1, 2); turned,
    // that becomes (2, 1), so (x, z) = (3, 3).
    Chord({ui::VK_CONTROL}, 'A'); // x-z plane: (x, z) about (1, 2)
    ExpectVectorNear(MeshVertices()[1], {3, 0, 3}, "A");
    Chord({ui::VK_CONTROL}, 'S');
    ExpectVectorNear(MeshVertices()[1], {2, 0, 0}, "S");

    Chord({ui::VK_CONTROL, ui::VK_MENU}, 'X'); // Ctrl only: with Alt nothing turns
    Chord({}, 'X');
    ExpectVectorNear(MeshVertices()[1], {2, 0, 0}, "unchanged");
    // The points move with their vertices.
    for (std::uint32_t i = 0; i < 4; ++i)
        ExpectVectorNear({model.point(i).x, model.point(i).y, model.point(i).z}, MeshVertices()[i], "point", 0);
}

// Two presses of the same turn key form one undo step, so a single Ctrl+Alt+Z undoes both and
// nothing is left to undo. The two vertices have box centre (1, 0, 0), so a 180-degree turn moves
// (0, 0, 0) to (2, 0, 0). Ctrl+Y redoes the whole step and nothing is left to redo.
TEST_F(Keyboard, CtrlAltZUndoesAndCtrlYRedoes)
{
    host.SetRotationStep(std::numbers::pi_v<float> / 2);
    AddMeshVertices({{0, 0, 0}, {2, 0, 0}});
    Chord({ui::VK_CONTROL}, 'X');
    Chord({ui::VK_CONTROL}, 'X'); // presses of one key: one step
    ExpectVectorNear(MeshVertices()[0], {2, 0, 0}, "turned twice");
    Chord({ui::VK_CONTROL, ui::VK_MENU}, 'Z');
    ExpectVectorNear(MeshVertices()[0], {0, 0, 0}, "undone");
    EXPECT_FALSE(editor.CanUndo());
    Chord({ui::VK_CONTROL}, 'Y');
    ExpectVectorNear(MeshVertices()[0], {2, 0, 0}, "redone");
    EXPECT_FALSE(editor.CanRedo());
}

TEST_F(Keyboard, CtrlMFramesTheModelWhateverItsSizeAndPlace)
{
    struct Case {
        const char* name;
        rm::Vector low, high;
    };
    const Case cases[] = {
        {"a few pixels wide, far off", {1000, 500, 300}, {1000.02f, 500.01f, 300.03f}},
        {"far beyond the grid", {-5000, -2000, 100}, {7000, 3000, 900}},
        {"around the camera", {-100, -100, -100}, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        // Emptying first means only this case's three vertices define the box; the third lies
        // inside it, so the box stays low..high.
        host.FinalMesh()->Empty();
        AddMeshVertices({c.low, c.high, {c.low.x, c.high.y, c.low.z}});
        rm::Vector direction, up;
        host.Camera()->GetOrientation(nullptr, direction, up);
        Chord({ui::VK_CONTROL}, 'M');
        const rm::Vector centre = rm::VectorScale(rm::VectorAdd(c.low, c.high), 0.5f);
        const float radius = std::max(0.5f * rm::VectorModulus(rm::VectorSubtract(c.high, c.low)), 0.5f);
        // Same direction; the centre straight ahead, the bounding sphere just inside the view
        // (half height = distance * field 0.5 / front 1), not a speck in it.
        rm::Vector afterDirection, afterUp;
        host.Camera()->GetOrientation(nullptr, afterDirection, afterUp);
        ExpectVectorNear(afterDirection, direction, c.name);
        const rm::Vector toCentre = rm::VectorSubtract(centre, host.Camera()->GetPosition(nullptr));
        const float distance = rm::VectorModulus(toCentre);
        ExpectVectorNear(rm::VectorScale(toCentre, 1.0f / distance), direction, c.name, 1e-3f);
        // With field 0.5 and front 1, the half height at distance d is 0.5d; since d ≥ 2.2r, 0.5d
        // ≥ 1.1r, which exceeds r.
        EXPECT_GT(0.5f * distance, radius) << c.name;
        // A tenth to spare all round, and never nearer than the front plane allows.
        EXPECT_NEAR(distance, std::max(2.2f * radius, 1.0f + 1.1f * radius), 1e-3f * distance) << c.name;
        EXPECT_EQ(Velocity().x, 0.0f) << c.name; // standing still
    }
    // With no vertices there is no box, and Ctrl+M leaves the camera where it was.
    host.FinalMesh()->Empty(); // nothing to frame: the camera stays
    const rm::Vector before = host.Camera()->GetPosition(nullptr);
    Chord({ui::VK_CONTROL}, 'M');
    ExpectVectorNear(host.Camera()->GetPosition(nullptr), before, "empty");
}

// A turn of an empty mesh has no box centre to turn about; it must leave the mesh at zero
// vertices.
TEST_F(Keyboard, EmptyMeshTurnsWithoutHarm)
{
    Chord({ui::VK_CONTROL}, 'Q');
    EXPECT_EQ(host.FinalMesh()->GetVertexCount(), 0);
}

struct ScaleCase {
    int vk;
    rm::Vector factors;
};

// With Ctrl+Shift, the motion keys scale the final mesh about the origin instead, one axis or all
// three by 0.9 or 1.1. For example, vertex (1, 2, 3) becomes (1.1, 2.2, 3.3) with Up. The cases
// run in sequence on the same mesh, so each compares against the result of the previous case. The
// camera neither moves nor turns.
TEST_F(Keyboard, CtrlShiftKeysScaleTheFinalMesh)
{
    const ScaleCase cases[] = {
        {ui::VK_PRIOR, {1, 1, 0.9f}}, {ui::VK_NEXT, {0.9f, 1, 1}},    {ui::VK_END, {1.1f, 1, 1}},
        {ui::VK_HOME, {1, 1, 1.1f}},  {ui::VK_LEFT, {1, 1.1f, 1}},    {ui::VK_UP, {1.1f, 1.1f, 1.1f}},
        {ui::VK_RIGHT, {1, 0.9f, 1}}, {ui::VK_DOWN, {0.9f, 0.9f, 0.9f}},
    };
    AddMeshVertices({{1, 2, 3}, {-2, 4, 10}});
    for (const ScaleCase& c : cases) {
        const std::vector<rm::Vector> before = MeshVertices();
        Chord({ui::VK_CONTROL, ui::VK_SHIFT}, c.vk);
        const std::vector<rm::Vector> after = MeshVertices();
        for (std::size_t i = 0; i < before.size(); ++i)
            ExpectVectorNear(after[i], {before[i].x * c.factors.x, before[i].y * c.factors.y, before[i].z * c.factors.z},
                             "scaled", 1e-4f);
        ExpectVectorNear(Velocity(), {}, "Ctrl+Shift scales instead of moving", 0);
        ExpectVectorNear(Spin(), {}, "Ctrl+Shift scales instead of turning", 0);
    }
    // Shift alone does nothing.
    const std::vector<rm::Vector> before = MeshVertices();
    Chord({ui::VK_SHIFT}, ui::VK_UP);
    ExpectVectorNear(MeshVertices()[0], before[0], "Shift alone", 0);
}

// F4 alone and Ctrl+F4 show nothing. Alt+F4 shows exactly one OK/Cancel message with this text and
// caption, and Cancel is scripted as the answer.
TEST_F(Keyboard, AltF4AsksBeforeExiting)
{
    Chord({}, ui::VK_F4);
    Chord({ui::VK_CONTROL}, ui::VK_F4);
    EXPECT_TRUE(responder.messages.empty()) << "F4 needs Alt";
    responder.messageAnswers = {ui::IDCANCEL};
    Chord({ui::VK_MENU}, ui::VK_F4);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, "Exit Velmora?");
    EXPECT_EQ(responder.messages[0].caption, "Safety Check");
    EXPECT_EQ(responder.messages[0].type, unsigned(ui::MB_OKCANCEL));
}

} // namespace
