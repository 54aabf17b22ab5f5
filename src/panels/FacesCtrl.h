// The "Faces" page (template 130): row k of the list (1003) is face k of the final mesh, with its
// material index, corner count and point indices. A click blinks the face in the view; two
// buttons give it the current front or back material, and Flip turns it round.
#pragma once

#include "panels/PanelPage.h"
#include "ui_FacesCtrl.h"

#include <cstdint>
#include <memory>

namespace rm {
class Face;
}
struct ModelChange;

class CFacesCtrl : public CTemplatePage<Ui::FacesCtrl> {
    Q_OBJECT

public:
    explicit CFacesCtrl(QWidget* host);

    // Rewrites the "List" column of rows first .. first + count - 1 in the polygon form
    // ("4, 9, 12, "), as Set As Face shows its faces.
    void ShowPolygonRows(std::uint32_t first, std::uint32_t count);

    int m_faceCount = 0; // number of face rows
    std::shared_ptr<rm::Face> m_selectedFace; // the face picked in the list
    bool m_faceSelected = false;

private:
    void OnModelChanged(const ModelChange& change);
    // The text of row `row` from face `row` of the final mesh and its per-face entry: the point
    // list as "4,9,12" for triangles and quads, or in the polygon form; empty without the face.
    QString RowText(int row, int column, bool polygonForm) const;
    void RefreshAllRows();
    void OnListClick();
    void OnSetMaterial(bool back);

public:
    // Flip: the chosen face turns round (one step of the history). False when no face row is
    // chosen.
    bool FlipChosenFace();
    // The chosen face row, -1 for none.
    int ChosenFaceRow() const;
};
