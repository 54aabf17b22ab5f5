// The command line, and `velmora --screenshot` run as its own process.
#include "app/CommandLine.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>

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

// A grid of side x side points a quarter apart, in the lower left of the start view, one quad
// between each four neighbours.
void WriteGrid(const QString& path, int side)
{
    std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "xof 0303txt 0032\nMesh grid {\n %d;\n", side * side);
    for (int k = 0; k < side * side; ++k)
        std::fprintf(out, " %f;%f;0.0;%s\n", -40.0 + 0.25 * (k % side), -40.0 + 0.25 * (k / side), k + 1 < side * side ? "," : ";");
    const int quads = (side - 1) * (side - 1);
    std::fprintf(out, " %d;\n", quads);
    for (int q = 0; q < quads; ++q) {
        const int a = q / (side - 1) * side + q % (side - 1);
        std::fprintf(out, " 4;%d,%d,%d,%d;%s\n", a, a + side, a + side + 1, a + 1, q + 1 < quads ? "," : ";");
    }
    std::fprintf(out, "}\n");
    std::fclose(out);
}

// The picture is taken once the file named with it is open (the open may come a retry later than
// the first frame, and a long open's progress window runs the events that ask for the picture).
TEST(Screenshot, ShowsTheModelOfTheFileNamed)
{
    if (!QFileInfo::exists(Program()))
        GTEST_SKIP() << "velmora is not built";
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("grid.x"));
    WriteGrid(model, 160);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString out = dir.filePath(QStringLiteral("shot.png"));
    QProcess run;
    run.start(Program(), { QStringLiteral("--screenshot"), out, model });
    ASSERT_TRUE(run.waitForFinished(240000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QImage shot(out);
    ASSERT_FALSE(shot.isNull());
    // The grid's markers (blue) cover the lower left of the view.
    EXPECT_EQ(shot.pixel(40, 300), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(120, 220), qRgb(0, 0, 255));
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

// A sanitizer's allocator maps far more than a data limit leaves (and the program leaves its heap
// alone there).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif
#else
constexpr bool kSanitizerHeap = false;
#endif

// The program asks for a heap in huge pages as it starts: in place when it can reserve the room,
// else by running itself again with glibc's tunable. Either way it does the same work.
TEST(Startup, RunsTheSameWhetherTheHeapRoomIsGivenOrNot)
{
    if (!QFileInfo::exists(Program()))
        GTEST_SKIP() << "velmora is not built";
    if (kSanitizerHeap)
        GTEST_SKIP() << "built with a sanitizer's allocator";
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("grid.x"));
    WriteGrid(model, 20);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto info = [&](bool limited) {
        QProcess run;
        if (limited) {
            // Too little data room for the reserve, plenty for the program.
            run.setChildProcessModifier([] {
                const rlimit data{rlim_t{700} << 20, rlim_t{700} << 20};
                (void)setrlimit(RLIMIT_DATA, &data);
            });
        }
        run.start(Program(), { QStringLiteral("info"), model });
        EXPECT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return run.readAllStandardOutput();
    };
    const QByteArray given = info(false);
    EXPECT_TRUE(given.contains("400 vertices")) << given.toStdString();
    EXPECT_EQ(info(true), given);
}

} // namespace
