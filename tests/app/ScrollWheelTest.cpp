// The nudge and spacing scroll bars move one line step per wheel notch, like their arrows.
#include "panels/Scroll.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ScrollWheel, EachNotchMovesOneLineStep)
{
    // Each case sets the bar to `start`, sends one wheel event per delta and expects `end`.
    struct Case {
        const char* name;
        int start;
        std::vector<int> deltas; // wheel turns, 120 to a notch
        int end;
    };
    const Case cases[] = {
        { "one notch down steps right", 50, { -120 }, 51 },
        { "one notch up steps left", 50, { 120 }, 49 },
        { "three notches", 50, { -120, -120, -120 }, 53 },
        { "a fine wheel's half notches add up", 50, { -60, -60, -60 }, 51 },
        { "a fast turn of two notches", 50, { 240 }, 48 },
        { "not below 1", 1, { 120, 120 }, 1 },
        { "not above the maximum", 100, { -120 }, 100 },
    };
    // Three half notches total -180: one whole step, with the remaining half notch still pending,
    // so 50 ends at 51.
    for (const Case& c : cases) {
        QScrollBar bar(Qt::Horizontal);
        bar.resize(150, 18);
        std::vector<int> moves;
        // The callback records each position reported, so the last one must equal the end whenever
        // the bar moved.
        FollowScrollRule(&bar, 100, [&](int position) { moves.push_back(position); });
        bar.setValue(c.start);
        bar.show();
        // The bar has to be exposed before wheel events reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar)) << c.name;
        for (int delta : c.deltas) {
            const QPoint at(75, 9);
            // The pixel delta is zero, so only the vertical angle delta moves the bar; a negative
            // delta raises the value.
            QWheelEvent event(QPointF(at), QPointF(bar.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&bar, &event);
        }
        EXPECT_EQ(bar.value(), c.end) << c.name;
        if (c.start != c.end) {
            ASSERT_FALSE(moves.empty()) << c.name;
            EXPECT_EQ(moves.back(), c.end) << c.name;
        }
    }
}

} // namespace
