// Settings that stay: written and read back, broken values falling back to their start values,
// the window taking and keeping them, the file dialogs' folders, and where tests keep them.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "app/KeptSettings.h"
#include "app/RecoveryCopies.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ProgramSettings.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Settings of a test start empty and are left empty: other tests see none.
class KeptSettingsTest : public ::testing::Test {
protected:
    // Clearing here as well as in TearDown means a test starts without keys even when an earlier
    // run stopped before its own TearDown.
    void SetUp() override { ui::ProgramSettings()->clear(); }
    void TearDown() override
    {
        ui::ProgramSettings()->clear();
        // FileDialogsStartInTheFolderLastChosenUnderTheirName turns folder remembering on;
        // switching it off here keeps later file dialogs from starting in a folder an earlier test
        // chose.
        ui::SetRememberFolders(false);
    }
};

TEST_F(KeptSettingsTest, LiveInQtsTestFolderNeverTheUsers)
{
    const QString file = ui::ProgramSettings()->fileName();
    // GenericConfigLocation contains ".qttest" only while QStandardPaths test mode is on, so the
    // clear() calls of these tests never reach the user's own settings file.
    const QString testConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(testConfig.contains(".qttest")) << testConfig.toStdString();
    EXPECT_TRUE(file.startsWith(testConfig)) << file.toStdString();
    EXPECT_TRUE(file.endsWith("Velmora/Velmora.conf")) << file.toStdString();
}

TEST_F(KeptSettingsTest, WrittenSettingsReadBackAlike)
{
    KeptSettings kept;
    kept.cameraSpeed = -2.5f;
    kept.rotationStep = float(start::kOneDegreeExact * 7);
    kept.pointSpacing = 0.082f;
    kept.spacingSliderPos = 42;
    kept.windowPosition = QPoint(120, 80);
    kept.autosaveSeconds = 300;
    kept.historySteps = 25;
    // 3 << 30 is 3221225472 bytes, past the largest 32-bit int (2147483647), so the round trip
    // shows the byte limit is not cut down to an int.
    kept.historyBytes = std::size_t{3} << 30;
    kept.snapping = true;
    kept.showBackFaces = false;
    {
        // The block ends this settings object before the read below, so the values come back
        // through a second object.
        const auto settings = ui::ProgramSettings();
        WriteKeptSettings(*settings, kept);
    }
    const KeptSettings read = ReadKeptSettings(*ui::ProgramSettings());
    EXPECT_EQ(read.cameraSpeed, kept.cameraSpeed);
    EXPECT_EQ(read.rotationStep, kept.rotationStep);
    EXPECT_EQ(read.spacingSliderPos, 42);
    EXPECT_EQ(read.pointSpacing, 0.082f);
    EXPECT_EQ(read.windowPosition, kept.windowPosition);
    EXPECT_EQ(read.autosaveSeconds, 300);
    // IntervalSeconds is compared only when VELMORA_AUTOSAVE_SECONDS is unset, so an interval set
    // through the environment does not fail the test.
    if (!qEnvironmentVariableIsSet("VELMORA_AUTOSAVE_SECONDS")) {
        EXPECT_EQ(CRecoveryCopies::IntervalSeconds(), 300);
    }
    EXPECT_EQ(read.historySteps, 25u);
    EXPECT_EQ(read.historyBytes, std::size_t{3} << 30);
    EXPECT_TRUE(read.snapping);
    EXPECT_FALSE(read.showBackFaces);
    // As the file holds them, read by a fresh settings object.
    ui::ProgramSettings()->sync();
    EXPECT_TRUE(ReadKeptSettings(*ui::ProgramSettings()).snapping);
    EXPECT_FALSE(ReadKeptSettings(*ui::ProgramSettings()).showBackFaces);
}

