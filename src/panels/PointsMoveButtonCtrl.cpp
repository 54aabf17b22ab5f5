#include "panels/PointsMoveButtonCtrl.h"

#include "app/VelmoraDlg.h"
#include "geometry/Picking.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/PointCtrl.h"
#include "panels/Scroll.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListControl.h"
#include "view/SceneView.h"

#include <QPushButton>

namespace {

constexpr int kStepText = 1075;
constexpr int kMaximum = 10000;
constexpr int kMarkerVertices = 4;

} // namespace

CPointsMoveButtonCtrl::CPointsMoveButtonCtrl(CVelmoraDlg& owner)
    : QWidget(&owner)
    , m_owner(owner)
{
    ui::SetUpTemplate(m_form, static_cast<QWidget*>(this));
    setAutoFillBackground(true);
    const struct {
        QPushButton* button;
        float x, y, z;
    } moves[] = {
        { m_form.minusXButton, -1, 0, 0 }, { m_form.minusYButton, 0, -1, 0 }, { m_form.minusZButton, 0, 0, -1 },
        { m_form.plusXButton, 1, 0, 0 }, { m_form.plusYButton, 0, 1, 0 }, { m_form.plusZButton, 0, 0, 1 },
    };
    for (const auto& move : moves) {
        connect(move.button, &QPushButton::clicked, this,
            [this, move] { Nudge(move.x * m_step, move.y * m_step, move.z * m_step); });
    }
    connect(m_form.cancelButton, &QPushButton::clicked, this, &QWidget::hide);

    FollowScrollRule(m_form.stepBar, kMaximum, [this](int position) { OnScroll(position); });
    m_form.stepBar->setValue(kMaximum / 2);
    m_step = 0.05f;
    ShowStep();
}

void CPointsMoveButtonCtrl::OnScroll(int position)
{
    m_step = float(position) * 0.00001f;
    ShowStep();
}

void CPointsMoveButtonCtrl::ShowStep()
{
    ui::SetControlText(this, kStepText, QString::asprintf("Dist: %.6f", double(m_step)));
}

void CPointsMoveButtonCtrl::Nudge(float dx, float dy, float dz)
{
    const std::shared_ptr<rm::MeshBuilder> marker = m_owner.m_model.selectedMarker;
    if (!marker)
        return;
    for (int v = 0; v < kMarkerVertices && v < marker->GetVertexCount(); ++v) {
        rm::Vector p;
        marker->GetVertex(v, p);
        marker->SetVertex(v, p.x + dx, p.y + dy, p.z + dz);
    }
    const int index = LeadingIndex(marker->GetName());
    const CSceneView* view = m_owner.m_view.get();
    rm::Vector p;
    if (!view || !view->m_finalMesh || rm::Failed(view->m_finalMesh->GetVertex(index, p)))
        return;
    p = { p.x + dx, p.y + dy, p.z + dz };
    view->m_finalMesh->SetVertex(index, p.x, p.y, p.z);
    if (m_owner.m_panels) {
        QTreeWidget* list = m_owner.m_panels->m_points->m_list;
        ui::SetItemText(list, index, 0, QString::number(index));
        ui::SetItemText(list, index, 1, QString::asprintf("%.6f", double(p.x)));
        ui::SetItemText(list, index, 2, QString::asprintf("%.6f", double(p.y)));
        ui::SetItemText(list, index, 3, QString::asprintf("%.6f", double(p.z)));
    }
}
