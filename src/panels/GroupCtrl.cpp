#include "panels/GroupCtrl.h"

#include "edit/EditController.h"
#include "panels/CopyPosRotScaleCtrl.h"
#include "panels/FaceBuilding.h"
#include "panels/GroupPositionCtrl.h"
#include "panels/Highlight.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Modal.h"
#include "view/SceneView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// Where the copy and position panels open, in screen pixels.
constexpr QRect kPanelRect{ 350, 340, 350, 100 };

} // namespace

CGroupCtrl::CGroupCtrl(QWidget* host)
    : CTemplatePage(host)
{
    connect(m_form.lastToFirstCheck, &QCheckBox::toggled, this,
        [this](bool checked) { m_lastToFirst = checked ? 1 : 0; });
    new CFaceBuilding(this); // owned by the page
    connect(m_list, &ui::ReportList::itemSelectionChanged, this, &CGroupCtrl::OnListSelect);
    // Row g is group g of the group store, its members as "%u, " each.
    ui::SetRowSource(m_list, [this](int row, int column) { return RowText(row, column); });
    // The two fields show the groups the buttons chose; a number typed there would be ignored.
    m_form.group1Edit->setReadOnly(true);
    m_form.group2Edit->setReadOnly(true);
    connect(m_form.group1Button, &QPushButton::clicked, this, [this] { OnChooseGroup(1); });
    connect(m_form.group2Button, &QPushButton::clicked, this, [this] { OnChooseGroup(2); });
    connect(m_form.copyButton, &QPushButton::clicked, this, [this] { OnCopyOrMove(true); });
    connect(m_form.moveButton, &QPushButton::clicked, this, [this] { OnCopyOrMove(false); });
    connect(m_form.deleteButton, &QPushButton::clicked, this, &CGroupCtrl::OnDelete);
    if (CEditController* editor = Editor()) {
        editor->AddObserver([page = QPointer<CGroupCtrl>(this)](const ModelChange& change) {
            if (page)
                page->OnModelChanged(change);
        });
    }
}

QString CGroupCtrl::RowText(int row, int column) const
{
    const CEditController* editor = Editor();
    if (!editor || row < 0 || column < 0 || column > 2)
        return {};
    if (column == 0)
        return QString::number(row);
    const CQTZGROUPSTORE& groups = editor->Model().groupStore;
    if (std::uint32_t(row) >= groups.nPointLists())
        return {};
    // The last entry of a member list is the spare one, no member.
    const CQTZULONGARRAY& members = groups.pointList(std::uint32_t(row));
    const std::uint32_t count = members.count() > 0 ? members.count() - 1 : 0;
    if (column == 1)
        return QString::number(count);
    QString text;
    text.reserve(qsizetype(count) * 8);
    for (std::uint32_t k = 0; k < count; ++k)
        text += QString::number(members[k]) + QLatin1String(", ");
    return text;
}

void CGroupCtrl::OnListSelect()
{
    CEditController* editor = Editor();
    const int r = ui::ItemCount(m_list) > 0 ? ui::FirstSelectedRow(m_list) : -1;
    CSceneView* view = editor ? editor->View() : nullptr;
    if (!view || r < 0 || std::uint32_t(r) >= editor->Model().groupStore.nCameras())
        return;
    editor->SelectGroup(static_cast<std::uint32_t>(r));
    const ModelStore& model = editor->Model();
    // Back to where the camera was when the group was made.
    const CamGridStats& at = model.groupStore.camera(std::uint32_t(r));
    if (view->Camera()) {
        (void)view->Camera()->SetPosition(nullptr, at.m_CamPosX, at.m_CamPosY, at.m_CamPosZ); // always taken
        (void)view->Camera()->SetOrientation(nullptr, at.m_CamOrDirX, at.m_CamOrDirY, at.m_CamOrDirZ, at.m_CamOrUpX,
            at.m_CamOrUpY, at.m_CamOrUpZ); // a degenerate record leaves the camera turned as it was
    }
    std::vector<std::shared_ptr<rm::MeshBuilder>> markers;
    const CQTZULONGARRAY& members = model.groupStore.pointList(std::uint32_t(r));
    for (std::uint32_t k = 0; k + 1 < members.count(); ++k) {
        if (auto marker = editor->MarkerMeshOf(members[k]); marker && std::find(markers.begin(), markers.end(), marker) == markers.end())
            markers.push_back(marker);
    }
    // The flash renders, which reads the camera back for the readouts.
    FlashMarkers(*view, markers, false);
    if (IKeyboardSink* sink = view->KeyboardSink())
        sink->ShowCamera(view->CameraReadoutsNow());
}