TEST_F(KeptSettingsTest, AValueThatCannotBeReadIsItsStartValue)
{
    // NaN is tried both as a real double and, below, as the strings "nan" and "inf", since a
    // settings file can hold either form.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const KeptSettings start;
    struct Case {
        const char* key;
        QVariant value;
    };
    // Each case holds one key alone, and every field must come back at its start value. The slider
    // position and the spacing are only taken as a pair, so either one without the other is
    // dropped; 1e12 seconds and 1e300 bytes are too large to fit their fields.
    const Case cases[] = {
        { "camera/speed", "fast" },
        { "camera/speed", nan },
        { "camera/speed", "nan" },
        { "camera/speed", "inf" },
        { "camera/speed", 1e9 },
        { "camera/speed", QStringList{ "1", "2" } },
        { "camera/rotationStep", 0.0 },
        { "camera/rotationStep", -0.1 },
        { "camera/rotationStep", 4.0 }, // past 180 degrees
        { "camera/rotationStep", "" },
        { "points/spacingSliderPos", 0 },
        { "points/spacingSliderPos", 10001 },
        { "points/spacingSliderPos", "12.5" },
        { "points/spacingSliderPos", 40 }, // without its spacing
        { "points/spacing", 0.5 },          // without its bar
        { "points/spacing", 25.0 },
        { "autosaveSeconds", -5 },
        { "autosaveSeconds", 0 },
        { "autosaveSeconds", "sixty" },
        { "autosaveSeconds", 1e12 },
        { "history/maxSteps", 0 },
        { "history/maxSteps", "-1" },
        { "history/maxSteps", 2.5 },
        { "history/maxBytes", 10 },
        { "history/maxBytes", 1e300 },
        { "window/position", "here" },
        { "edit/snap", "sometimes" },
        { "edit/snap", 2 },
        { "view/showBackFaces", "" },
        { "view/showBackFaces", 0.5 },
    };
    for (const Case& c : cases) {
        // Clearing before each case leaves only that case's key, so a value left from the case
        // before cannot hide a fallback.
        ui::ProgramSettings()->clear();
        ui::ProgramSettings()->setValue(QLatin1String(c.key), c.value);
        // Also as the file itself holds it, read by a fresh settings object.
        ui::ProgramSettings()->sync();
        const KeptSettings read = ReadKeptSettings(*ui::ProgramSettings());
        // The key and value go with every failure, so a failing case can be picked out of the
        // list.
        const std::string name = std::string(c.key) + " = " + c.value.toString().toStdString();
        EXPECT_EQ(read.cameraSpeed, start.cameraSpeed) << name;
        EXPECT_EQ(read.rotationStep, start.rotationStep) << name;
        EXPECT_EQ(read.spacingSliderPos, start.spacingSliderPos) << name;
        EXPECT_EQ(read.pointSpacing, start.pointSpacing) << name;
        EXPECT_EQ(read.autosaveSeconds, start.autosaveSeconds) << name;
        EXPECT_EQ(read.historySteps, start.historySteps) << name;
        EXPECT_EQ(read.historyBytes, start.historyBytes) << name;
        // windowPosition is optional and starts empty, so each broken key, "window/position" among
        // them, must leave it without a value.
        EXPECT_FALSE(read.windowPosition) << name;
        EXPECT_EQ(read.snapping, start.snapping) << name;
        EXPECT_EQ(read.showBackFaces, start.showBackFaces) << name;
    }
    // One broken value costs only itself.
    ui::ProgramSettings()->clear();
    ui::ProgramSettings()->setValue("camera/speed", "nan");
    // A string of digits is still read as a number, whereas "-1" and 2.5 above are refused.
    ui::ProgramSettings()->setValue("history/maxSteps", "40");
    const KeptSettings read = ReadKeptSettings(*ui::ProgramSettings());
    EXPECT_EQ(read.cameraSpeed, start.cameraSpeed);
    EXPECT_EQ(read.historySteps, 40u);
}

