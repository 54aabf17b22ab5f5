// The "Points" page (template 131): the committed points with their coordinates; row r of the
// list (1003) is point r. A row chosen (by mouse or keyboard) highlights its marker and fills the
// X, Y, Z edits; Set moves the point to the typed coordinates, Delete removes it from the model.
#pragma once

#include "panels/PanelPage.h"
#include "ui_PointCtrl.h"

struct ModelChange;

class CPointCtrl : public CTemplatePage<Ui::PointCtrl> {
    Q_OBJECT

public:
    explicit CPointCtrl(QWidget* host);

    // The listed point the buttons act on; -1 while no row is chosen.
    int SelectedRow() const { return m_selected; }

    void OnListSelect();
    void OnSet();
    void OnDelete();

private:
    // The text of a row that mirrors the point store: "r" and the coordinates as "%.6f".
    QString RowText(int row, int column) const;
    void OnModelChanged(const ModelChange& change);

    int m_selected = -1;
};
