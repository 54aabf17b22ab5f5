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

QString Coordinate(float value)
{
    return QString::asprintf("%.6f", double(value));
}

} // namespace

namespace {

void RefillGroups(const ModelStore& model, QTreeWidget* groups);

// Open, New and Set To Frame: the points and groups lists show the stores afresh.
void RefillPointsAndGroups(const ModelStore& model, QTreeWidget* points, QTreeWidget* groups)
{
    ui::DeleteAllItems(points);
    const CQTZXYZARRAY& store = model.pointStore;
    for (int row = 0; row < store.count; ++row) {
        ui::InsertItem(points, row, QString::number(row));
        ui::SetItemText(points, row, 1, Coordinate(store.x[std::uint32_t(row)]));
        ui::SetItemText(points, row, 2, Coordinate(store.y[std::uint32_t(row)]));
        ui::SetItemText(points, row, 3, Coordinate(store.z[std::uint32_t(row)]));
    }
    RefillGroups(model, groups);
}

void RefillGroups(const ModelStore& model, QTreeWidget* groups)
{
    ui::DeleteAllItems(groups);
    const std::vector<ObjectFileGroup> members = GroupsOf(model.groupStore);
    for (std::size_t g = 0; g < members.size() && g < model.groupCount; ++g) {
        QString listText;
        for (const std::uint32_t point : members[g].points)
            listText += QString::asprintf("%u, ", point);
        const int row = ui::InsertItem(groups, int(g), QString::number(g));
        ui::SetItemText(groups, row, 1, QString::number(members[g].points.size()));
        ui::SetItemText(groups, row, 2, listText);
    }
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
        // The committed rows of the point store, labelled with their point numbers.
        const CQTZXYZARRAY& store = m_editor->Model().pointStore;
        QTreeWidget* list = m_points->m_list;
        for (std::uint32_t k = 0; k < change.count; ++k) {
            const int row = int(change.index + k);
            ui::InsertItem(list, row, QString::number(change.firstPoint + k));
            ui::SetItemText(list, row, 1, Coordinate(store.x[row]));
            ui::SetItemText(list, row, 2, Coordinate(store.y[row]));
            ui::SetItemText(list, row, 3, Coordinate(store.z[row]));
        }
        return;
    }
    if (change.kind == ModelChange::Kind::GroupsReplaced) {
        RefillGroups(m_editor->Model(), m_groups->m_list);
        return;
    }
    if (change.kind == ModelChange::Kind::PointsRemoved) {
        QTreeWidget* list = m_points->m_list;
        for (std::uint32_t k = change.count; k > 0; --k)
            (void)ui::DeleteItem(list, int(change.index + k - 1)); // rows of the points taken back
        return;
    }
    if (change.kind == ModelChange::Kind::PointsMoved) {
        const CQTZXYZARRAY& store = m_editor->Model().pointStore;
        QTreeWidget* list = m_points->m_list;
        const int rows = ui::ItemCount(list);
        for (std::uint32_t k = 0; k < change.count; ++k) {
            const int row = int(change.index + k);
            if (row >= rows || row >= store.count)
                break;
            ui::SetItemText(list, row, 1, Coordinate(store.x[std::uint32_t(row)]));
            ui::SetItemText(list, row, 2, Coordinate(store.y[std::uint32_t(row)]));
            ui::SetItemText(list, row, 3, Coordinate(store.z[std::uint32_t(row)]));
        }
        return;
    }
    if (change.kind == ModelChange::Kind::GroupAdded) {
        QString listText;
        for (const std::uint32_t point : change.members)
            listText += QString::asprintf("%u, ", point);
        QTreeWidget* list = m_groups->m_list;
        const int row = ui::InsertItem(list, int(change.index), QString::number(change.index));
        ui::SetItemText(list, row, 1, QString::number(change.count));
        ui::SetItemText(list, row, 2, listText);
        return;
    }
    if (change.kind != ModelChange::Kind::PointMoved)
        return;
    // Row i of the points list is point i, vertex i of the final mesh.
    const CSceneView* view = m_editor->View();
    rm::Vector p;
    const int index = static_cast<int>(change.index);
    if (!view || !view->FinalMesh() || rm::Failed(view->FinalMesh()->GetVertex(index, p)))
        return;
    QTreeWidget* list = m_points->m_list;
    ui::SetItemText(list, index, 0, QString::number(index));
    ui::SetItemText(list, index, 1, QString::asprintf("%.6f", double(p.x)));
    ui::SetItemText(list, index, 2, QString::asprintf("%.6f", double(p.y)));
    ui::SetItemText(list, index, 3, QString::asprintf("%.6f", double(p.z)));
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
