// The group position panel (template 148), opened by "Move": its controls have no action yet;
// Cancel closes it and leaves the selection mesh where it is. Modeless; deletes itself on close.
#pragma once

#include "ui_GroupPositionCtrl.h"

#include <QDialog>

class CGroupPositionCtrl : public QDialog {
    Q_OBJECT

public:
    explicit CGroupPositionCtrl(QWidget* mainWindow);

private:
    Ui::GroupPositionCtrl m_form;
};
