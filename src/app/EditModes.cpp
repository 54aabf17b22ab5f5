// The status area's buttons: Draw and Select switch the edit mode, Set Sel Group and Set Group
// turn the pending members into a group, Sym X and Sym Y mirror them.
// Each is one call of the edit controller; the window adds what is its own (the nudge panel).
#include "app/VelmoraDlg.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "panels/PointsMoveButtonCtrl.h"

#include <QPushButton>

void CVelmoraDlg::ConnectButtons()
{
    connect(m_form.okButton, &QPushButton::clicked, this, &CVelmoraDlg::OnOkButton);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &CVelmoraDlg::OnCancelButton);
    connect(m_form.drawButton, &QPushButton::clicked, this, &CVelmoraDlg::OnDraw);
    connect(m_form.selectButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSelect);
    connect(m_form.setSelGroupButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSetSelGroup);
    connect(m_form.setGroupButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSetGroup);
    connect(m_form.symXButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSymX);
    connect(m_form.symYButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSymY);
}

void CVelmoraDlg::OnDraw()
{
    m_editor.SetEditMode(kEditDraw);
    delete m_nudgePanel.data();
}

void CVelmoraDlg::OnSelect()
{
    // Each press opens a further panel; only the newest is remembered.
    auto* panel = new CPointsMoveButtonCtrl(this, m_editor);
    panel->setGeometry(CPointsMoveButtonCtrl::kPlacement);
    panel->show();
    panel->raise();
    m_nudgePanel = panel;
    m_editor.SetEditMode(kEditSelect);
}

void CVelmoraDlg::OnSetSelGroup()
{
    (void)m_editor.SetSelGroup(); // a full group store leaves the members pending, as before
}

void CVelmoraDlg::OnSetGroup()
{
    const bool lastToFirst = m_panels && m_panels->m_groups->m_lastToFirst;
    (void)m_editor.SetGroup(lastToFirst); // a full group store leaves the members pending
}

void CVelmoraDlg::OnSymX()
{
    m_editor.Mirror(true);
}

void CVelmoraDlg::OnSymY()
{
    m_editor.Mirror(false);
}
