#include "panels/FacePtGrpDlg.h"

#include "edit/EditController.h"
#include "panels/ControlIds.h"
#include "panels/FacesCtrl.h"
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

void CFacePtGrpDlg::OnModelChanged(const ModelChange& change)
{
    if (change.kind != ModelChange::Kind::PointMoved || !m_editor)
        return;
    // Row i of the points list is point i, vertex i of the final mesh.
    const CSceneView* view = m_editor->View();
    rm::Vector p;
    const int index = static_cast<int>(change.index);
    if (!view || !view->m_finalMesh || rm::Failed(view->m_finalMesh->GetVertex(index, p)))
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
