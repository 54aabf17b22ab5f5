// The "Groups" page (template 132): row i of the list (1003) is group i; the two groups chosen
// for face building and the buttons that build faces, copy, move and delete groups.
#pragma once

#include "panels/PanelPage.h"
#include "ui_GroupCtrl.h"

struct ModelChange;

class CGroupCtrl : public CTemplatePage<Ui::GroupCtrl> {
    Q_OBJECT

public:
    explicit CGroupCtrl(QWidget* host);

    int m_group1 = -1;     // unset while negative
    int m_group2 = -1;
    int m_lastToFirst = 0; // the "Last To First" box

    void OnListSelect();
    // Group 1 (`which` 1) or Group 2 (2) becomes the chosen row, or -1 without one.
    void OnChooseGroup(int which);
    // "Copy" (copy panel) and "Move" (group position panel).
    void OnCopyOrMove(bool copy);
    void OnDelete();

private:
    // The text of a row that mirrors the group store: "g", the member count, "m, " per member.
    QString RowText(int row, int column) const;
    void OnModelChanged(const ModelChange& change);
    // Group 1 or 2 set to `group` (-1 unsets it and empties its edit).
    void SetChosenGroup(int which, int group);
    // Every row again from the group store ("%d," per member).
    void RebuildRows();
};
