/*
 * Tests the swatch colour holder in four tests. fillPixels writes one colour into a buffer the
 * caller gives it, in a layout chosen by screen depth, and returns how many rows it wrote.
 * attachSwatch and recolour paint a framed label. The free PrepareSwatchControl and PaintSwatch
 * pair paints a label without an object. The last test restores the process-wide pointer it
 * changed.
 */
#include "model/ClipTexture.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(ClipTexture, SwatchPixelsFollowTheScreenDepth)
{
    struct Case {
        int bitsPerPixel;
        std::size_t bufferSize;
        int rows;
        std::vector<std::uint8_t> firstPixel;
    };
    // Each case fills a 3 by 2 swatch with red 10, green 20 and blue 30, written blue first. At 32
    // bits a 0xFF byte follows each pixel. At 24 bits one row takes 9 bytes, so a 17-byte buffer
    // holds only one row.
    const Case cases[] = {
        {32, 3 * 2 * 4, 2, {30, 20, 10, 0xFF}},
        {24, 3 * 2 * 3, 2, {30, 20, 10}},
        {24, 3 * 2 * 3 - 1, 1, {30, 20, 10}}, // too small for two rows: one row only
        {16, 64, 0, {}},                      // no layout for 16 bits: nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        CClipTexture texture;
        // Guard bytes after the buffer must stay untouched.
        std::vector<std::uint8_t> memory(c.bufferSize + 8, 0xAB);
        const int rows = texture.fillPixels(c.bitsPerPixel, 3, 2, 10, 20, 30, std::span(memory).first(c.bufferSize));
        EXPECT_EQ(rows, c.rows);
        // The colour is stored even at a depth with no layout, as the 16-bit case shows.
        EXPECT_EQ(texture.red, 10);
        EXPECT_EQ(texture.blue, 30);
        // At 32 bits this is 2 rows × 3 pixels × 4 bytes = 24. At 16 bits the pattern is empty, so
        // written is 0 and the modulo in the next loop never runs.
        const std::size_t written = static_cast<std::size_t>(rows) * 3 * c.firstPixel.size();
        for (std::size_t i = 0; i < written; ++i)
            EXPECT_EQ(memory[i], c.firstPixel[i % c.firstPixel.size()]) << "byte " << i;
        for (std::size_t i = written; i < memory.size(); ++i)
            EXPECT_EQ(memory[i], 0xAB) << "byte " << i << " was written";
    }
}

TEST(ClipTexture, StartsBlueAndRecoloursItsSwatch)
{
    auto texture = std::make_unique<CClipTexture>();
    EXPECT_EQ(texture->red, 0);
    EXPECT_EQ(texture->green, 0);
    EXPECT_EQ(texture->blue, 255);

    QLabel label;
    label.resize(48, 52);
    texture->attachSwatch(&label, 32);
    EXPECT_EQ(texture->swatch(), &label);
    EXPECT_EQ(label.frameShadow(), QFrame::Sunken);
    QImage shown = label.pixmap().toImage();
    // The 48 by 52 label yields a 44 by 48 picture, four pixels smaller each way, which is the
    // room the sunken frame takes.
    EXPECT_EQ(shown.size(), QSize(44, 48));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(43, 47), QColor(0, 0, 255));

    // recolour stores the new colour and also repaints the attached label, as the picture read
    // back afterwards shows.
    texture->recolour(255, 0, 0);
    EXPECT_EQ(texture->red, 255);
    EXPECT_EQ(texture->blue, 0);
    shown = label.pixmap().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(43, 47), QColor(255, 0, 0));
}

TEST(ClipTexture, TwentyFourBitSwatchesWithOddWidths)
{
    // Packed 24-bit rows of an odd width are not 4-byte aligned.
    QLabel label;
    label.resize(15, 9);
    PrepareSwatchControl(&label);
    PaintSwatch(&label, 24, 1, 128, 254);
    const QImage shown = label.pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(11, 5));
    // Column 10 ends each 33-byte row, so checking it on every row shows that each row starts
    // where the packed layout puts it.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(shown.pixelColor(10, y), QColor(1, 128, 254)) << "row " << y;
}

TEST(ClipTexture, ProcessWidePointColourObject)
{
    auto texture = std::make_unique<CClipTexture>();
    CClipTexture* previous = PointColourObject();
    SetPointColourObject(texture.get());
    EXPECT_EQ(PointColourObject(), texture.get());
    // The texture is destroyed when the test ends, so the global is restored before then and is
    // never left pointing at it.
    SetPointColourObject(previous);
}
