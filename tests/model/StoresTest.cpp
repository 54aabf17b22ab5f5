/*
 * Tests the group store and the point store. The group store keeps parallel point lists, mouse
 * lists and camera records, one of each per group. The point store keeps three float axis arrays
 * plus a count of committed points. A group's lists hold its members followed by one reserved zero
 * slot. appendGroup and removeGroup keep the three record kinds in step, and a failed allocation
 * leaves the earlier groups as they were. The point store is grown ahead with growByEmptyEnd and
 * then filled slot by slot with commit.
 */
#include "model/GroupStore.h"
#include "model/PointStore.h"

#include "platform/ui/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {

// The cameras differ only in X position, so comparing one tells which group's record it is.
CamGridStats Camera(float position)
{
    CamGridStats c;
    c.m_CamPosX = position;
    c.m_CamOrDirZ = 1.0f;
    c.m_CamTheta = 0.5f;
    return c;
}

// Checks group g's lists against the expected members plus the reserved zero slot, and its camera
// against Camera(cameraX).
void ExpectGroup(const CQTZGROUPSTORE& store, std::uint32_t g, std::vector<std::uint32_t> points,
                 std::vector<Point2> mouse, float cameraX)
{
    SCOPED_TRACE("group " + std::to_string(g));
    // The members, then the reserved slot, which stays 0.
    points.push_back(0);
    mouse.push_back({});
    const CQTZULONGARRAY& pl = store.pointList(g);
    const CQTZMOUSEARRAY& ml = store.mouseList(g);
    EXPECT_EQ(std::vector<std::uint32_t>(pl.elements().begin(), pl.elements().end()), points);
    EXPECT_EQ(std::vector<Point2>(ml.elements().begin(), ml.elements().end()), mouse);
    // This is 0 because each list grows from an empty array, so its empty part starts at index 0.
    EXPECT_EQ(pl.dwEmptyEnd(), 0u);
    EXPECT_EQ(store.camera(g), Camera(cameraX));
}

} // namespace

TEST(GroupStore, GroupsCarryATrailingZeroEntry)
{
    CQTZGROUPSTORE store;
    store.clear();
    const std::uint32_t points[] = {0, 1, 2};
    const Point2 mouse[] = {{10, 20}, {30, 40}, {50, 60}};
    ASSERT_TRUE(store.appendGroup(points, mouse, Camera(1)));
    ASSERT_TRUE(store.appendGroup(std::span(points).subspan(1), std::span(mouse).subspan(1), Camera(2)));
    // An empty group still gets a one-slot list holding only the zero terminator.
    ASSERT_TRUE(store.appendGroup({}, {}, Camera(3)));

    EXPECT_EQ(store.nPointLists(), 3u);
    EXPECT_EQ(store.nMouseLists(), 3u);
    EXPECT_EQ(store.nCameras(), 3u);
    ExpectGroup(store, 0, {0, 1, 2}, {{10, 20}, {30, 40}, {50, 60}}, 1);
    ExpectGroup(store, 1, {1, 2}, {{30, 40}, {50, 60}}, 2);
    ExpectGroup(store, 2, {}, {}, 3);

    // Removing a group keeps the order of the others.
    ASSERT_TRUE(store.removeGroup(0));
    EXPECT_EQ(store.nCameras(), 2u);
    ExpectGroup(store, 0, {1, 2}, {{30, 40}, {50, 60}}, 2);
    // Only two groups remain, so index 2 is out of range and the removal is refused.
    EXPECT_FALSE(store.removeGroup(2));

    store.clear();
    EXPECT_EQ(store.nPointLists() + store.nMouseLists() + store.nCameras(), 0u);
}

TEST(GroupStore, AppendingAHeaderTakesItsBlock)
{
    CQTZGROUPSTORE store;
    CQTZULONGARRAY list;
    list.allocate(0);
    // allocate(0) followed by growByEmptyEnd(3) gives three zero slots, the shape of a two-member
    // group list.
    list.growByEmptyEnd(3);
    list.setAt(0, 7);
    const std::uint32_t* block = list.items();
    // The store takes the block without copying, so its list reports the same address. Only the
    // point-list kind grows.
    ASSERT_TRUE(store.appendPointList(std::move(list)));
    EXPECT_EQ(store.pointList(0).items(), block);
    EXPECT_EQ(store.pointList(0)[0], 7u);
    EXPECT_EQ(store.nPointLists(), 1u);
    EXPECT_EQ(store.nMouseLists(), 0u);
    EXPECT_TRUE(store.removePointList(0));
    // No camera record was ever appended, so there is nothing at index 0 to remove.
    EXPECT_FALSE(store.removeCamera(0));
}

