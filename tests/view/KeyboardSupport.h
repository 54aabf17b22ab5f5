// A render host with its scene (no device) and a stand-in for the main window's status statics,
// for driving the keyboard commands.
#pragma once

#include "view/Keyboard.h"
#include "view/SceneView.h"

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
        for (int id = 1004; id <= 1019; ++id)
            AddLabel(id, "0.000000");
        AddLabel(1067, "Spacing: 0.300000");
        AddLabel(1068, "Camera:      Speed: 0.100000");
        AddLabel(1069, "Camera       Rotation:");
    }
    std::string Text(int id) const { return ui::ControlText(this, id).toStdString(); }

private:
    void AddLabel(int id, const char* text)
    {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->move(360, 20 * (id - 1004));
        ui::SetControlId(label, id);
    }
};

// Render-host settings of the main window's first-time set-up.
inline void ApplyStartSettings(CSceneView& host)
{
    host.m_gridDistance = 81.0f;
    host.m_cameraSpeed = 0.1f;
    host.m_rotationStep = 0.017453292f;
    host.m_viewSpacing = 0.3f;
    host.m_presetView = 1.0f;
}

inline void ExpectVectorNear(const rm::Vector& actual, const rm::Vector& expected, const char* what,
                             float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
