// A render host with its scene (no device) and a stand-in for the main window's status statics,
// for driving the keyboard commands.
#pragma once

#include "view/Keyboard.h"
#include "view/SceneView.h"

#include "app/StatusReadouts.h"
#include "edit/EditController.h"
#include "model/ClipTexture.h"
#include "panels/ControlIds.h"
#include "platform/ui/Controls.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

// The statics the keyboard commands write, found by ID as in the main window.
class ReadoutWindow : public QWidget {
public:
    ReadoutWindow()
    {
        resize(480, 400);
        for (int id = idc::kCameraPosX; id <= idc::kGridCenterY; ++id)
            AddLabel(id, "0.000000");
        AddLabel(idc::kSpacingText, "Spacing: 0.300000");
        AddLabel(idc::kSpeedText, "Camera:      Speed: 0.100000");
        AddLabel(idc::kRotationStepText, "Camera       Rotation:");
    }
    std::string Text(int id) const { return ui::ControlText(this, id).toStdString(); }
    // The main window's status sink, writing these statics by ID.
    IKeyboardSink* Sink() { return &m_readouts; }
    void AttachEditor(CEditController* editor) { m_readouts.AttachEditor(editor); }

private:
    void AddLabel(int id, const char* text)
    {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->move(360, 20 * (id - idc::kCameraPosX));
        ui::SetControlId(label, id);
    }

    CStatusReadouts m_readouts{this};
};

// Render-host settings of the main window's first-time set-up.
inline void ApplyStartSettings(CSceneView& host)
{
    host.SetGridDistance(start::kGridDistance);
    host.SetCameraSpeed(start::kCameraSpeed);
    host.SetRotationStep(start::kOneDegree);
    host.SetViewSpacing(start::kViewSpacing);
    host.SetPresetView(start::kPresetView);
}

inline void ExpectVectorNear(const rm::Vector& actual, const rm::Vector& expected, const char* what,
                             float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
