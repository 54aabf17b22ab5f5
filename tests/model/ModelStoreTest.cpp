/*
 * Tests the model store's start values and the reset through setDialogStartValues. It also covers
 * the selected-group rule, how points enter the point store and the pending group, the limits on
 * both, and copying by value. recordPlacedPoint adds a new point and appends its index, with the
 * mouse position, to the pending lists. appendPending adds an index that already exists. The
 * limits are lowered in the tests so that a full store can be reached.
 */
#include "model/ModelStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// These are the values that both a fresh store and setDialogStartValues produce: spacing 0.3 with
// slider 150, draw mode, material indices of -1, and no selected group.
void ExpectStartValues(const ModelStore& m)
{
    EXPECT_EQ(m.pointCount(), 0u);
    EXPECT_EQ(m.pendingCount(), 0u);
    EXPECT_EQ(m.groupCount, 0u);
    EXPECT_FLOAT_EQ(m.pointSpacing, 0.3f);
    EXPECT_EQ(m.spacingSliderPos, 150);
    EXPECT_EQ(m.lastPlaced.x, 0.0f);
    EXPECT_EQ(m.lastPlaced.y, 0.0f);
    EXPECT_EQ(m.lastPlaced.z, 0.0f);
    EXPECT_EQ(m.editMode, kEditDraw);
    EXPECT_EQ(m.frontMaterialIndex, -1);
    EXPECT_EQ(m.backMaterialIndex, -1);
    // This is false here because groupCount is 0.
    EXPECT_FALSE(m.hasSelectedGroup());
}

} // namespace

TEST(ModelStore, StartsEmptyInDrawMode)
{
    const auto m = std::make_unique<ModelStore>();
    ExpectStartValues(*m);
    EXPECT_EQ(m->pointStore.count, 0);
    EXPECT_EQ(m->pointStore.capacity(), 0u);
    EXPECT_EQ(m->groupStore.nPointLists(), 0u);
    EXPECT_EQ(m->groupStore.nCameras(), 0u);
    EXPECT_TRUE(m->materials.empty());
    EXPECT_EQ(m->faceMaterials.count(), 0u);
    EXPECT_TRUE(m->frontTextureName.empty());
    EXPECT_TRUE(m->backTextureName.empty());
}

TEST(ModelStore, DialogInitialisationRestoresTheStartValues)
{
    const auto m = std::make_unique<ModelStore>();
    ASSERT_TRUE(m->recordPlacedPoint({1, 1, 1}, {1, 1}));
    ASSERT_TRUE(m->appendPending(0, {2, 2}));
    m->groupCount = 1;
    m->pointSpacing = 2.0f;
    m->spacingSliderPos = 3;
    m->lastPlaced = {1, 2, 3};
    m->editMode = kEditSelect;
    m->frontMaterialIndex = 2;
    m->backMaterialIndex = 0;
    m->setDialogStartValues();
    ExpectStartValues(*m);
}

TEST(ModelStore, SelectedGroupMeansNoneUnlessBelowTheGroupCount)
{
    const auto m = std::make_unique<ModelStore>();
    // hasSelectedGroup holds only when selectedGroup < groupCount. So 0 < 0 is false, 0 < 1 is
    // true and 1 < 1 is false.
    m->selectedGroup = 0;
    EXPECT_FALSE(m->hasSelectedGroup());
    m->groupCount = 1;
    EXPECT_TRUE(m->hasSelectedGroup());
    m->selectedGroup = 1;
    EXPECT_FALSE(m->hasSelectedGroup());
}

TEST(ModelStore, PlacedPointsGoToTheModelAndThePendingGroup)
{
    const auto m = std::make_unique<ModelStore>();
    ASSERT_TRUE(m->recordPlacedPoint({1, 2, 3}, {40, 50}));
    ASSERT_TRUE(m->recordPlacedPoint({4, 5, 6}, {41, 51}));
    ASSERT_TRUE(m->appendPending(0, {60, 70})); // a picked point joins as well
    EXPECT_EQ(m->pointCount(), 2u);
    EXPECT_EQ(m->pendingCount(), 3u);
    // The pending list stores point indices. The second placed point is index 1, while the picked
    // entry refers to the existing point 0 and adds no point.
    EXPECT_EQ(m->pendingPoints[1], 1u);
    EXPECT_EQ(m->pendingMouse[1], (Point2{41, 51}));
    EXPECT_EQ(m->pendingPoints[2], 0u);
    EXPECT_FLOAT_EQ(m->point(1).y, 5.0f);
}

