// The camera and grid readouts show the camera of the frame just drawn: from the first frame on,
// after Frame the Model, and frame by frame while the camera flies with no key pressed.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "view/SceneView.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using testing_app::RunWithScene;
using testing_app::When;

namespace {

QString Fixed6(double v) { return QString::asprintf("%.6f", v); }

// Every camera and grid readout against the host's camera of the last frame and its grid.
void ExpectReadoutsShowTheCamera(CVelmoraDlg& window, const char* when)
{
    SCOPED_TRACE(when);
    const CSceneView& view = *window.m_view;
    const CSceneView::CameraState& c = view.LastCamera();
    const rm::Vector grid = view.GridFrame()->GetPosition(nullptr);
    const std::pair<int, float> expected[] = {
        { idc::kCameraPosX, c.position.x }, { idc::kCameraPosY, c.position.y }, { idc::kCameraPosZ, c.position.z },
        { idc::kCameraRotX, c.rotationAxis.x }, { idc::kCameraRotY, c.rotationAxis.y },
        { idc::kCameraRotZ, c.rotationAxis.z }, { idc::kCameraAngle, c.rotationAngle },
        { idc::kCameraDirX, c.direction.x }, { idc::kCameraDirY, c.direction.y }, { idc::kCameraDirZ, c.direction.z },
        { idc::kCameraUpX, c.up.x }, { idc::kCameraUpY, c.up.y }, { idc::kCameraUpZ, c.up.z },
        { idc::kGridCenterX, grid.x }, { idc::kGridCenterY, grid.y }, { idc::kGridCenterZ, grid.z },
    };
    for (const auto& [id, value] : expected)
        EXPECT_EQ(ui::ControlText(&window, id), Fixed6(double(value))) << id;
}

TEST(StatusReadouts, ShowTheCameraFromTheFirstFrameAfterFrameTheModelAndInFlight)
{
    ui::ScriptedResponder responder;
    CVelmoraDlg window{ TestLoops() };
    QString startZ, startDirZ, startUpY, startGridZ;
    bool timedOut = false;
    RunWithScene(window, [&] {
        // The first frame: the camera 81 units before the grid, looking along +z.
        startZ = ui::ControlText(&window, idc::kCameraPosZ);
        startDirZ = ui::ControlText(&window, idc::kCameraDirZ);
        startUpY = ui::ControlText(&window, idc::kCameraUpY);
        startGridZ = ui::ControlText(&window, idc::kGridCenterZ);
        ExpectReadoutsShowTheCamera(window, "first frame");

        // Frame the Model on three points away from the middle moves the camera.
        for (const QPoint at : { QPoint(40, 40), QPoint(80, 60), QPoint(60, 100) })
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        ASSERT_EQ(window.m_model.pointCount(), 3u);
        const float zBefore = window.m_view->Camera()->GetPosition(nullptr).z;
        window.OnCommand(cmd::ID_FRAME_MODEL);
        EXPECT_NE(window.m_view->Camera()->GetPosition(nullptr).z, zBefore);
        ExpectReadoutsShowTheCamera(window, "after Frame the Model");

        // A flight: the key press only starts it; each frame after it moves the camera, and the
        // readouts follow without another key.
        QTest::keyPress(window.windowHandle(), Qt::Key_Control);
        QTest::keyPress(window.windowHandle(), Qt::Key_Up, Qt::ControlModifier);
        const QString pressedZ = ui::ControlText(&window, idc::kCameraPosZ);
        for (int frame = 0; frame < 5; ++frame)
            ASSERT_TRUE(window.m_view->RenderFrame());
        EXPECT_NE(ui::ControlText(&window, idc::kCameraPosZ), pressedZ);
        ExpectReadoutsShowTheCamera(window, "in flight");
        QTest::keyRelease(window.windowHandle(), Qt::Key_Up, Qt::ControlModifier);
        QTest::keyRelease(window.windowHandle(), Qt::Key_Control);
        window.accept();
    }, &timedOut);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(startZ, QStringLiteral("-81.000000"));
    EXPECT_EQ(startDirZ, QStringLiteral("1.000000"));
    EXPECT_EQ(startUpY, QStringLiteral("1.000000"));
    EXPECT_EQ(startGridZ, QStringLiteral("0.000000"));
}

} // namespace
