// The About box (template 100): product name, version and icon, closed with OK.
#pragma once

#include "ui_AboutDlg.h"

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    Ui::AboutDlg m_form;
};