TEST(ModelStore, HoldsMorePointsThanTheOldTenThousand)
{
    const auto m = std::make_unique<ModelStore>();
    // 10001 placements go past the old ceiling of ten thousand, and canPlacePoint still reports
    // room.
    for (std::uint32_t i = 0; i < 10001; ++i)
        ASSERT_TRUE(m->recordPlacedPoint({float(i), 0, 0}, {1, 1}));
    EXPECT_EQ(m->pointCount(), 10001u);
    EXPECT_EQ(m->pendingCount(), 10001u);
    EXPECT_EQ(m->pendingPoints.back(), 10000u);
    EXPECT_FLOAT_EQ(m->point(10000).x, 10000.0f);
    EXPECT_TRUE(m->canPlacePoint());
}

TEST(ModelStore, PointsAtTheLimitRefuseAndAreReportedOnce)
{
    const auto m = std::make_unique<ModelStore>();
    // The limits stand for the 32-bit index; lowered here so that they can be reached.
    m->pendingLimit = 3;
    for (std::uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(m->appendPending(i, {1, 1}));
    const Point2 lastMouse = m->pendingMouse.back();
    // A refused append changes neither list: the count stays 3 and the last mouse entry is still
    // the old one.
    EXPECT_FALSE(m->appendPending(5, {9, 9}));
    EXPECT_EQ(m->pendingCount(), 3u);
    EXPECT_EQ(m->pendingMouse.back(), lastMouse);
    EXPECT_FALSE(m->canPlacePoint());
    // With the pending list full, a new point is refused too, so no point enters the store without
    // a pending entry.
    EXPECT_FALSE(m->recordPlacedPoint({1, 1, 1}, {2, 2}));
    EXPECT_EQ(m->pointCount(), 0u);
    // Only the first query after the store fills reports true. After clearPending, the next fill
    // is reported once again.
    EXPECT_TRUE(m->firstFullRefusal());
    EXPECT_FALSE(m->firstFullRefusal());

    // Emptied by a group builder, it takes members again; the next full refusal is reported anew.
    m->clearPending();
    EXPECT_TRUE(m->appendPending(1, {1, 1}));
    m->clearPending();

    m->pointLimit = 2;
    EXPECT_TRUE(m->recordPlacedPoint({1, 2, 3}, {3, 3}));
    EXPECT_TRUE(m->recordPlacedPoint({7, 8, 9}, {3, 3}));
    EXPECT_FLOAT_EQ(m->point(1).z, 9.0f);
    EXPECT_FALSE(m->canPlacePoint());
    EXPECT_FALSE(m->recordPlacedPoint({1, 1, 1}, {3, 3}));
    EXPECT_EQ(m->pointCount(), 2u);
    // The count is 2, not 5, because clearPending emptied the list before these two placements.
    EXPECT_EQ(m->pendingCount(), 2u);
    EXPECT_TRUE(m->firstFullRefusal());
    EXPECT_FALSE(m->firstFullRefusal());
}

TEST(ModelStore, CopiesAsAValue)
{
    ModelStore a;
    ASSERT_TRUE(a.recordPlacedPoint({1, 2, 3}, {4, 5}));
    ASSERT_EQ(a.commitPoints(1), 1u);
    const std::uint32_t members[] = {0};
    const Point2 mouse[] = {{4, 5}};
    ASSERT_TRUE(a.groupStore.appendGroup(members, mouse, {}));
    // b is a separate value. Moving a's point and removing a's group leave b with x = 1 and one
    // group.
    ModelStore b = a;
    a.movePoint(0, {9, 9, 9});
    (void)a.groupStore.removeGroup(0);
    EXPECT_FLOAT_EQ(b.point(0).x, 1.0f);
    EXPECT_FLOAT_EQ(b.pointStore.x[0], 1.0f);
    EXPECT_FLOAT_EQ(a.pointStore.x[0], 9.0f);
    EXPECT_EQ(b.groupStore.nPointLists(), 1u);
}