TEST_F(KeptSettingsTest, TheWindowTakesThemAtStartAndKeepsThemAtTheEnd)
{
    KeptSettings kept;
    kept.cameraSpeed = 0.5f;
    kept.rotationStep = float(start::kOneDegreeExact * 5);
    kept.pointSpacing = 1.0f;
    kept.spacingSliderPos = 501;
    kept.historySteps = 3;
    kept.snapping = true;
    kept.showBackFaces = false;
    WriteKeptSettings(*ui::ProgramSettings(), kept);

    CVelmoraDlg window{ TestLoops() };
    // Without SetRemembers(true) the window writes nothing, as
    // AWindowThatDoesNotRememberLeavesNoSettings shows.
    window.SetRemembers(true);
    float speed = 0, step = 0, spacing = 0;
    // Each flag starts opposite to the value expected, so a scene body that never ran fails the
    // checks below.
    bool snapping = false, backFaces = true, dimmed = true;
    testing_app::RunWithScene(window, [&] {
        speed = window.m_view->CameraSpeed();
        step = window.m_view->RotationStep();
        spacing = window.m_model.pointSpacing;
        snapping = window.Editor().Snapping();
        backFaces = window.m_view->ShowBackFaces();
        dimmed = window.m_view->Device()->BackSidesDimmed();
        // The new speed and the two toggles below are what KeepSettings must write: speed 0.25,
        // snapping true to false, back faces false to true.
        window.m_view->SetCameraSpeed(0.25f);
        // The menu items turn them round.
        window.OnCommand(cmd::ID_EDIT_SNAP);
        window.OnCommand(cmd::ID_EDIT_SHOW_BACK_FACES);
        window.accept();
    });
    EXPECT_TRUE(snapping);
    EXPECT_FALSE(backFaces);
    EXPECT_FALSE(dimmed) << "the view's device follows the setting";
    EXPECT_EQ(speed, 0.5f);
    EXPECT_EQ(step, kept.rotationStep);
    EXPECT_EQ(spacing, 1.0f);
    // KeepSettings is called after the run has ended; the window has been shown by then, so the
    // position it writes has a value.
    window.KeepSettings();
    const KeptSettings after = ReadKeptSettings(*ui::ProgramSettings());
    EXPECT_EQ(after.cameraSpeed, 0.25f);
    // Nothing moved the spacing bar, so the written 501 comes back unchanged.
    EXPECT_EQ(after.spacingSliderPos, 501);
    EXPECT_EQ(after.historySteps, 3u);
    EXPECT_TRUE(after.windowPosition.has_value());
    EXPECT_FALSE(after.snapping);
    EXPECT_TRUE(after.showBackFaces);
}

TEST_F(KeptSettingsTest, AWindowThatDoesNotRememberLeavesNoSettings)
{
    // testing_app::WithWindow does not call SetRemembers(true), so the speed change must leave the
    // settings file without keys.
    testing_app::WithWindow([](CVelmoraDlg& window) { window.m_view->SetCameraSpeed(0.75f); });
    EXPECT_TRUE(ui::ProgramSettings()->allKeys().isEmpty());
}

TEST_F(KeptSettingsTest, FileDialogsStartInTheFolderLastChosenUnderTheirName)
{
    QTemporaryDir pictures, palettes;
    ui::ScriptedResponder responder;
    ui::SetRememberFolders(true);
    // An empty answer becomes an empty optional, which the responder treats as a cancelled dialog;
    // the lambda returns the folder that dialog was started in.
    const auto ask = [&](const char* key, const QString& answer) {
        ui::FileDialogCall call;
        call.folderKey = key;
        responder.fileAnswers.push_back(answer.isEmpty() ? std::optional<QString>() : answer);
        (void)ui::FileDialog(call);
        return responder.files.back().directory;
    };
    // The first dialog under each key has no remembered folder yet, so it starts with "".
    EXPECT_EQ(ask("picture", pictures.filePath("grid.bmp")), "");
    EXPECT_EQ(ask("palette", palettes.filePath("warm.xmf")), "");
    // A cancelled dialog still starts in the folder of the last file chosen under its key.
    EXPECT_EQ(ask("picture", {}), pictures.path());
    EXPECT_EQ(ask("palette", {}), palettes.path()) << "each dialog its own folder";
    // A folder that is gone is not offered; a call with a folder of its own keeps it.
    QTemporaryDir gone;
    const QString goneFolder = gone.path();
    (void)ask("picture", gone.filePath("x.bmp"));
    // The picture key now remembers a folder that no longer exists, and the next picture dialog
    // must start with "" instead of it.
    gone.remove();
    EXPECT_EQ(ask("picture", {}), "");
    ui::FileDialogCall own;
    own.folderKey = "palette";
    // A folder given in the call wins over the folder remembered for "palette".
    own.directory = "/own";
    (void)ui::FileDialog(own);
    EXPECT_EQ(responder.files.back().directory, "/own");
    (void)goneFolder;
}

} // namespace
