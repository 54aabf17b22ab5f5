// The commands of the command menu (right click anywhere in the main window).
#include "app/AboutDlg.h"
#include "app/CommandMenu.h"
#include "app/VelmoraDlg.h"
#include "materials/MaterialDlg.h"
#include "model/ClipTexture.h"
#include "panels/BrushCreateCtrl.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/PointSpaceDlg.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Modal.h"
#include "view/BuiltinMeshes.h"
#include "view/Keyboard.h"
#include "view/SceneView.h"

#include <QContextMenuEvent>
#include <QFileInfo>

namespace {

// Where the picture dialog starts: the developer kit's media folder on Windows.
QString PictureFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\dx7sdk\\samples\\multimedia\\d3drm\\media");
#else
    return {};
#endif
}

// Planar texture coordinates over the bounding box: the picture spans the grid square, left to
// right and top to bottom.
void SpanPictureOverBox(rm::MeshBuilder& mesh)
{
    rm::Box box;
    if (rm::Failed(mesh.GetBox(box)))
        return;
    for (int i = 0; i < mesh.GetVertexCount(); ++i) {
        const rm::Vector& p = mesh.Vertices()[std::size_t(i)];
        const float u = p.x == box.min.x ? 0.0f : (p.x - box.min.x) / (box.max.x - box.min.x);
        const float v = p.y == box.max.y ? 0.0f : (p.y - box.max.y) / (box.min.y - box.max.y);
        // rm result ignored: valid objects; a refused call leaves the scene as it was
        (void)mesh.SetTextureCoordinates(i, u, v);
    }
}

// Materials / Edit: a new material editor over the model's table, starting on the material page's
// selected row; its preview loop runs until OK or Cancel, and OK replaces the table.
void OpenMaterialEditor(CVelmoraDlg& window)
{
    const int row = window.m_panels ? ui::FirstSelectedRow(window.m_panels->m_materials->m_list) : -1;
    auto* editor = new CMaterialDlg(&window, window.Loops(), window.m_model.materials, row);
    // Which records faces use, so that deleting one of them asks first.
    std::vector<std::uint32_t> uses(window.m_model.materials.size(), 0);
    const CQTZULONGARRAY& faceMaterials = window.m_model.faceMaterials;
    for (std::uint32_t f = 0; f < faceMaterials.count(); ++f) {
        if (faceMaterials[f] < uses.size())
            ++uses[faceMaterials[f]];
    }
    editor->facesUsing = std::move(uses);
    editor->onOk = [&window, editor](std::vector<MaterialRecord> list) {
        // The faces follow their records to their new places (and off the deleted ones).
        window.Editor().ReplaceMaterials(std::move(list), editor->Renumbering());
    };
    editor->renderMainView = [&window] { (void)window.RenderFrame(); }; // a lost frame is redrawn next pass
    editor->show();
    (void)window.RenderFrame();
    editor->RunPreview();
    editor->deleteLater();
}

} // namespace

void CVelmoraDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu takes the mouse: a press in progress ends here, as it does for a dialog (its
    // release would land in the menu).
    m_buttonDown = false;
    m_orbiting = false;
    const int command = cmd::TrackCommandMenu(this, event->globalPos(), EditMenuOffer(), m_recent.Files());
    OnCommand(command);
    // Whether a command was chosen or not, the view shows the present state.
    RenderFrame();
}

cmd::EditOffer CVelmoraDlg::EditMenuOffer() const
{
    cmd::EditOffer offer{ m_editor.UndoName(), m_editor.RedoName() };
    offer.snap = m_editor.Snapping();
    offer.showBackFaces = m_view ? m_view->ShowBackFaces() : m_startSettings.showBackFaces;
    offer.canFlipFace = m_panels && m_panels->m_faces && m_panels->m_faces->ChosenFaceRow() >= 0;
    return offer;
}

bool CVelmoraDlg::RenderFrame()
{
    return m_view && m_view->SceneBuilt() && m_view->RenderFrame();
}

