#include "panels/PointCtrl.h"

#include "edit/EditController.h"
#include "panels/Highlight.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/NumberField.h"
#include "view/SceneView.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

CPointCtrl::CPointCtrl(QWidget* host)
    : CTemplatePage(host)
{
    // A row chosen with the keyboard counts as a click; a click on empty space chooses none.
    connect(m_list, &ui::ReportList::itemSelectionChanged, this, &CPointCtrl::OnListSelect);
    // Row r is point r of the point store; Set's texts are written over it as typed.
    ui::SetRowSource(m_list, [this](int row, int column) { return RowText(row, column); });
    connect(m_form.setButton, &QPushButton::clicked, this, &CPointCtrl::OnSet);
    connect(m_form.deleteButton, &QPushButton::clicked, this, &CPointCtrl::OnDelete);
    if (CEditController* editor = Editor()) {
        editor->AddObserver([page = QPointer<CPointCtrl>(this)](const ModelChange& change) {
            if (page)
                page->OnModelChanged(change);
        });
    }
}

QString CPointCtrl::RowText(int row, int column) const
{
    const CEditController* editor = Editor();
    if (!editor || column < 0 || column > 3)
        return {};
    if (column == 0)
        return QString::number(row);
    const CQTZXYZARRAY& store = editor->Model().pointStore;
    if (row < 0 || row >= store.count)
        return {};
    const CQTZFLOATARRAY& axis = column == 1 ? store.x : column == 2 ? store.y : store.z;
    return QString::asprintf("%.6f", double(axis[std::uint32_t(row)]));
}

void CPointCtrl::OnListSelect()
{
    CEditController* editor = Editor();
    const int rows = ui::ItemCount(m_list);
    m_selected = rows > 0 ? ui::FirstSelectedRow(m_list) : -1;
    if (!editor || m_selected < 0)
        return;
    editor->SelectPoint(m_selected);
    if (const auto marker = editor->MarkerMeshOf(static_cast<std::uint32_t>(m_selected))) {
        if (CSceneView* view = editor->View())
            FlashMarkers(*view, { marker }, true);
    }
    m_form.xEdit->setText(ui::ItemText(m_list, m_selected, 1));
    m_form.yEdit->setText(ui::ItemText(m_list, m_selected, 2));
    m_form.zEdit->setText(ui::ItemText(m_list, m_selected, 3));
}

void CPointCtrl::OnSet()
{
    CEditController* editor = Editor();
    if (!editor || m_selected < 0 || ui::ItemCount(m_list) == 0)
        return;
    const QString texts[3] = { m_form.xEdit->text(), m_form.yEdit->text(), m_form.zEdit->text() };
    // A field that holds no number is named and nothing moves.
    const QString fields[3] = { QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z") };
    float coordinates[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        const std::optional<double> v = ui::ReadNumber(this, fields[axis], texts[axis]);
        if (!v)
            return;
        coordinates[axis] = float(*v);
    }
    const Vector p{ coordinates[0], coordinates[1], coordinates[2] };
    if (editor->SetPointCoordinates(static_cast<std::uint32_t>(m_selected), p) != CEditController::EditResult::Done)
        return;
    // The row shows what was typed, as typed.
    for (int column = 1; column <= 3; ++column)
        ui::SetItemText(m_list, m_selected, column, texts[column - 1]);
}

void CPointCtrl::OnDelete()
{
    CEditController* editor = Editor();
    if (!editor || m_selected < 0 || ui::ItemCount(m_list) == 0)
        return;
    // The page's rows follow from the PointDeleted notice; a refusal changes nothing.
    (void)editor->DeletePoint(static_cast<std::uint32_t>(m_selected));
}

void CPointCtrl::OnModelChanged(const ModelChange& change)
{
    if (change.kind == ModelChange::Kind::ModelReplaced || change.kind == ModelChange::Kind::PointsRemoved) {
        // The rows were refilled or shortened: the row chosen may be gone.
        if (m_selected >= ui::ItemCount(m_list))
            m_selected = -1;
        return;
    }
    if (change.kind != ModelChange::Kind::PointDeleted)
        return;
    const QSignalBlocker quiet(m_list); // the rows change; no row is chosen by it
    // The rows below move up one; each shows its new point number from the store.
    (void)ui::DeleteItem(m_list, static_cast<int>(change.index)); // no row: the point was not listed
    m_list->clearSelection();
    m_selected = -1;
}
