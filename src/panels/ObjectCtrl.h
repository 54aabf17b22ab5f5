// The "Objects" page (template 149): a list (1099) and the buttons "Add" and "Delete", which have
// no action yet; a click in the list does nothing.
#pragma once

#include "panels/PanelPage.h"
#include "ui_ObjectCtrl.h"

class CObjectCtrl : public CTemplatePage<Ui::ObjectCtrl> {
    Q_OBJECT

public:
    using CTemplatePage::CTemplatePage;
};
