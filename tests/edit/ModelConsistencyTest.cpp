// The shared consistency check itself: it passes on a sound model and names what breaks.
#include "edit/Picking.h"
#include "support/ModelConsistency.h"

#include <gtest/gtest-spi.h>

namespace {

// A minimal sound model: three points, a marker on the root for each point tagged with its index,
// one group, and a mesh with one vertex per point plus one face sharing one normal. Each check
// below breaks one piece of it.
struct SmallModel {
    ModelStore model;
    std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();
    std::shared_ptr<rm::Frame> root = rm::Frame::Create(nullptr);

    // Three placed and committed points, one group (0, 1, 2), one face over them.
    SmallModel()
    {
        const Vector points[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        EXPECT_TRUE(model.setPoints(points));
        for (std::uint32_t i = 0; i < 3; ++i) {
            mesh->AddVertex(points[i].x, points[i].y, points[i].z);
            auto marker = CreatePointMarker(points[i], 255, 0, 0);
            // The tag lets the check map marker i back to point i. A tag past the point count is
            // reported.
            MarkAsPoint(*marker, i);
            EXPECT_EQ(root->AddVisual(marker), rm::OK);
        }
        const std::uint32_t members[3] = { 0, 1, 2 };
        const Point2 mouse[3] = {};
        EXPECT_TRUE(model.groupStore.appendGroup(members, mouse, CamGridStats{}));
        model.groupCount = 1;
        mesh->AddNormal(0, 0, -1);
        auto face = mesh->CreateFace();
        for (std::uint32_t v = 0; v < 3; ++v)
            EXPECT_EQ(face->AddVertexAndNormalIndexed(v, 0), rm::OK);
        // The face's entry names material 0, so one material record is pushed for that entry to
        // resolve.
        EXPECT_TRUE(model.faceMaterials.grow(0));
        model.materials.push_back(MaterialRecord{});
    }
};

TEST(ModelConsistencyCheck, SoundModelPasses)
{
    SmallModel m;
    // No marker frame is passed here, so only the model, mesh and root are checked.
    ExpectModelConsistent(m.model, *m.mesh, m.root);
}

TEST(ModelConsistencyCheck, MarkerCentreIsItsPoint)
{
    auto marker = CreatePointMarker(Vector{ 1, 2, 3 }, 255, 0, 0);
    const rm::Vector c = consistency::MarkerCentre(*marker);
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 2.0f, 1e-5f);
    EXPECT_NEAR(c.z, 3.0f, 1e-5f);
}

TEST(ModelConsistencyCheck, NamesWhatBreaks)
{
    // Each block breaks one rule on a fresh model and expects a nonfatal failure whose message
    // contains the given text.
    EXPECT_NONFATAL_FAILURE(
        {
            SmallModel m;
            m.model.groupStore.pointList(0)[1] = 7;
            ExpectModelConsistent(m.model, *m.mesh, m.root);
        },
        "group 0 member 1 names no point");
    EXPECT_NONFATAL_FAILURE(
        {
            SmallModel m;
            m.mesh->AddVertex(5, 5, 5);
            ExpectModelConsistent(m.model, *m.mesh, m.root, nullptr, nullptr, false);
        },
        "one vertex per placed point");
    EXPECT_NONFATAL_FAILURE(
        {
            SmallModel m;
            MarkAsPoint(*m.root->GetVisuals().front(), 7);
            ExpectModelConsistent(m.model, *m.mesh, m.root);
        },
        "marker 7 names no point");
    EXPECT_NONFATAL_FAILURE(
        {
            SmallModel m;
            EXPECT_TRUE(m.model.faceMaterials.removeAt(0));
            ExpectModelConsistent(m.model, *m.mesh, m.root);
        },
        "one per-face material entry per face");
    EXPECT_NONFATAL_FAILURE(
        {
            SmallModel m;
            m.model.materials.clear();
            ExpectModelConsistent(m.model, *m.mesh, m.root);
        },
        "face 0 names material 0 of 0");
}

} // namespace
