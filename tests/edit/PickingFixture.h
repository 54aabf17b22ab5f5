// A render host with the application's scene on an offscreen 350 x 350 device, a fresh model and
// a point-colour object: what placement and picking work on, without a main window.
#pragma once

#include "app/StatusReadouts.h"
#include "edit/Picking.h"
#include "model/ClipTexture.h"
#include "model/ModelStore.h"
#include "platform/rm/RM.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

inline ::testing::AssertionResult NearVector(Vector a, Vector b, float tolerance = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

inline Vector ToVector(const rm::Vector& v) { return {v.x, v.y, v.z}; }

struct PickingScene : ::testing::Test {
    ui::ScriptedResponder responder;
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CClipTexture colour;
    // The main window's status sink without a window: it tells the user through the modal seam.
    CStatusReadouts status{nullptr};
    PlacementTarget target{view, model, colour, &status};

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(view.BuildOffscreen(factory, 350, 350, &error)) << error.toStdString();
        model.setDialogStartValues();
    }

    // The view pixel of a world point.
    QPointF PixelOf(Vector world) const
    {
        rm::Vector4 screen;
        EXPECT_EQ(view.Viewport()->Transform(screen, {world.x, world.y, world.z}), rm::OK);
        return {screen.x / screen.w, screen.y / screen.w};
    }

    // Places a point under pixel (x, y) as a click does; the grid point is returned.
    Vector Place(int x, int y)
    {
        const std::optional<Vector> p = GridPlanePoint(view, x, y);
        EXPECT_TRUE(p.has_value());
        EXPECT_EQ(AddPoint(target, *p, {x, y}), PlaceResult::Placed);
        return *p;
    }

    // The scene root's visual named `name`, or nullptr.
    std::shared_ptr<rm::Visual> RootVisual(const std::string& name) const
    {
        for (const auto& visual : view.SceneRoot()->GetVisuals())
            if (visual->GetName() == name)
                return visual;
        return nullptr;
    }
};
