// The command line, and `velmora --screenshot` run as its own process.
#include "app/CommandLine.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ReadsModesFilesAndMistakes)
{
    using Mode = CommandLine::Mode;
    struct Case {
        QStringList arguments;
        Mode mode;
        QString file;
        QString screenshot;
    };
    const Case cases[] = {
        { {}, Mode::Run, {}, {} },
        { { "model.qzm" }, Mode::Run, "model.qzm", {} },
        { { "--screenshot", "out.png" }, Mode::Screenshot, {}, "out.png" },
        { { "--screenshot", "out.png", "ship.x" }, Mode::Screenshot, "ship.x", "out.png" },
        { { "ship.x", "--screenshot", "out.png" }, Mode::Screenshot, "ship.x", "out.png" },
        { { "--screenshot" }, Mode::Error, {}, {} },
        { { "--shot", "out.png" }, Mode::Error, {}, {} },
        { { "a.qzm", "b.qzm" }, Mode::Error, {}, {} },
        { { "--help" }, Mode::Help, {}, {} },
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.mode, c.mode) << name;
        if (c.mode == Mode::Error) {
            EXPECT_FALSE(line.error.isEmpty()) << name;
            continue;
        }
        EXPECT_EQ(line.file, c.file) << name;
        EXPECT_EQ(line.screenshotPath, c.screenshot) << name;
    }
}

QString Program()
{
    return QStringLiteral(VELMORA_BINARY_DIR "/velmora");
}

TEST(Screenshot, WritesTheClientAreaWithTheViewAtTheTopLeft)
{
    if (!QFileInfo::exists(Program()))
        GTEST_SKIP() << "velmora is not built";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("shot.png"));
    QProcess run;
    run.start(Program(), { QStringLiteral("--screenshot"), out });
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QImage shot(out);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(722, 540));
    // The view: white, with the black wire grid across it.
    int white = 0;
    int black = 0;
    for (int y = 0; y < 350; y += 2) {
        for (int x = 0; x < 344; x += 2) {
            const QRgb pixel = shot.pixel(x, y);
            if (pixel == qRgb(255, 255, 255))
                ++white;
            else if (qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40)
                ++black;
        }
    }
    const int samples = 175 * 172;
    EXPECT_GT(white, samples * 8 / 10);
    EXPECT_GT(black, samples / 50);
    // The status area below is the dialog's own background, not the view's white.
    EXPECT_NE(shot.pixel(5, 356), qRgb(255, 255, 255));
}

TEST(Screenshot, FailsWithAMessageWhenTheFileCannotBeWritten)
{
    if (!QFileInfo::exists(Program()))
        GTEST_SKIP() << "velmora is not built";
    QTemporaryDir dir;
    QProcess run;
    run.start(Program(), { QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("missing/dir/shot.png")) });
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_NE(run.exitCode(), 0);
    EXPECT_TRUE(run.readAllStandardError().contains("cannot write"));
}

TEST(CommandLineProgram, RejectsUnknownOptions)
{
    if (!QFileInfo::exists(Program()))
        GTEST_SKIP() << "velmora is not built";
    QProcess run;
    run.start(Program(), { QStringLiteral("--frobnicate") });
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_TRUE(run.readAllStandardError().contains("unknown option --frobnicate"));
}

} // namespace
