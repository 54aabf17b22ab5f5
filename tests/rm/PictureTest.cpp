/*
 * Tests the PCX decoder and picture loading against files built in memory. MakePcx writes a
 * 128-byte header, then each row's planes RLE-encoded, then for one plane a 0x0C marker and the
 * palette. The decoder tests read such files back pixel by pixel, then corrupt single header bytes
 * or cut the file and check the error text each case gives. The last test writes BMP and PPM
 * through QImage and a PCX by hand into a temporary directory, loads each back, and checks that
 * missing and junk files are refused.
 */
#include "RmTestSupport.h"

#include "platform/rm/PcxDecoder.h"
#include "support/TestGraphics.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

using namespace rm;

namespace {

// Writes a PCX file: 8 bits per plane, 1 plane with a palette or 3 planes, RLE encoded line by
// line with runs wherever bytes repeat.
QByteArray MakePcx(int width, int height, int planes, const std::vector<std::uint8_t>& planeBytes,
                   const std::vector<std::uint8_t>& palette = {})
{
    QByteArray file(128, '\0');
    // Stores a 16-bit value little-endian: width 5 gives 4 at `at` and 0 at `at + 1`.
    auto word = [&](int at, int value) {
        file[at] = char(value & 0xFF);
        file[at + 1] = char(value >> 8);
    };
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    // The window minimum stays zero from the header's fill, so the maxima are width - 1 and height
    // - 1.
    word(8, width - 1);
    word(10, height - 1);
    file[65] = char(planes);
    // Rounded up to even: width 5 gives 6, one zero byte of padding per plane line.
    const int bytesPerLine = width + (width & 1);
    word(66, bytesPerLine);
    for (int y = 0; y < height; ++y) {
        for (int p = 0; p < planes; ++p) {
            std::vector<std::uint8_t> line(bytesPerLine, 0);
            for (int x = 0; x < width; ++x)
                line[x] = planeBytes[(std::size_t(y) * planes + p) * width + x];
            for (std::size_t i = 0; i < line.size();) {
                std::size_t run = 1;
                // Runs stop at 63 because the count lives in the low six bits of a byte whose top
                // two bits are set.
                while (i + run < line.size() && line[i + run] == line[i] && run < 63)
                    ++run;
                // A lone byte with both top bits set would read as a count, so it gets a run of 1:
                // index 200 (0xC8) is written as 0xC1, 0xC8.
                if (run > 1 || (line[i] & 0xC0) == 0xC0) {
                    file.append(char(0xC0 | run));
                }
                file.append(char(line[i]));
                i += run;
            }
        }
    }
    // The marker sits 769 bytes from the end, which is where the no-palette case overwrites it.
    if (planes == 1) {
        file.append(char(0x0C));
        for (std::uint8_t b : palette)
            file.append(char(b));
    }
    return file;
}

std::vector<std::uint8_t> Palette()
{
    // 256 RGB triples, black except entries 1, 2 and 200.
    std::vector<std::uint8_t> palette(768, 0);
    palette[3 * 1 + 0] = 255;                  // 1: red
    palette[3 * 2 + 1] = 255;                  // 2: green
    palette[3 * 200 + 2] = 255;                // 200: blue (needs an escaped literal)
    return palette;
}

// 5 x 3 picture: a red row, a row of green and blue, a blue row.
std::vector<std::uint8_t> PalettedPixels() { return {1, 1, 1, 1, 1, 2, 200, 2, 200, 2, 200, 200, 200, 200, 200}; }

TEST(PcxDecoder, EightBitPaletteImage)
{
    const QByteArray file = MakePcx(5, 3, 1, PalettedPixels(), Palette());
    QImage image;
    QString error;
    ASSERT_EQ(DecodePcxImage(file, image, error), OK) << error.toStdString();
    ASSERT_EQ(image.size(), QSize(5, 3));
    // Row 0 is all index 1, so both ends are red.
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(4, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(0, 1), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(3, 2), 0xFF0000FFu);
}

TEST(PcxDecoder, TwentyFourBitImage)
{
    // 2 x 2, per row the red, green and blue planes.
    const std::vector<std::uint8_t> planes = {10, 20, 30, 40, 50, 60, // row 0
                                              255, 255, 0, 0, 128, 128};
    QImage image;
    QString error;
    ASSERT_EQ(DecodePcxImage(MakePcx(2, 2, 3, planes), image, error), OK) << error.toStdString();
    // Row 0 holds red {10, 20}, green {30, 40}, blue {50, 60}, so pixel (0, 0) is (10, 30, 50).
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 30, 50));
    EXPECT_EQ(image.pixel(1, 0), qRgb(20, 40, 60));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 128));
}

