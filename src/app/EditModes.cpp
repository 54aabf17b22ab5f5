// The status area's buttons: Draw and Select switch the edit mode, Set Sel Group and Set Group
// turn the pending members into a group, Sym X and Sym Y mirror them.
#include "panels/ControlIds.h"
#include "app/VelmoraDlg.h"
#include "edit/Picking.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "panels/PointCtrl.h"
#include "panels/PointsMoveButtonCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListControl.h"
#include "view/SceneView.h"

#include <QCursor>
#include <QPushButton>
#include <span>

namespace {

// Mirroring maps a view coordinate c to 346 - c: across the middle of the view.
constexpr int kMirrorAxis = 346;

QString Coordinate(float value)
{
    return QString::asprintf("%.6f", double(value));
}

void Put(float& x, float& y, float& z, const rm::Vector& v)
{
    x = v.x;
    y = v.y;
    z = v.z;
}

// The camera as the last frame left it; the grid fields stay 0.
CamGridStats CameraRecord(const CSceneView& view)
{
    CamGridStats record;
    Put(record.m_CamPosX, record.m_CamPosY, record.m_CamPosZ, view.m_cameraPosition);
    Put(record.m_CamRotX, record.m_CamRotY, record.m_CamRotZ, view.m_cameraRotationAxis);
    Put(record.m_CamOrUpX, record.m_CamOrUpY, record.m_CamOrUpZ, view.m_cameraUp);
    Put(record.m_CamOrDirX, record.m_CamOrDirY, record.m_CamOrDirZ, view.m_cameraDirection);
    record.m_CamTheta = view.m_cameraRotationAngle;
    return record;
}

} // namespace

void CVelmoraDlg::ConnectButtons()
{
    connect(m_form.okButton, &QPushButton::clicked, this, &CVelmoraDlg::accept);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &CVelmoraDlg::reject);
    connect(m_form.drawButton, &QPushButton::clicked, this, &CVelmoraDlg::OnDraw);
    connect(m_form.selectButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSelect);
    connect(m_form.setSelGroupButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSetSelGroup);
    connect(m_form.setGroupButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSetGroup);
    connect(m_form.symXButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSymX);
    connect(m_form.symYButton, &QPushButton::clicked, this, &CVelmoraDlg::OnSymY);
}

void CVelmoraDlg::OnDraw()
{
    m_model.editMode = kEditDraw;
    ui::SetControlText(this, idc::kModeLabel, QStringLiteral("Mode - Draw"));
    ui::EnableControl(this, idc::kSetSelGroupButton, false);
    ui::SetControlText(this, idc::kPointText, QStringLiteral("Point:  "));
    delete m_nudgePanel.data();
}

void CVelmoraDlg::OnSelect()
{
    m_model.editMode = kEditSelect;
    ui::SetControlText(this, idc::kModeLabel, QStringLiteral("Mode - Sel"));
    // Each press opens a further panel; only the newest is remembered.
    auto* panel = new CPointsMoveButtonCtrl(this, m_editor);
    panel->setGeometry(CPointsMoveButtonCtrl::kPlacement);
    panel->show();
    panel->raise();
    m_nudgePanel = panel;
    m_model.pendingCount = 0;
    ui::EnableControl(this, idc::kSetSelGroupButton, true);
}

void CVelmoraDlg::OnSetSelGroup()
{
    if (m_model.pointCount == 0 || m_model.pendingCount == 0)
        return;
    MakeGroup(m_model.pendingCount);
}

void CVelmoraDlg::OnSetGroup()
{
    if (m_model.editMode != kEditDraw || m_model.pointCount == 0 || m_model.pendingCount == 0)
        return;
    CommitPlacedPoints();
    const bool lastToFirst = m_panels && m_panels->m_groups->m_lastToFirst;
    MakeGroup(m_model.pendingCount + (lastToFirst ? 1 : 0));
}

void CVelmoraDlg::CommitPlacedPoints()
{
    CQTZXYZARRAY& store = m_model.pointStore;
    const std::uint32_t committed = static_cast<std::uint32_t>(store.count);
    // Grow only by what the new points lack: growing by the whole point count at every commit
    // would make the arrays grow with the square of the number of commits.
    if (store.capacity() < m_model.pointCount && !store.growByEmptyEnd(m_model.pointCount - store.capacity()))
        return;
    QTreeWidget* list = m_panels ? m_panels->m_points->m_list : nullptr;
    for (std::uint32_t i = committed; i < m_model.pointCount; ++i) {
        const Vector p = m_pointColour->placement(i);
        const std::uint32_t row = static_cast<std::uint32_t>(store.count);
        if (!store.setAt(row, p.x, p.y, p.z))
            break;
        if (list) {
            ui::InsertItem(list, int(row), QString::number(i));
            ui::SetItemText(list, int(row), 1, Coordinate(store.x[row]));
            ui::SetItemText(list, int(row), 2, Coordinate(store.y[row]));
            ui::SetItemText(list, int(row), 3, Coordinate(store.z[row]));
        }
        ++store.count;
    }
}

bool CVelmoraDlg::MakeGroup(std::uint32_t shownCount)
{
    const std::uint32_t g = m_model.groupCount;
    const std::uint32_t k = m_model.pendingCount;

    const CamGridStats camera = m_view ? CameraRecord(*m_view) : CamGridStats{};
    const std::span<const std::uint32_t> members(m_model.pendingPoints.data(), k);
    // Record g is group g: drop records beyond the group count before appending.
    if (m_model.groupStore.nPointLists() > g)
        m_model.groupStore.truncate(g);
    if (!m_model.groupStore.appendGroup(members, std::span<const Point2>(m_model.pendingMouse.data(), k), camera))
        return false;

    QString listText;
    for (const std::uint32_t point : members)
        listText += QString::asprintf("%u, ", point);
    if (m_panels) {
        QTreeWidget* list = m_panels->m_groups->m_list;
        const int row = ui::InsertItem(list, int(g), QString::number(g));
        ui::SetItemText(list, row, 1, QString::number(shownCount));
        ui::SetItemText(list, row, 2, listText);
    }
    m_model.pendingCount = 0;
    m_model.groupCount = g + 1;
    return true;
}

void CVelmoraDlg::OnSymX()
{
    m_model.symmetryAxis = 1;
    Mirror(true);
}

void CVelmoraDlg::OnSymY()
{
    m_model.symmetryAxis = 0;
    Mirror(false);
}

void CVelmoraDlg::Mirror(bool topToBottom)
{
    if (m_model.editMode != kEditDraw || m_model.pointCount == 0 || m_model.pendingCount == 0)
        return;
    if (!m_view || !m_pointColour)
        return;
    // Only the members there were before the press; the mirrored ones join the same group.
    const std::uint32_t n = m_model.pendingCount;
    PlacementTarget target{ *m_view, m_model, *m_pointColour, this };
    for (std::uint32_t j = n; j-- > 0;) {
        Point2 mouse = m_model.pendingMouse[j];
        if (topToBottom)
            mouse.y = kMirrorAxis - mouse.y;
        else
            mouse.x = kMirrorAxis - mouse.x;
        // The pointer shows where the mirrored point goes.
        QCursor::setPos(mapToGlobal(QPoint(mouse.x, mouse.y)));
        const std::optional<Vector> p = GridPointUnderMouse(*m_view, mouse.x, mouse.y, MouseReadoutLabels());
        if (p && AddPoint(target, *p, mouse) == PlaceResult::Full)
            break;
    }
    RenderFrame();
}
