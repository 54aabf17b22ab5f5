#include "panels/FacePtGrpDlg.h"

#include "edit/EditController.h"
#include "files/ObjectFileModel.h"
#include "panels/ControlIds.h"
#include "panels/FacesCtrl.h"
#include "model/ModelStore.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/ObjectCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListControl.h"
#include "view/SceneView.h"

#include <QPointer>
#include <QTabWidget>
#include <array>

namespace {

constexpr int kTabControlId = idc::panel::kTabControl;
constexpr int kUndoButtonId = idc::panel::kUndoButton;
constexpr std::array<const char*, 6> kTabCaptions{ "Points", "Faces", "Groups", "Materials", "Objects",
    "Extra" };

} // namespace

CFacePtGrpDlg::CFacePtGrpDlg(QWidget* mainWindow, CEditController* editor)
    : QWidget(mainWindow)
    , m_editor(editor)
{
    ui::SetUpTemplate(m_form, static_cast<QWidget*>(this));
    OnInitDialog();
    if (m_editor) {
        m_editor->AddObserver([host = QPointer<CFacePtGrpDlg>(this)](const ModelChange& change) {
            if (host)
                host->OnModelChanged(change);
        });
    }
}

namespace {

// The rows of the points list mirror the point store and those of the groups list the group
// store (the pages supply the texts): a new model only sets their numbers.
void RefillGroups(const ModelStore& model, ui::ReportList* groups)
{
    const std::uint32_t listed = std::min(
        { model.groupCount, model.groupStore.nPointLists(), model.groupStore.nMouseLists(), model.groupStore.nCameras() });
    ui::ResetRows(groups, int(listed));
}

// Open, New and Set To Frame: the points and groups lists show the stores afresh.
void RefillPointsAndGroups(const ModelStore& model, ui::ReportList* points, ui::ReportList* groups)
{
    ui::ResetRows(points, std::max(0, int(model.pointStore.count)));
    RefillGroups(model, groups);
}

} // namespace

void CFacePtGrpDlg::OnModelChanged(const ModelChange& change)
{
    if (!m_editor)
        return;
    if (change.kind == ModelChange::Kind::ModelReplaced || change.kind == ModelChange::Kind::MeshReplaced) {
        RefillPointsAndGroups(m_editor->Model(), m_points->m_list, m_groups->m_list);
        return;
    }
    if (change.kind == ModelChange::Kind::PointsAdded) {
        // The committed rows of the point store (row r is point r).
        (void)ui::InsertSourceRows(m_points->m_list, int(change.index), int(change.count));
        return;
    }
    if (change.kind == ModelChange::Kind::GroupsReplaced) {
        RefillGroups(m_editor->Model(), m_groups->m_list);
        return;
    }
    if (change.kind == ModelChange::Kind::PointsRemoved) {
        // The rows of the points taken back, all of them or (out of step) those there are.
        ui::ReportList* list = m_points->m_list;
        const int first = int(change.index);
        const int rows = ui::ItemCount(list);
        if (first < rows)
            (void)ui::DeleteItems(list, first, std::min(int(change.count), rows - first)); // they exist
        return;
    }
    if (change.kind == ModelChange::Kind::PointsMoved) {
        // The moved rows show the store again (texts typed into them go).
        ui::RefreshRows(m_points->m_list, int(change.index), int(change.count));
        return;
    }
    if (change.kind == ModelChange::Kind::GroupAdded) {
        QString listText;
        for (const std::uint32_t point : change.members)
            listText += QString::asprintf("%u, ", point);
        ui::ReportList* list = m_groups->m_list;
        const int row = ui::InsertItem(list, int(change.index), QString::number(change.index));
        ui::SetItemText(list, row, 1, QString::number(change.count));
        ui::SetItemText(list, row, 2, listText);
        return;
    }
    if (change.kind != ModelChange::Kind::PointMoved)
        return;
    // Row i of the points list is point i, vertex i of the final mesh: one row is drawn again.
    ui::RefreshRows(m_points->m_list, static_cast<int>(change.index), 1);
}

void CFacePtGrpDlg::OnInitDialog()
{
    m_tab = ui::FindControlAs<QTabWidget>(this, kTabControlId);
    // The tab control only switches: its tabs carry empty panes, the pages lie over them.
    for (int index = 0; index < int(kTabCaptions.size()); ++index)
        m_tab->insertTab(index, new QWidget, QString::fromLatin1(kTabCaptions[index]));
    m_tab->setCurrentIndex(0);

    m_points = new CPointCtrl(this);
    m_faces = new CFacesCtrl(this);
    m_faces->m_faceCount = 0;
    m_groups = new CGroupCtrl(this);
    ui::EnableControl(m_groups, kUndoButtonId, false);
    m_materials = new CMaterialCtrl(this);
    m_objects = new CObjectCtrl(this);

    ShowPage(m_points);
    connect(m_tab, &QTabWidget::currentChanged, this, &CFacePtGrpDlg::OnTabSelChange);
}

void CFacePtGrpDlg::OnTabSelChange(int index)
{
    const std::array<QWidget*, 5> pages{ m_points, m_faces, m_groups, m_materials, m_objects };
    for (QWidget* page : pages)
        page->hide();
    if (index >= 0 && index < int(pages.size()))
        ShowPage(pages[index]);
}

void CFacePtGrpDlg::ShowPage(QWidget* page)
{
    page->setGeometry(kPageRect);
    // Over the tab control, which lies beneath every page.
    page->raise();
    page->show();
}

void CFacePtGrpDlg::ReleaseTabWrapper()
{
    if (!m_tab)
        return;
    disconnect(m_tab, nullptr, this, nullptr);
    m_tab = nullptr;
}
