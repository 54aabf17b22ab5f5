// Pixels of the first frames: the white background, the black grid where the projection puts it
// (field 0.5, front plane 1: a world x at depth 81 lands at 175 + x * 350 / 81), and the red cube
// once the camera comes close to it.
#include "view/SceneView.h"

#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

bool IsWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }
bool IsDark(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Pixel position of grid line k (-4..4) of the 80-unit grid 81 units away.
int GridLine(int k) { return int(std::lround(175.0 + k * 10.0 * 350.0 / 81.0)); }

// Darkest pixel of a short run across a line, so that rasterisation may put it a pixel aside.
bool DarkNear(const QImage& image, int x, int y, bool alongX)
{
    for (int d = -1; d <= 1; ++d) {
        const int px = alongX ? x + d : x, py = alongX ? y : y + d;
        if (image.rect().contains(px, py) && IsDark(image.pixel(px, py)))
            return true;
    }
    return false;
}

class FirstFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::ScriptedResponder responder;
        QWidget window;
        window.resize(480, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        TestLoops().SetQuitFlag(0);
        CSceneView host{ TestLoops() };
        int pass = 0;
        host.SetPassObserver([&](bool, int) {
            ++pass;
            if (pass == 1) {
                first = host.Device()->Image().convertToFormat(QImage::Format_RGB32);
                shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
                host.Camera()->SetPosition(host.SceneRoot(), 0, 0, -1.5f);
                host.Invalidate(); // moved outside any message: the host is told
            } else {
                close = host.Device()->Image().convertToFormat(QImage::Format_RGB32);
                TestLoops().PostQuitMessage(0);
            }
        });
        host.RunFrameLoop(&window);
        messages = int(responder.messages.size());
    }

    static inline QImage first, close, shown;
    static inline int messages = 0;
};

TEST_F(FirstFrames, WhiteBackgroundWithTheGridNearlyFillingTheView)
{
    ASSERT_EQ(messages, 0);
    ASSERT_EQ(first.size(), QSize(350, 350));
    // Outside the grid's edge lines and between the lines: white.
    for (QPoint p : {QPoint(0, 0), QPoint(349, 349), QPoint(349, 0), QPoint(0, 349), QPoint(196, 110),
                     QPoint(110, 240), QPoint(153, 153)})
        EXPECT_TRUE(IsWhite(first.pixel(p))) << p.x() << "," << p.y();
    // The nine vertical and nine horizontal lines, about 43 pixels apart.
    EXPECT_NEAR(GridLine(1) - GridLine(0), 43, 1);
    for (int k = -4; k <= 4; ++k) {
        EXPECT_TRUE(DarkNear(first, GridLine(k), 110, true)) << "vertical line " << k;
        EXPECT_TRUE(DarkNear(first, 110, GridLine(k), false)) << "horizontal line " << k;
    }
    // The window shows the frame at its top-left corner.
    ASSERT_GE(shown.width(), 350);
    EXPECT_TRUE(DarkNear(shown, GridLine(1), 110, true));
    EXPECT_TRUE(IsWhite(shown.pixel(196, 110)));
}

TEST_F(FirstFrames, CubeShowsRedWhenTheCameraComesClose)
{
    ASSERT_EQ(close.size(), QSize(350, 350));
    // The cube of half size 0.1 at the origin, its front 1.4 units before the camera: about 50
    // pixels wide. The grid behind it stays hidden where the cube is.
    EXPECT_TRUE(IsRed(close.pixel(175, 175)));
    EXPECT_TRUE(IsRed(close.pixel(155, 195)));
    EXPECT_FALSE(IsRed(close.pixel(140, 175)));
    EXPECT_TRUE(IsWhite(close.pixel(100, 110)));
    EXPECT_FALSE(IsRed(first.pixel(175, 175))) << "from 81 units away it is less than a pixel";
}

} // namespace
