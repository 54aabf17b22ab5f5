#include "panels/FacesCtrl.h"

#include "edit/EditController.h"
#include "panels/FaceBuilding.h"
#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Modal.h"
#include "view/SceneView.h"

#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <span>

namespace {

constexpr rm::Color kWhite = 0xFFFFFFFF;
constexpr rm::Color kGreen = 0xFF00FF00;
// How long a picked face stays in its blink colour.
constexpr unsigned long kBlinkMs = 60;

// "%d,%d,%d" for triangles, "%d,%d,%d,%d" for quads, "%d, " per index for polygons.
QString CornerText(std::span<const rm::FaceCorner> corners, bool polygonForm)
{
    const std::size_t n = corners.size();
    QString text;
    const bool compact = !polygonForm && (n == 3 || n == 4);
    for (std::size_t c = 0; c < n; ++c) {
        if (compact)
            text += (c ? "," : "") + QString::number(corners[c].vertex);
        else
            text += QString::asprintf("%u, ", unsigned(corners[c].vertex));
    }
    return text;
}

} // namespace

CFacesCtrl::CFacesCtrl(QWidget* host)
    : CTemplatePage(host)
{
    connect(m_list, &ui::ReportList::clicked, this, [this] { OnListClick(); });
    // Row k is face k of the final mesh; Set As Face's polygon rows are written over it.
    ui::SetRowSource(m_list, [this](int row, int column) { return RowText(row, column, false); });
    connect(m_form.frontMaterialButton, &QPushButton::clicked, this, [this] { OnSetMaterial(false); });
    connect(m_form.backMaterialButton, &QPushButton::clicked, this, [this] { OnSetMaterial(true); });
    connect(m_form.flipButton, &QPushButton::clicked, this, [this] { (void)FlipChosenFace(); }); // nothing chosen: nothing to do
    if (CEditController* editor = Editor()) {
        editor->AddObserver([page = QPointer<CFacesCtrl>(this)](const ModelChange& change) {
            if (page)
                page->OnModelChanged(change);
        });
    }
}

QString CFacesCtrl::RowText(int row, int column, bool polygonForm) const
{
    const CEditController* editor = Editor();
    const CSceneView* view = editor ? editor->View() : nullptr;
    const rm::MeshBuilder* mesh = view ? view->FinalMesh().get() : nullptr;
    if (!mesh || row < 0 || row >= mesh->GetFaceCount())
        return {};
    // Read in place: asking for face objects would make one for every face of the mesh.
    const rm::FaceRecord face = mesh->FaceAt(std::size_t(row));
    switch (column) {
    case 0:
        return QString::number(row);
    case 1: {
        const CQTZULONGARRAY& materials = editor->Model().faceMaterials;
        return QString::number(std::uint32_t(row) < materials.count() ? int(materials[std::uint32_t(row)]) : -1);
    }
    case 2:
        return QString::number(face.count);
    case 3:
        return CornerText(face.Corners(), polygonForm);
    default:
        return {};
    }
}

void CFacesCtrl::RefreshAllRows()
{
    m_selectedFace.reset();
    m_faceSelected = false;
    const CSceneView* view = Editor() ? Editor()->View() : nullptr;
    const int faces = view && view->FinalMesh() ? view->FinalMesh()->GetFaceCount() : 0;
    ui::ResetRows(m_list, faces);
    m_faceCount = faces;
}

void CFacesCtrl::ShowPolygonRows(std::uint32_t first, std::uint32_t count)
{
    // Written over the row: the polygon form stays until the row is made afresh.
    for (std::uint32_t k = 0; k < count; ++k) {
        const int row = int(first + k);
        if (!RowText(row, 0, true).isEmpty()) // the face exists
            (void)ui::SetItemText(m_list, row, 3, RowText(row, 3, true)); // a row not listed takes nothing
    }
}

void CFacesCtrl::OnModelChanged(const ModelChange& change)
{
    switch (change.kind) {
    case ModelChange::Kind::FacesAdded:
        (void)ui::InsertSourceRows(m_list, int(change.index), int(change.count));
        m_faceCount += int(change.count);
        break;
    case ModelChange::Kind::FacesRemoved: {
        // The rows the run made, or (out of step) those there are.
        const int first = int(change.index);
        const int rows = ui::ItemCount(m_list);
        if (first < rows)
            (void)ui::DeleteItems(m_list, first, std::min(int(change.count), rows - first)); // they exist
        m_faceCount = ui::ItemCount(m_list);
        m_selectedFace.reset();
        m_faceSelected = false;
        break;
    }
    case ModelChange::Kind::FaceChanged:
        ui::SetItemText(m_list, int(change.index), 1,
            QString::number(int(Editor()->Model().faceMaterials[change.index])));
        // A flip turns the corner list round; Set As Face's polygon form stays that form.
        if (ui::ItemText(m_list, int(change.index), 3).endsWith(QStringLiteral(", ")))
            (void)ui::SetItemText(m_list, int(change.index), 3, RowText(int(change.index), 3, true));
        else
            ui::RefreshRows(m_list, int(change.index), 1);
        break;
    case ModelChange::Kind::PointDeleted:
    case ModelChange::Kind::ModelReplaced:
    case ModelChange::Kind::MeshReplaced:
        RefreshAllRows();
        break;
    default:
        break;
    }
}

void CFacesCtrl::OnListClick()
{
    const int row = ui::FirstSelectedRow(m_list);
    CEditController* editor = Editor();
    CSceneView* view = editor ? editor->View() : nullptr;
    if (ui::ItemCount(m_list) == 0 || row < 0 || !view || !view->FinalMesh())
        return;
    m_faceSelected = false;
    auto face = view->FinalMesh()->GetFace(row);
    if (!face)
        return;
    m_selectedFace = face;
    m_faceSelected = true;
    // Blink: a white face turns green, any other white, then back.
    const rm::Color colour = face->GetColor();
    (void)face->SetColor(colour == kWhite ? kGreen : kWhite); // setters of a face cannot fail
    (void)view->RenderSceneFrame(); // a lost frame only shortens the blink
    QThread::msleep(kBlinkMs);
    (void)face->SetColor(colour);
    (void)view->RenderSceneFrame();
}

void CFacesCtrl::OnSetMaterial(bool back)
{
    CEditController* editor = Editor();
    if (!editor || ui::ItemCount(m_list) == 0 || !m_faceSelected || !m_selectedFace)
        return;
    // The picked face's index now (an Undo or rebuild may have moved or dropped it).
    std::uint32_t index = std::uint32_t(-1);
    if (const CSceneView* view = editor->View(); view && view->FinalMesh()) {
        const auto& faces = view->FinalMesh()->Faces();
        if (const auto at = std::find(faces.begin(), faces.end(), m_selectedFace); at != faces.end())
            index = std::uint32_t(at - faces.begin());
    }
    const FaceBuildStatus status = editor->SetFaceMaterial(index, back);
    if (status == FaceBuildStatus::NoMaterials)
        ShowFaceBuildMessage(this, status);
}

int CFacesCtrl::ChosenFaceRow() const
{
    const int row = ui::FirstSelectedRow(m_list);
    return row >= 0 && row < ui::ItemCount(m_list) ? row : -1;
}

bool CFacesCtrl::FlipChosenFace()
{
    CEditController* editor = Editor();
    const int row = ChosenFaceRow();
    if (!editor || row < 0)
        return false;
    return editor->FlipFace(std::uint32_t(row)) == FaceBuildStatus::Built;
}
