#include "panels/GroupCtrl.h"

#include "panels/FaceBuilding.h"

#include <QCheckBox>

CGroupCtrl::CGroupCtrl(QWidget* host)
    : CTemplatePage(host)
{
    connect(m_form.lastToFirstCheck, &QCheckBox::toggled, this,
        [this](bool checked) { m_lastToFirst = checked ? 1 : 0; });
    new CFaceBuilding(this); // owned by the page
}
