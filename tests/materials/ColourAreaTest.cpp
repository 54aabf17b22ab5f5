// The colour area's exact pixels and readouts.
#include "materials/ColourArea.h"

#include <gtest/gtest.h>

namespace {

TEST(Spectrum, RowsFollowTheBandRuleWithByteWrap)
{
    const QImage s = DrawSpectrum(188, 195);
    ASSERT_EQ(s.size(), QSize(188, 195));
    struct Case {
        int x, y;
        int r, g, b;
    };
    const Case cases[] = {
        { 0, 0, 243, 0, 0 },      // row 0 starts at level 244, red steps down first; grey 0
        { 30, 0, 213, 0, 0 },     // last column left of the red edge (31)
        { 31, 0, 0, 245, 0 },     // middle band: red grey, green climbs from 244
        { 61, 0, 0, 19, 0 },      // green: 244 + 31 wraps past 255 to 19
        { 62, 0, 0, 18, 0 },      // then falls by one
        { 95, 0, 0, 0, 245 },     // blue starts at 95 on row 0
        { 155, 0, 0, 0, 241 },    // blue: 29 steps up to 17 (wrapped), 32 down to 241 (wrapped)
        { 156, 0, 214, 0, 0 },    // right of the red high edge (155) red climbs again
        { 0, 30, 213, 20, 20 },   // row 30: level 214 - 1, grey 20
        { 0, 40, 213, 30, 30 },   // rows below 30 stay at level 214; grey 30
        { 31, 5, 0, 240, 0 },     // row 5: column 31 is in the middle band
        { 31, 6, 206, 240, 0 },   // row 6: the bands widen, column 31 is left of the red edge 32
    };
    for (const Case& c : cases) {
        const QColor p = s.pixelColor(c.x, c.y);
        EXPECT_EQ(p.red(), c.r) << c.x << "," << c.y;
        EXPECT_EQ(p.green(), c.g) << c.x << "," << c.y;
        EXPECT_EQ(p.blue(), c.b) << c.x << "," << c.y;
    }
}

TEST(LuminanceBar, BrightensAboveTheMiddleAndDarkensFromIt)
{
    const QImage bar = DrawLuminanceBar(10, 10, { 100, 250, 3 });
    // m = 5: row 4 is +5, row 0 +25; row 5 is -5, row 9 -25; clamped to 0..255.
    EXPECT_EQ(bar.pixelColor(3, 4), QColor(105, 255, 8));
    EXPECT_EQ(bar.pixelColor(0, 0), QColor(125, 255, 28));
    EXPECT_EQ(bar.pixelColor(9, 5), QColor(95, 245, 0));
    EXPECT_EQ(bar.pixelColor(0, 9), QColor(75, 225, 0));
}

TEST(HslReadout, GivesWholeDegreesAndThousandths)
{
    struct Case {
        PickedColour c;
        int hue, sat, lum;
    };
    const Case cases[] = {
        { { 255, 0, 0 }, 0, 1000, 500 },
        { { 0, 255, 0 }, 120, 1000, 500 },
        { { 0, 0, 255 }, 240, 1000, 500 },
        { { 255, 0, 128 }, 329, 1000, 500 }, // negative hue + 360
        { { 128, 128, 128 }, 0, 0, 501 },    // a grey: hue 0
        { { 255, 255, 255 }, 0, 0, 1000 },
        { { 200, 150, 100 }, 30, 476, 588 },
    };
    for (const Case& c : cases) {
        const HslReadout h = ToHsl(c.c);
        EXPECT_EQ(h.hue, c.hue) << int(c.c.red) << "," << int(c.c.green) << "," << int(c.c.blue);
        EXPECT_EQ(h.saturation, c.sat) << int(c.c.red) << "," << int(c.c.green) << "," << int(c.c.blue);
        EXPECT_EQ(h.lightness, c.lum) << int(c.c.red) << "," << int(c.c.green) << "," << int(c.c.blue);
    }
}

} // namespace
