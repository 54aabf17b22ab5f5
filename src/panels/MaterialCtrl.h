// The "Materials" page (template 134): the material table, one row per record in the list (1018),
// and the choice of the front and back materials that face building applies.
#pragma once

#include "panels/PanelPage.h"
#include "ui_MaterialCtrl.h"

class CMaterialCtrl : public CTemplatePage<Ui::MaterialCtrl> {
    Q_OBJECT

public:
    using CTemplatePage::CTemplatePage;
};
