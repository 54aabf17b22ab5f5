// The "Objects" page (template 149): a list (1099) and two buttons, not in use yet.
#pragma once

#include "panels/PanelPage.h"
#include "ui_ObjectCtrl.h"

class CObjectCtrl : public CTemplatePage<Ui::ObjectCtrl> {
    Q_OBJECT

public:
    using CTemplatePage::CTemplatePage;
};
