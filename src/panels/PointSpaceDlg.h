// The point spacing dialog (template 135, modal): sets the minimum step between points laid by
// dragging. OK hands the spacing and the bar's position to the edit controller.
#pragma once

#include "ui_PointSpaceDlg.h"

#include <QDialog>

class CEditController;

class CPointSpaceDlg : public QDialog {
    Q_OBJECT

public:
    CPointSpaceDlg(QWidget* owner, CEditController& editor);

    int m_maximum = 10000;
    float m_spacing = 0.0f;
    int m_position = 0;
    QScrollBar* m_bar = nullptr; // 1016

public slots:
    void accept() override;

private:
    void OnScroll(int position);

    CEditController& m_editor;
    Ui::PointSpaceDlg m_form;
};
