// The "Points" page (template 131): the committed points with their coordinates; row r of the
// list (1003) is point r.
#pragma once

#include "panels/PanelPage.h"
#include "ui_PointCtrl.h"

class CPointCtrl : public CTemplatePage<Ui::PointCtrl> {
    Q_OBJECT

public:
    using CTemplatePage::CTemplatePage;
};
