// The point spacing dialog (template 135, modal): sets the minimum step between points laid by
// dragging. OK writes the spacing and the bar's position into the main window.
#pragma once

#include "ui_PointSpaceDlg.h"

#include <QDialog>

class CVelmoraDlg;

class CPointSpaceDlg : public QDialog {
    Q_OBJECT

public:
    explicit CPointSpaceDlg(CVelmoraDlg& owner);

    int m_maximum = 10000;
    float m_spacing = 0.0f;
    int m_position = 0;
    QScrollBar* m_bar = nullptr; // 1016

public slots:
    void accept() override;

private:
    void OnScroll(int position);

    CVelmoraDlg& m_owner;
    Ui::PointSpaceDlg m_form;
};
