// One check of the model's numbering, used by the editing tests after every step:
//   - point i is vertex i of the final mesh: one vertex per placed point, no more committed points
//     than placed ones (the nudge panel and Set move a vertex without the stored point, so the
//     coordinates may differ);
//   - every group member, pending member and face corner names an existing point;
//   - the per-face material list has one entry per face of the final mesh;
//   - the point markers are named 0 .. pointCount - 1 (or are shown rows 0 ..), each once, at its vertex;
//   - when a points list is given, row i shows point i.
// Each failure is reported with what broke, so a test names the step that broke it.
#pragma once

#include "edit/Picking.h"
#include "model/ModelStore.h"
#include "platform/rm/Face.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/ListControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace consistency {

// Marker visuals (meshes that keep a point's number, see MarkAsPoint) under `frame`, by index, and the shown
// rows of its marker rows (row i marks point i).
inline void CollectMarkers(const std::shared_ptr<rm::Frame>& frame, std::map<std::uint32_t, rm::Vector>& found,
                           int& duplicates);

// The point a marker marks: the mean of its four corners lies (0, 0.125, -0.25) from it.
inline rm::Vector MarkerCentre(const rm::MeshBuilder& marker)
{
    rm::Vector sum{};
    const int n = marker.GetVertexCount();
    for (int i = 0; i < n; ++i) {
        rm::Vector v{};
        (void)marker.GetVertex(i, v); // i is below the count
        sum.x += v.x;
        sum.y += v.y;
        sum.z += v.z;
    }
    if (n == 0)
        return sum;
    return rm::Vector{ sum.x / n, sum.y / n - 0.125f, sum.z / n + 0.25f };
}

inline void CollectMarkers(const std::shared_ptr<rm::Frame>& frame, std::map<std::uint32_t, rm::Vector>& found,
                           int& duplicates)
{
    if (!frame)
        return;
    for (const auto& visual : frame->GetVisuals()) {
        if (const rm::MarkerSet* rows = visual->AsMarkerSet()) {
            for (std::uint32_t r = 0; r < rows->RowCount(); ++r)
                if (rows->Shown(r) && !found.emplace(r, rows->Places()[r]).second)
                    ++duplicates;
            continue;
        }
        auto mesh = std::dynamic_pointer_cast<rm::MeshBuilder>(visual);
        const std::optional<std::uint32_t> index = MarkedPointOf(*visual);
        if (!mesh || !index)
            continue;
        if (!found.emplace(*index, MarkerCentre(*mesh)).second)
            ++duplicates;
    }
}

} // namespace consistency

// Checks the rules above. `sceneRoot` and `markerFrame` are where markers live (either may be
// null); `pointsList` is the points page's list (may be null). Markers are checked only when
// `checkMarkers` is set (tests that build a model without a scene leave it off).
inline void ExpectModelConsistent(const ModelStore& model, const rm::MeshBuilder& finalMesh,
                                  const std::shared_ptr<rm::Frame>& sceneRoot = nullptr,
                                  const std::shared_ptr<rm::Frame>& markerFrame = nullptr,
                                  const ui::ReportList* pointsList = nullptr, bool checkMarkers = true)
{
    const std::uint32_t points = model.pointCount();
    EXPECT_EQ(static_cast<std::uint32_t>(finalMesh.GetVertexCount()), points)
        << "the final mesh must have one vertex per placed point";
    EXPECT_LE(static_cast<std::uint32_t>(model.pointStore.count), points) << "more committed points than placed points";

    for (std::uint32_t p = 0; p < model.pendingCount(); ++p)
        EXPECT_LT(model.pendingPoints[p], points) << "pending member " << p << " names no point";

    const CQTZGROUPSTORE& groups = model.groupStore;
    EXPECT_EQ(groups.nPointLists(), model.groupCount) << "group store and group count differ";
    EXPECT_EQ(groups.nMouseLists(), groups.nPointLists());
    EXPECT_EQ(groups.nCameras(), groups.nPointLists());
    for (std::uint32_t g = 0; g < groups.nPointLists(); ++g) {
        const CQTZULONGARRAY& list = groups.pointList(g);
        EXPECT_EQ(groups.mouseList(g).count(), list.count()) << "group " << g << " lists differ";
        // The last entry is the reserved zero; the others are members.
        for (std::uint32_t k = 0; k + 1 < list.count(); ++k)
            EXPECT_LT(list[k], points) << "group " << g << " member " << k << " names no point";
    }

    const int faces = finalMesh.GetFaceCount();
    EXPECT_EQ(model.faceMaterials.count(), static_cast<std::uint32_t>(faces))
        << "one per-face material entry per face";
    for (std::uint32_t f = 0; f < model.faceMaterials.count(); ++f) {
        const std::uint32_t m = model.faceMaterials[f];
        EXPECT_TRUE(m == 0xFFFFFFFFu || m < model.materials.size())
            << "face " << f << " names material " << m << " of " << model.materials.size();
    }
    for (int f = 0; f < faces; ++f) {
        auto face = finalMesh.GetFace(f);
        ASSERT_TRUE(face) << "face " << f;
        EXPECT_GE(face->GetVertexCount(), 3) << "face " << f << " cannot stand";
        for (int c = 0; c < face->GetVertexCount(); ++c) {
            const int index = face->GetVertexIndex(c);
            EXPECT_TRUE(index >= 0 && static_cast<std::uint32_t>(index) < points)
                << "face " << f << " corner " << c << " names no point";
        }
    }

    if (checkMarkers) {
        std::map<std::uint32_t, rm::Vector> markers;
        int duplicates = 0;
        consistency::CollectMarkers(sceneRoot, markers, duplicates);
        consistency::CollectMarkers(markerFrame, markers, duplicates);
        EXPECT_EQ(duplicates, 0) << "two markers carry the same index";
        EXPECT_EQ(markers.size(), points) << "one marker per point";
        for (const auto& [index, c] : markers) {
            EXPECT_LT(index, points) << "marker " << index << " names no point";
            rm::Vector v{};
            if (index >= points || finalMesh.GetVertex(static_cast<int>(index), v) != rm::OK)
                continue;
            // The centre is a mean of four corners: far from the origin it is as near as floats are.
            const auto near = [](float a) { return 1e-3f + 1e-6f * std::fabs(a); };
            EXPECT_NEAR(c.x, v.x, near(v.x)) << "marker " << index << " is not at its vertex";
            EXPECT_NEAR(c.y, v.y, near(v.y)) << "marker " << index << " is not at its vertex";
            EXPECT_NEAR(c.z, v.z, near(v.z)) << "marker " << index << " is not at its vertex";
        }
    }

    if (pointsList) {
        EXPECT_EQ(static_cast<std::uint32_t>(ui::ItemCount(pointsList)), static_cast<std::uint32_t>(model.pointStore.count))
            << "one points-list row per committed point";
        for (int r = 0; r < ui::ItemCount(pointsList); ++r)
            EXPECT_EQ(ui::ItemText(pointsList, r, 0).toInt(), r) << "row " << r << " is not point " << r;
    }
}
