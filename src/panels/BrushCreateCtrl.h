// The brush creator (template 144, modal): the user draws a profile freehand in a 220 x 220
// square spanning -20 to 20 on both axes; OK in draw mode turns the samples into points and a
// group, builds the selection mesh around them and opens the copy panel to stamp the brush.
// The samples stay in the dialog until then: drawing takes no point index.
#pragma once

#include "geometry/Geometry.h"
#include "model/GrowableArray.h"
#include "ui_BrushCreateCtrl.h"

#include <QDialog>
#include <QImage>
#include <vector>

class CEditController;

class CBrushCreateCtrl : public QDialog {
    Q_OBJECT

public:
    static constexpr int kSquare = 220;    // the drawing square, in pixels
    static constexpr int kSquareAt = 14;   // its top-left corner in the dialog
    static constexpr int kMaxSamples = 10000;

    CBrushCreateCtrl(CEditController& editor, QWidget* mainWindow);

    const std::vector<Vector>& Samples() const { return m_samples; }
    const std::vector<Point2>& SampleMouse() const { return m_mouse; }
    // The drawing square as shown (the strokes painted black).
    const QImage& Square() const { return m_square; }

    void OnRefresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void accept() override;

private:
    // The readout and, while the button is held, a sample at dialog position (px, py).
    void Track(int px, int py);
    void ShowSquare();

    CEditController& m_editor;
    Ui::BrushCreateCtrl m_form;
    QImage m_square;
    std::vector<Vector> m_samples; // world coordinates
    std::vector<Point2> m_mouse;   // drawing-square positions
    bool m_flat = false;
    bool m_buttonDown = false;
};
