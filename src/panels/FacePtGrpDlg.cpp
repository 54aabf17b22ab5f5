#include "panels/FacePtGrpDlg.h"

#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "panels/MaterialCtrl.h"
#include "panels/ObjectCtrl.h"
#include "panels/PointCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"

#include <QTabWidget>
#include <array>

namespace {

constexpr int kTabControlId = 1002;
constexpr int kUndoButtonId = 1028;
constexpr std::array<const char*, 6> kTabCaptions{ "Points", "Faces", "Groups", "Materials", "Objects",
    "Extra" };

} // namespace

CFacePtGrpDlg::CFacePtGrpDlg(QWidget* mainWindow)
    : QWidget(mainWindow)
{
    ui::SetUpTemplate(m_form, static_cast<QWidget*>(this));
    OnInitDialog();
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
