// The preview: the editor's own frame loop on a second render host shows the current material on
// its box, follows a change of the colour bars, and OK ends only that loop.
#include "materials/MaterialDlg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Pixels of the preview's last frame that `match` accepts.
int Count(const QImage& frame, const std::function<bool(const QColor&)>& match)
{
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            n += match(frame.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool Greenish(const QColor& c) { return c.green() > 120 && c.red() < 60 && c.blue() < 60; }
bool Bluish(const QColor& c) { return c.blue() > 120 && c.red() < 60 && c.green() < 60; }

TEST(MaterialPreview, ShowsTheCurrentMaterialAndOkEndsOnlyItsLoop)
{
    ui::ScriptedResponder responder;
    ui::SetModalResponder(&responder);
    MaterialRecord green;
    green.red = 0;
    green.green = 255;
    std::vector<MaterialRecord> table{ green };
    CMaterialDlg dialog(nullptr, TestLoops(), table, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    int greenBefore = -1, blueAfter = -1, greenAfter = -1;
    int step = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        CSceneView& host = dialog.Preview().Host();
        if (!dialog.Preview().HasBox() || host.FramesRendered() < 3 || !host.Device())
            return;
        if (step == 0) {
            greenBefore = Count(host.Device()->Image(), Greenish);
            // For looking at by hand: VELMORA_SHOT_DIR=/tmp keeps a picture of the editor.
            if (const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR"); !dir.isEmpty())
                (void)dialog.grab().save(QDir(dir).filePath("editor.png"));
            // The user drags the bars to blue.
            ui::FindControlAs<QScrollBar>(&dialog, 1084)->setValue(0);
            ui::FindControlAs<QScrollBar>(&dialog, 1085)->setValue(255);
            ++step;
        } else if (step == 1) {
            blueAfter = Count(host.Device()->Image(), Bluish);
            greenAfter = Count(host.Device()->Image(), Greenish);
            ++step;
            QTest::mouseClick(ui::FindControl(&dialog, 1), Qt::LeftButton);
        }
    });
    driver.start(50);
    QTimer::singleShot(20000, &dialog, [&] { dialog.Preview().Host().EndLoop(); }); // watchdog
    dialog.RunPreview();
    driver.stop();
    ui::SetModalResponder(nullptr);

    EXPECT_TRUE(dialog.Finished()) << "OK ended the loop, not the watchdog";
    EXPECT_GT(greenBefore, 50) << "the box shows the current green material";
    EXPECT_GT(blueAfter, 50) << "the box follows the colour bars";
    EXPECT_EQ(greenAfter, 0);
    EXPECT_EQ(TestLoops().QuitFlag(), 0) << "closing the editor never ends the program";
}

} // namespace
