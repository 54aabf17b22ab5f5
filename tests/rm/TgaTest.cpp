// TGA pictures as exporters write them (bottom-up true colour, RLE, grey, colour mapped) and
// broken ones, through the decoder and through LoadPicture with PNG beside them.
#include "RmTestSupport.h"

#include "platform/rm/Picture.h"
#include "platform/rm/TgaDecoder.h"

#include <QImage>
#include <QTemporaryDir>
#include <vector>

using namespace rm;

namespace {

std::vector<std::uint8_t> Header(std::uint8_t type, int width, int height, std::uint8_t bits, std::uint8_t descriptor,
                                 int mapLength = 0, std::uint8_t mapBits = 0)
{
    return {0, std::uint8_t(mapLength ? 1 : 0), type, 0, 0, std::uint8_t(mapLength & 0xFF), std::uint8_t(mapLength >> 8),
            mapBits, 0, 0, 0, 0, std::uint8_t(width), 0, std::uint8_t(height), 0, bits, descriptor};
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TgaImage Decode(const std::vector<std::uint8_t>& bytes)
{
    TgaImage image;
    std::string error;
    EXPECT_TRUE(DecodeTga(bytes.data(), bytes.size(), image, error)) << error;
    return image;
}

} // namespace

TEST(TgaDecoder, ExportersKindsDecodeToTheSamePixels)
{
    // 2 x 2: red, green on the top row; blue, white below. Rows bottom-up unless bit 5 is set.
    const std::vector<std::uint32_t> expected = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"24-bit bottom-up", Join(Header(2, 2, 2, 24, 0), {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0})},
        {"32-bit top-down", Join(Header(2, 2, 2, 32, 0x28), {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255})},
        // A run of one repeated pixel and a literal packet.
        {"RLE 24-bit top-down", Join(Header(10, 2, 2, 24, 0x20), {0x01, 0, 0, 255, 0, 255, 0, 0x01, 255, 0, 0, 255, 255, 255})},
        {"colour mapped", Join(Join(Header(1, 2, 2, 8, 0x20, 4, 24), {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}), {0, 1, 2, 3})},
        {"16-bit", Join(Header(2, 2, 2, 16, 0x20), {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TgaImage image = Decode(c.bytes);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, expected);
    }
    const TgaImage grey = Decode(Join(Header(11, 3, 1, 8, 0x20), {0x82, 0x40}));
    EXPECT_EQ(grey.pixels, (std::vector<std::uint32_t>(3, 0xFF404040u)));
}

TEST(TgaDecoder, BrokenFilesGiveClearErrors)
{
    const auto good = Join(Header(10, 2, 2, 24, 0), {0x83, 1, 2, 3});
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"cut header", {0, 0, 2}},
        {"unknown kind", Join(Header(7, 2, 2, 24, 0), {})},
        {"no size", Join(Header(2, 0, 2, 24, 0), {})},
        {"pixels cut short", Join(Header(2, 2, 2, 24, 0), {1, 2, 3})},
        {"run beyond the picture", Join(Header(10, 2, 2, 24, 0), {0x85, 1, 2, 3})},
        {"index outside the map", Join(Join(Header(1, 1, 1, 8, 0, 1, 24), {1, 2, 3}), {5})},
        {"bits that do not fit", Join(Header(3, 1, 1, 24, 0), {1, 2, 3})},
    };
    TgaImage image;
    std::string error;
    ASSERT_TRUE(DecodeTga(good.data(), good.size(), image, error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        error.clear();
        EXPECT_FALSE(DecodeTga(c.bytes.data(), c.bytes.size(), image, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Picture, PngAndTgaFilesLoadLikeBmp)
{
    QTemporaryDir dir;
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(0xFF336699u);
    source.setPixel(2, 1, 0xFFFF0000u);
    for (const char* name : {"p.png", "p.bmp"}) {
        ASSERT_TRUE(source.save(dir.filePath(name)));
        QImage image;
        QString error;
        ASSERT_EQ(LoadPicture(dir.filePath(name), image, error), OK) << error.toStdString();
        EXPECT_EQ(image.pixel(2, 1), 0xFFFF0000u) << name;
        EXPECT_EQ(image.pixel(0, 0), 0xFF336699u) << name;
    }
    const auto tga = Join(Header(2, 1, 1, 24, 0), {0x99, 0x66, 0x33});
    QFile file(dir.filePath("UPPER.TGA"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(tga.data()), qsizetype(tga.size()));
    file.close();
    QImage image;
    QString error;
    ASSERT_EQ(LoadPicture(dir.filePath("UPPER.TGA"), image, error), OK) << error.toStdString();
    EXPECT_EQ(image.pixel(0, 0), 0xFF336699u);
}

// A header may claim any size; what the data cannot hold is refused before the picture is
// allocated (the error says so), and a picture that packs as tightly as the format allows still
// decodes.
TEST(TgaDecoder, SizeTheDataCannotHoldIsRefusedUpFront)
{
    const auto big = [](std::uint8_t type, int width, int height) {
        std::vector<std::uint8_t> h = Header(type, 0, 0, 24, 0);
        h[12] = std::uint8_t(width), h[13] = std::uint8_t(width >> 8);
        h[14] = std::uint8_t(height), h[15] = std::uint8_t(height >> 8);
        return h;
    };
    for (const std::uint8_t type : {std::uint8_t(2), std::uint8_t(10)}) {
        SCOPED_TRACE(int(type));
        const auto bytes = Join(big(type, 8195, 4098), std::vector<std::uint8_t>(125, 0xFF));
        TgaImage image;
        std::string error;
        EXPECT_FALSE(DecodeTga(bytes.data(), bytes.size(), image, error));
        EXPECT_NE(error.find("too short for the picture size"), std::string::npos) << error;
    }
    // 256 pixels from two repeat packets of four bytes each: the densest the format gets.
    const auto dense = Join(big(10, 16, 16), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3});
    const TgaImage image = Decode(dense);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>(256, 0xFF030201u)));
    // One byte less than a plain picture needs is refused.
    const auto plain = Join(big(2, 16, 16), std::vector<std::uint8_t>(16 * 16 * 3 - 1, 7));
    TgaImage cut;
    std::string error;
    EXPECT_FALSE(DecodeTga(plain.data(), plain.size(), cut, error));
}