TEST(GroupStore, FailedGroupAddsNoRecord)
{
    const std::uint32_t points[] = {4, 5};
    const Point2 mouse[] = {{1, 1}, {2, 2}};
    // appendGroup allocates seven times: allocate(0) and growByEmptyEnd for each list, then one
    // new block per record kind. Whichever fails, the store keeps only the first group.
    for (unsigned failing = 0; failing < 7; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
        ui::ScriptedResponder responder;
        CQTZGROUPSTORE store;
        ASSERT_TRUE(store.appendGroup(points, mouse, Camera(1)));
        qtz::FailAllocations(failing);
        EXPECT_FALSE(store.appendGroup(points, mouse, Camera(2)));
        qtz::FailAllocations(0, 0);
        // Whichever allocation fails, exactly one message box appears.
        EXPECT_EQ(responder.messages.size(), 1u);
        EXPECT_EQ(store.nPointLists(), 1u);
        EXPECT_EQ(store.nMouseLists(), 1u);
        EXPECT_EQ(store.nCameras(), 1u);
        ExpectGroup(store, 0, {4, 5}, {{1, 1}, {2, 2}}, 1);
        // The store still grows normally afterwards.
        ASSERT_TRUE(store.appendGroup(points, mouse, Camera(3)));
        ExpectGroup(store, 1, {4, 5}, {{1, 1}, {2, 2}}, 3);
    }
}

TEST(PointStore, CommitsFillTheGrownSlots)
{
    CQTZXYZARRAY store;
    store.init();
    EXPECT_EQ(store.count, 0);
    EXPECT_EQ(store.capacity(), 0u);
    // There is no slot to write into until the store has been grown.
    EXPECT_FALSE(store.commit({1, 2, 3}));

    // Set Group after three placed points grows by the point count and commits them.
    ASSERT_TRUE(store.growByEmptyEnd(3));
    for (float i = 0; i < 3; ++i)
        ASSERT_TRUE(store.commit({i, i + 10, i + 20}));
    EXPECT_EQ(store.count, 3);
    EXPECT_FALSE(store.commit({9, 9, 9})) << "no slot left";
    EXPECT_FLOAT_EQ(store.point(2).y, 12.0f);
    // dwEmptyEnd stays 0 because the growth started from an empty store.
    EXPECT_EQ(store.x.dwEmptyEnd(), 0u);

    // A later Set Group grows again; the slots beyond the count stay zero.
    ASSERT_TRUE(store.growByEmptyEnd(5));
    EXPECT_EQ(store.capacity(), 8u);
    // Three slots already existed, so the empty part starts at 3 and the capacity is 3 + 5 = 8.
    EXPECT_EQ(store.z.dwEmptyEnd(), 3u);
    // This commit fills slot 3, the first slot past the count; slot 7 stays zero.
    ASSERT_TRUE(store.commit({5, 5, 5}));
    EXPECT_FLOAT_EQ(store.point(7).x, 0.0f);

    // setAt writes any slot the arrays have, the last one included, and nothing beyond.
    EXPECT_TRUE(store.setAt(7, 1, 2, 3));
    EXPECT_FLOAT_EQ(store.point(7).z, 3.0f);
    EXPECT_FALSE(store.setAt(8, 1, 2, 3));

    // With the count equal to the capacity, no slot is left to commit into.
    store.count = 8;
    EXPECT_FALSE(store.commit({1, 1, 1}));
    store.release();
    EXPECT_EQ(store.count, 0);
    EXPECT_EQ(store.capacity(), 0u);
}

TEST(PointStore, FailedGrowthKeepsTheAxesAligned)
{
    for (unsigned failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE("axis " + std::to_string(failing) + " fails");
        ui::ScriptedResponder responder;
        CQTZXYZARRAY store;
        store.init();
        ASSERT_TRUE(store.growByEmptyEnd(2));
        ASSERT_TRUE(store.commit({1, 2, 3}));
        // failing picks which axis growth fails. All three axes keep their two slots, so they
        // never differ in length.
        qtz::FailAllocations(failing);
        EXPECT_FALSE(store.growByEmptyEnd(4));
        qtz::FailAllocations(0, 0);
        EXPECT_EQ(store.x.count(), 2u);
        EXPECT_EQ(store.y.count(), 2u);
        EXPECT_EQ(store.z.count(), 2u);
        EXPECT_EQ(store.count, 1);
        EXPECT_FLOAT_EQ(store.point(0).z, 3.0f);
        ASSERT_EQ(responder.messages.size(), 1u);
        EXPECT_EQ(responder.messages[0].text, qtz::kFloatGrowOutOfMemoryText);
    }
}
