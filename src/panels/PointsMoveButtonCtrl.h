// The point nudge panel (template 142): a child of the main window, opened by Select, that moves
// the selected point's marker and its final-mesh vertex in steps along the axes. The point store,
// the placement buffer and the groups keep the old position, as the panel's note warns.
#pragma once

#include "ui_PointsMoveButtonCtrl.h"

#include <QWidget>

class CEditController;

class CPointsMoveButtonCtrl : public QWidget {
    Q_OBJECT

public:
    // The panel's place in the main window's client area.
    static constexpr QRect kPlacement{ 360, 330, 340, 120 };

    CPointsMoveButtonCtrl(QWidget* owner, CEditController& editor);

    // Moves the selected point by (dx, dy, dz); nothing without a selected marker.
    void Nudge(float dx, float dy, float dz);

    float m_step = 0.05f;

private:
    void OnScroll(int position);
    void ShowStep();

    CEditController& m_editor;
    Ui::PointsMoveButtonCtrl m_form;
};
