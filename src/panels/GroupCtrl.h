// The "Groups" page (template 132): row i of the list (1003) is group i; the two groups chosen
// for face building and the buttons that build faces, copy, move and delete groups.
#pragma once

#include "panels/PanelPage.h"
#include "ui_GroupCtrl.h"

class CGroupCtrl : public CTemplatePage<Ui::GroupCtrl> {
    Q_OBJECT

public:
    explicit CGroupCtrl(QWidget* host);

    int m_group1 = -1;     // unset while negative
    int m_group2 = -1;
    int m_lastToFirst = 0; // the "Last To First" box
};