void CVelmoraDlg::OnCommand(int command)
{
    switch (command) {
    case cmd::ID_FILE_NEW:
        OnNew();
        break;
    case cmd::ID_FILE_OPEN:
        OnOpen();
        break;
    case cmd::ID_FILE_SAVE:
        OnSave();
        break;
    case cmd::ID_SET_TO_FRAME:
        OnSetToFrame();
        break;
    case cmd::ID_FRAME_MODEL:
        FrameModelCommand(m_view.get(), &m_statusReadouts);
        break;
    case cmd::ID_POINT_SPACING:
        OnPointSpacing();
        break;
    case cmd::ID_POINT_COLOR:
        OnPointColor();
        break;
    case cmd::ID_SET_PICTURE:
        OnSetPicture(false);
        break;
    case cmd::ID_SET_PICTURE_WITH_GRID:
        OnSetPicture(true);
        break;
    case cmd::ID_SET_GRID:
        OnSetGrid();
        break;
    case cmd::ID_BRUSHES: {
        CBrushCreateCtrl brushes(m_editor, this);
        brushes.exec();
        break;
    }
    case cmd::ID_ABOUT: {
        CAboutDlg about(this);
        about.exec();
        break;
    }
    case cmd::ID_EXIT:
        if (MaySetWorkAside())
            accept();
        break;
    case cmd::ID_MATERIALS_EDIT:
        OpenMaterialEditor(*this);
        break;
    case cmd::ID_EDIT_UNDO:
        (void)m_editor.Undo(); // the item is enabled only with a step to take back
        break;
    case cmd::ID_EDIT_REDO:
        (void)m_editor.Redo();
        break;
    case cmd::ID_EDIT_SNAP:
        m_editor.SetSnapping(!m_editor.Snapping());
        break;
    case cmd::ID_EDIT_SHOW_BACK_FACES:
        if (m_view)
            m_view->SetShowBackFaces(!m_view->ShowBackFaces());
        break;
    case cmd::ID_EDIT_FLIP_FACE:
        if (m_panels && m_panels->m_faces)
            (void)m_panels->m_faces->FlipChosenFace(); // the item is enabled only with a face chosen
        break;
    default:
        if (command >= cmd::ID_FILE_RECENT_FIRST && command <= cmd::ID_FILE_RECENT_LAST)
            OnOpenRecent(command - cmd::ID_FILE_RECENT_FIRST);
        break;
    }
}

void CVelmoraDlg::OnPointSpacing()
{
    CPointSpaceDlg dialog(this, m_editor);
    if (dialog.exec() == QDialog::Accepted)
        m_editor.SetViewSpacing(m_editor.PointSpacing());
}

void CVelmoraDlg::OnPointColor()
{
    const std::optional<QColor> colour = ui::ColorDialog(
        this, QColor(m_pointColour->red, m_pointColour->green, m_pointColour->blue));
    if (!colour)
        return;
    m_pointColour->recolour(std::uint8_t(colour->red()), std::uint8_t(colour->green()),
        std::uint8_t(colour->blue()));
}

bool CVelmoraDlg::PutPictureOnGrid()
{
    ui::FileDialogCall call;
    call.owner = this;
    call.save = false;
    call.directory = PictureFolder();
    call.folderKey = QStringLiteral("picture");
    call.filter = QStringLiteral("Windows Bitmap Files (*.bmp);;PaintShop Pro Files (*.ppm)");
    call.defaultSuffix = QStringLiteral("bmp");
    const std::optional<QString> path = ui::FileDialog(call);
    if (!path || !m_view || !m_view->GridMesh())
        return false;
    const std::shared_ptr<rm::RM> rm = rm::RM::Create();
    QString error;
    const std::shared_ptr<rm::Texture> texture = rm->LoadTexture(*path, &error);
    if (!texture) {
        // The grid stays as it was, still usable for drawing.
        ui::MessageBox(this, QStringLiteral("The picture %1 could not be loaded: %2")
                                 .arg(QFileInfo(*path).fileName(), error),
            QStringLiteral("Set Picture"), ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    rm::MeshBuilder& grid = *m_view->GridMesh();
    SpanPictureOverBox(grid);
    // rm result ignored: valid objects; a refused call leaves the scene as it was
    (void)grid.SetColor(0xFFFFFFFF);
    (void)grid.SetTexture(texture);
    (void)grid.SetQuality(rm::RENDER_UNLITFLAT);
    return true;
}

void CVelmoraDlg::AddNewGrid()
{
    if (!m_view || !m_view->GridFrame())
        return;
    const std::shared_ptr<rm::MeshBuilder> grid = MakeGrid();
    if (!grid)
        return;
    // rm result ignored: valid objects; a refused call leaves the scene as it was
    (void)m_view->GridFrame()->AddVisual(grid);
    (void)grid->SetQuality(rm::RENDER_WIREFRAME);
    grid->SetName("grid");
    m_view->SetGridMesh(grid);
}

void CVelmoraDlg::OnSetPicture(bool withGrid)
{
    if (!PutPictureOnGrid())
        return;
    if (withGrid) {
        // The textured mesh stays beneath a fresh wire grid; the menu's own render follows.
        AddNewGrid();
        return;
    }
    RenderFrame();
    repaint();
}

void CVelmoraDlg::OnSetGrid()
{
    if (!m_view || !m_view->GridFrame())
        return;
    // Everything in the grid frame goes: pictures, old grids, the selection box.
    m_editor.ClearGridFrame();
    AddNewGrid();
    RenderFrame();
    repaint();
}
