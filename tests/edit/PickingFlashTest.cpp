// The "Point:" readout's flash after a pick, on a clock the test drives, and the view cursor.
#include "app/PointFlash.h"
#include "app/ViewCursor.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Flash : ::testing::Test {
    qint64 now = 5300 * 1000 + 300; // 0.3 s into second 5300
    int reads = 0;                  // how often the flash has read the clock
    std::vector<QString> shown;
    CPointFlash flash { [this](const QString& text) { shown.push_back(text); } };

    Flash()
    {
        flash.SetClockForTesting([this] {
            ++reads;
            return now;
        }, 1);
    }

    // Sets the clock and waits until the running flash's timer has read it (on a loaded machine
    // a fixed short wait can pass before the timer runs); a stopped flash gets a short wait.
    void At(qint64 ms)
    {
        now = ms;
        const int before = reads;
        if (flash.IsRunning())
            EXPECT_TRUE(QTest::qWaitFor([&] { return reads > before; }, 10000)) << "the timer never ran";
        else
            QTest::qWait(15);
    }
};

TEST_F(Flash, ShowsBlanksAndShowsAgainOnWholeSeconds)
{
    const QString on = QStringLiteral("Point: 12");
    const QString off = QStringLiteral("Point:  ");
    flash.Start(12);
    EXPECT_TRUE(flash.IsRunning());
    struct Step {
        qint64 ms;
        std::vector<QString> shownSoFar;
    };
    const Step steps[] = {
        { 5300 * 1000 + 999, {} },
        { 5301 * 1000, { on } },               // the start second plus one
        { 5301 * 1000 + 999, { on } },
        { 5302 * 1000, { on, off } },          // plus two; the second pass starts here
        { 5302 * 1000 + 500, { on, off } },
        { 5303 * 1000, { on, off, on } },
        { 5303 * 1000 + 700, { on, off, on } },
        { 5304 * 1000, { on, off, on, off, on } }, // blank, and the number to end with
        { 5309 * 1000, { on, off, on, off, on } },
    };
    for (const Step& step : steps) {
        At(step.ms);
        EXPECT_EQ(shown, step.shownSoFar) << step.ms;
    }
    EXPECT_FALSE(flash.IsRunning());
}

TEST_F(Flash, SecondPassReadsItsStartSecondAnew)
{
    // A late wake-up: the first pass catches up at once, the second counts from then.
    flash.Start(3);
    At(5310 * 1000 + 400);
    EXPECT_EQ(shown, (std::vector<QString> { QStringLiteral("Point: 3"), QStringLiteral("Point:  ") }));
    At(5310 * 1000 + 999);
    EXPECT_EQ(shown.size(), 2u);
    At(5311 * 1000);
    EXPECT_EQ(shown.back(), QStringLiteral("Point: 3"));
    At(5312 * 1000);
    EXPECT_EQ(shown.back(), QStringLiteral("Point: 3"));
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_FALSE(flash.IsRunning());
}

TEST_F(Flash, NewPickStartsOverAndStopEndsIt)
{
    flash.Start(4);
    At(5301 * 1000);
    ASSERT_EQ(shown.size(), 1u);
    flash.Start(9); // from second 5301: shows at 5302
    At(5302 * 1000);
    EXPECT_EQ(shown.back(), QStringLiteral("Point: 9"));
    flash.Stop();
    At(5320 * 1000);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(flash.IsRunning());
}

TEST(ViewCursor, IsACrossHairWithADottedSquareAroundItsHotSpot)
{
    const QCursor cursor = MakeViewCursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(15, 15));
    const QImage bits = ViewCursorBitmap().toImage();
    ASSERT_EQ(bits.size(), QSize(32, 32));
    // color1, the drawn colour of a bitmap, reads back as black.
    const auto drawn = [&](int x, int y) { return bits.pixelColor(x, y) == QColor(Qt::black); };
    const QImage mask = ViewCursorMask().toImage();
    ASSERT_EQ(mask.size(), QSize(32, 32));
    struct Pixel {
        int x, y;
        bool set;
    };
    const Pixel pixels[] = {
        { 15, 15, true }, { 0, 15, true }, { 30, 15, true }, { 15, 0, true }, { 15, 30, true }, // the cross-hair
        { 16, 15, false }, { 15, 17, false }, { 31, 15, false },                                // open centre, edge
        { 9, 9, true }, { 10, 9, false }, { 11, 9, true }, { 21, 21, true }, { 9, 21, true },   // the dotted square
        { 3, 3, false }, { 28, 5, false },
    };
    for (const Pixel& p : pixels) {
        EXPECT_EQ(drawn(p.x, p.y), p.set) << p.x << ", " << p.y;
        EXPECT_EQ(mask.pixelIndex(p.x, p.y), bits.pixelIndex(p.x, p.y)) << p.x << ", " << p.y;
    }
}

} // namespace