void CGroupCtrl::SetChosenGroup(int which, int group)
{
    (which == 1 ? m_group1 : m_group2) = group;
    QLineEdit* edit = which == 1 ? m_form.group1Edit : m_form.group2Edit;
    edit->setText(group < 0 ? QString() : QString::asprintf("%d", group));
}

void CGroupCtrl::OnChooseGroup(int which)
{
    if (ui::ItemCount(m_list) == 0)
        return;
    const int r = ui::FirstSelectedRow(m_list);
    (which == 1 ? m_group1 : m_group2) = r;
    (which == 1 ? m_form.group1Edit : m_form.group2Edit)->setText(QString::asprintf("%d", r));
}

void CGroupCtrl::OnCopyOrMove(bool copy)
{
    CEditController* editor = Editor();
    if (!editor || ui::ItemCount(m_list) == 0)
        return;
    const int r = ui::FirstSelectedRow(m_list);
    if (r < 0) {
        ui::MessageBox(this, QStringLiteral("Please select an index of a group before pressing the copy button"),
            QStringLiteral("Failed to Select Group"));
        return;
    }
    editor->SelectGroup(static_cast<std::uint32_t>(r));
    // A group none of whose points can be read gets no box (and no panel).
    const std::vector<Vector> points = editor->GroupPointsInGrid(static_cast<std::uint32_t>(r));
    if (editor->BuildSelectionMesh(points) != CEditController::EditResult::Done)
        return;
    QWidget* panel = copy ? static_cast<QWidget*>(new CCopyPosRotScaleCtrl(*editor, window()))
                          : static_cast<QWidget*>(new CGroupPositionCtrl(window()));
    panel->setGeometry(kPanelRect);
    panel->show();
}

void CGroupCtrl::OnDelete()
{
    CEditController* editor = Editor();
    if (!editor || ui::ItemCount(m_list) == 0 || !editor->Model().hasSelectedGroup())
        return;
    (void)editor->DeleteGroup(editor->Model().selectedGroup); // rows follow from GroupDeleted
}

void CGroupCtrl::RebuildRows()
{
    const CEditController* editor = Editor();
    const QSignalBlocker quiet(m_list);
    ui::DeleteAllItems(m_list);
    const CQTZGROUPSTORE& groups = editor->Model().groupStore;
    for (std::uint32_t g = 0; g < editor->Model().groupCount && g < groups.nPointLists(); ++g) {
        const CQTZULONGARRAY& members = groups.pointList(g);
        QString text;
        for (std::uint32_t k = 0; k + 1 < members.count(); ++k)
            text += QString::asprintf("%u,", members[k]);
        const int row = ui::InsertItem(m_list, int(g), QString::asprintf("%u", g));
        ui::SetItemText(m_list, row, 1, QString::asprintf("%u", members.count() > 0 ? members.count() - 1 : 0));
        ui::SetItemText(m_list, row, 2, text);
    }
}

void CGroupCtrl::OnModelChanged(const ModelChange& change)
{
    // A new model (New, Open, import, Set To Frame) has none of the groups Group 1 and 2 named.
    if (change.kind == ModelChange::Kind::ModelReplaced || change.kind == ModelChange::Kind::MeshReplaced) {
        SetChosenGroup(1, -1);
        SetChosenGroup(2, -1);
        return;
    }
    if (change.kind == ModelChange::Kind::PointDeleted) {
        RebuildRows();
        if (Editor()->Model().groupCount == 0) {
            SetChosenGroup(1, -1);
            SetChosenGroup(2, -1);
        }
        return;
    }
    if (change.kind == ModelChange::Kind::GroupsReplaced) {
        // Groups put back (the undo of a Delete): Group 1 and 2 keep naming the same groups.
        for (const int which : { 1, 2 }) {
            const int chosen = which == 1 ? m_group1 : m_group2;
            if (chosen >= int(change.index))
                SetChosenGroup(which, chosen + int(change.count));
        }
        return;
    }
    if (change.kind != ModelChange::Kind::GroupDeleted)
        return;
    const int gone = static_cast<int>(change.index);
    {
        const QSignalBlocker quiet(m_list);
        ui::DeleteItem(m_list, gone);
        for (int row = gone; row < ui::ItemCount(m_list); ++row)
            ui::SetItemText(m_list, row, 0, QString::asprintf("%d", row));
        m_list->clearSelection();
    }
    // Group 1 and 2 keep naming the same groups, or none when theirs went.
    for (const int which : { 1, 2 }) {
        const int chosen = which == 1 ? m_group1 : m_group2;
        if (chosen == gone)
            SetChosenGroup(which, -1);
        else if (chosen > gone)
            SetChosenGroup(which, chosen - 1);
    }
}