TEST(PcxDecoder, BrokenFilesGiveClearErrors)
{
    const QByteArray good = MakePcx(5, 3, 1, PalettedPixels(), Palette());
    struct Case {
        const char* what;
        QByteArray data;
        const char* message;
    };
    QByteArray badMaker = good;
    badMaker[0] = 0x0B;
    QByteArray noPalette = good;
    noPalette[noPalette.size() - 769] = 0x00;
    QByteArray huge = good;
    // Window maxima near 65535 and lines of 65535 bytes ask for far more than the file holds.
    huge[8] = char(0xFE), huge[9] = char(0xFF), huge[10] = char(0xFF), huge[11] = char(0xFF);
    huge[66] = char(0xFF), huge[67] = char(0xFF);
    QByteArray inverted = good;
    inverted[4] = 9; // xMin past xMax
    QByteArray fourBit = good;
    fourBit[3] = 4;
    QByteArray shortLines = good;
    // Two bytes per line is less than the width of 5.
    shortLines[66] = 2;
    // The palette of the good file, with the image data cut away.
    QByteArray truncated = good.left(128 + 4) + good.right(769);
    const Case cases[] = {
        {"empty", QByteArray(), "too short"},
        {"header cut", good.left(100), "too short"},
        {"not PCX", badMaker, "not a PCX"},
        {"no palette", noPalette, "palette"},
        {"size beyond the data", huge, "too short for the picture"},
        {"inverted window", inverted, "window"},
        {"4 bits per pixel", fourBit, "not supported"},
        {"lines shorter than the width", shortLines, "shorter than its width"},
        {"data cut", truncated, "ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image;
        QString error;
        EXPECT_EQ(DecodePcxImage(c.data, image, error), ERR_BADFILE);
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
    // Every prefix of a good 24-bit file fails cleanly.
    const QByteArray rgb = MakePcx(2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Each length from 0 to one byte short must fail, so cuts in the header, within a run and
    // between planes are all covered.
    for (int n = 0; n < rgb.size(); ++n) {
        QImage image;
        QString error;
        EXPECT_EQ(DecodePcxImage(rgb.left(n), image, error), ERR_BADFILE) << n;
    }
}

TEST(Pictures, LoadedFromFilesOfEachKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const QString bmp = dir.filePath("p.bmp"), ppm = dir.filePath("p.ppm"), pcx = dir.filePath("p.pcx");
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    ASSERT_TRUE(picture.save(ppm, "PPM"));
    QFile file(pcx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakePcx(5, 3, 1, PalettedPixels(), Palette()));
    file.close();

    for (const QString& path : {bmp, ppm}) {
        QString error;
        auto texture = Texture::Load(path, &error);
        ASSERT_NE(texture, nullptr) << error.toStdString();
        EXPECT_EQ(texture->Width(), 4);
        EXPECT_EQ(texture->Image().pixel(3, 1), qRgb(10, 200, 30));
        EXPECT_EQ(texture->FileName(), path);
    }
    // Pixel (1, 1) is index 200, blue in the palette.
    auto texture = RM::Create(TestGraphics())->LoadTexture(pcx);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Image().pixel(1, 1), 0xFF0000FFu);

    QString error;
    EXPECT_EQ(Texture::Load(dir.filePath("missing.bmp"), &error), nullptr);
    EXPECT_TRUE(error.contains("missing.bmp"));
    QImage image;
    // A missing file and an unreadable one give different codes.
    EXPECT_EQ(LoadPicture(dir.filePath("missing.bmp"), image, error), ERR_FILENOTFOUND);
    QFile junk(dir.filePath("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Starts like a BMP, so only decoding fails.
    junk.write("BM not really");
    junk.close();
    EXPECT_EQ(LoadPicture(junk.fileName(), image, error), ERR_BADFILE);
}

} // namespace
