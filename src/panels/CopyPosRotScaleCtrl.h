// The copy panel (template 139): carries the newest selection mesh (drag it in copy-drag mode,
// make it narrower or wider, lower or taller) and stamps copies of the selected group where it
// is. Modeless; it deletes itself when closed.
#pragma once

#include "ui_CopyPosRotScaleCtrl.h"

#include <QDialog>

class CEditController;

class CCopyPosRotScaleCtrl : public QDialog {
    Q_OBJECT

public:
    CCopyPosRotScaleCtrl(CEditController& editor, QWidget* mainWindow);

    void OnSet();
    // Cancel and Escape: the box leaves the grid frame and the panel closes.
    void reject() override;
    // Scales the selection mesh about the grid centre; `render` shows it at once.
    void OnScale(float sx, float sy, bool render);

private:
    CEditController& m_editor;
    Ui::CopyPosRotScaleCtrl m_form;
};
