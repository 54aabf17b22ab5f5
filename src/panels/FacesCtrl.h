// The "Faces" page (template 130): row k of the list (1003) is face k of the final mesh.
#pragma once

#include "panels/PanelPage.h"
#include "ui_FacesCtrl.h"

class CFacesCtrl : public CTemplatePage<Ui::FacesCtrl> {
    Q_OBJECT

public:
    using CTemplatePage::CTemplatePage;

    int m_faceCount = 0; // number of face rows
};
