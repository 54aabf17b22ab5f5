// The command lines that run unattended, each as a process of its own: `velmora thumbnail` makes
// its picture with no display at all, and no command line waits for a click when its file cannot
// be read (a message on stderr, exit status 1, nothing written).
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString VelmoraProgram()
{
    return QStringLiteral(VELMORA_BINARY_DIR "/velmora");
}

// A red cube (a DirectX file with one material), the thumbnail's model.
const char kRedCube[] = R"(xof 0302txt 0032
Mesh cube {
 8;
 -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, 1.0;1.0;-1.0;, -1.0;1.0;-1.0;,
 -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, 1.0;1.0;1.0;, -1.0;1.0;1.0;;
 6;
 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;2,3,7,6;, 4;1,2,6,5;, 4;0,4,7,3;;
 MeshMaterialList {
  1; 6; 0,0,0,0,0,0;;
  Material { 1.0;0.0;0.0;1.0;; 10.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
 }
}
)";

void WriteFileOf(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct VelmoraRun {
    bool finished = false;
    int exitCode = -1;
    QString err;
};

// Runs velmora with `arguments`; its per-user folders are in `home`, so it touches nothing of
// the user's. Without `display` it has no X and no Wayland.
VelmoraRun RunVelmoraAs(const QString& program, const QStringList& arguments, const QString& home, bool display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    if (!display) {
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    VelmoraRun run;
    // A minute is far beyond any of these; a run still going then is waiting for someone.
    run.finished = process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

VelmoraRun RunVelmora(const QStringList& arguments, const QString& home, bool display)
{
    return RunVelmoraAs(VelmoraProgram(), arguments, home, display);
}

TEST(ThumbnailCommand, WritesAFramedPictureWithNoDisplay)
{
    if (!QFileInfo::exists(VelmoraProgram()))
        GTEST_SKIP() << "velmora is not built";
    QTemporaryDir dir;
    const QString cube = dir.filePath("cube.x");
    WriteFileOf(cube, kRedCube);
    for (const int size : { 128, 40 }) {
        const QString out = dir.filePath(QStringLiteral("cube-%1.png").arg(size));
        const VelmoraRun run = RunVelmora({ "thumbnail", cube, out, QString::number(size) }, dir.path(), false);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage picture(out);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(std::max(picture.width(), picture.height()), size);
        EXPECT_LE(std::min(picture.width(), picture.height()), size);
        // The cube in its material's red, in the middle; the background clear.
        const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
        EXPECT_EQ(qAlpha(middle), 255);
        EXPECT_GT(qRed(middle), 60);
        EXPECT_LT(qGreen(middle), 10);
        EXPECT_LT(qBlue(middle), 10);
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        // Framed: it reaches across nearly the whole picture.
        int left = picture.width(), right = -1;
        for (int x = 0; x < picture.width(); ++x) {
            for (int y = 0; y < picture.height(); ++y) {
                if (qAlpha(picture.pixel(x, y)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_GE(right - left + 1, picture.width() * 8 / 10) << size;
    }
}

// `cmake --install` into a folder of the test: the thumbnailer entry names the installed program
// with the desktop thumbnailer field codes (%i, %o, %s), and running its Exec line makes the picture.
TEST(ThumbnailCommand, TheInstalledThumbnailerEntryRunsIt)
{
    if (!QFileInfo::exists(VelmoraProgram()))
        GTEST_SKIP() << "velmora is not built";
    QTemporaryDir prefix;
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DESTDIR");
    install.setProcessEnvironment(environment);
    install.start("cmake", { "--install", VELMORA_BINARY_DIR, "--prefix", prefix.path() });
    if (!install.waitForStarted())
        GTEST_SKIP() << "no cmake to install with";
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    QFile entry(prefix.filePath("share/thumbnailers/velmora.thumbnailer"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> fields;
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "[Thumbnailer Entry]");
    for (const QString& line : lines.mid(1))
        fields.insert(line.section('=', 0, 0), line.section('=', 1));
    const QString program = prefix.filePath("bin/velmora");
    EXPECT_EQ(fields.value("TryExec"), program);
    EXPECT_EQ(fields.value("Exec"), program + " thumbnail %i %o %s");
    const QStringList types = fields.value("MimeType").split(';', Qt::SkipEmptyParts);
    EXPECT_TRUE(types.contains("application/x-velmora-object"));
    EXPECT_TRUE(types.contains("model/x.x"));
    QFile mime(prefix.filePath("share/mime/packages/velmora.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray mimeText = mime.readAll();
    EXPECT_TRUE(mimeText.contains("type=\"model/x.x\"") && mimeText.contains("value=\"xof \""));

    // What a file manager does: the Exec line with its field codes filled in.
    QTemporaryDir dir;
    const QString cube = dir.filePath("cube.x");
    WriteFileOf(cube, kRedCube);
    const QString out = dir.filePath("thumb.png");
    QStringList command = fields.value("Exec").split(' ');
    for (QString& word : command)
        word = word == "%i" ? cube : word == "%o" ? out : word == "%s" ? "64" : word;
    const VelmoraRun run = RunVelmoraAs(command.front(), command.mid(1), dir.path(), false);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(std::max(QImage(out).width(), QImage(out).height()), 64);
}

TEST(UnattendedCommands, AFileThatCannotBeReadEndsWithStatusOneAndNoClick)
{
    if (!QFileInfo::exists(VelmoraProgram()))
        GTEST_SKIP() << "velmora is not built";
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.x");
    WriteFileOf(bad, "xof 0302txt 0032\nMesh { 3; 1.0; 2.0;");
    const QString badObject = dir.filePath("bad.qzm");
    WriteFileOf(badObject, "not an object file at all");
    const QString missing = dir.filePath("missing.qzm");
    const QString out = dir.filePath("out");
    struct Case {
        QStringList arguments;
        QString input;
        bool display;
        int exitCode;
    };
    const Case cases[] = {
        { { "info", bad }, bad, false, 1 },
        { { "info", missing }, missing, false, 1 },
        { { "convert", bad, out + ".qzm" }, bad, false, 1 },
        { { "convert", missing, out + ".qzm" }, missing, false, 1 },
        { { "thumbnail", bad, out + ".png", "128" }, bad, false, 1 },
        { { "thumbnail", badObject, out + ".png", "128" }, badObject, false, 1 },
        { { "thumbnail", missing, out + ".png", "128" }, missing, false, 1 },
        { { "thumbnail", bad, out + ".png", "0" }, {}, false, 2 },
        { { "thumbnail", bad, out + ".png" }, {}, false, 2 },
        { { "--screenshot", out + ".png", bad }, bad, true, 1 },
        { { "--screenshot", out + ".png", badObject }, badObject, true, 1 },
        { { "--screenshot", out + ".png", missing }, missing, true, 1 },
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const VelmoraRun run = RunVelmora(c.arguments, dir.path(), c.display);
        ASSERT_TRUE(run.finished) << name << ": still running after a minute";
        EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << name;
        if (!c.input.isEmpty()) {
            EXPECT_TRUE(run.err.contains(QFileInfo(c.input).fileName())) << name << "\n" << run.err.toStdString();
        }
        for (const char* suffix : { ".qzm", ".png" })
            EXPECT_FALSE(QFileInfo::exists(out + suffix)) << name << ": nothing written";
    }
}

} // namespace
