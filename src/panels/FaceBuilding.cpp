/*
 * Connects the groups page's Auto Face, Set As Face and Undo buttons to the edit controller and
 * turns a refused run's status into a message box. Auto Face reads Group 1, Group 2 and Last To
 * First from the page and clears both choices after a successful run. Set As Face shows the new
 * polygons on the host's faces page. The Undo button's enabled state follows the controller's
 * history through an observer registered in the constructor.
 */
#include "panels/FaceBuilding.h"

#include "edit/EditController.h"
#include "panels/ControlIds.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/FacesCtrl.h"
#include "panels/GroupCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

using idc::groups::kAutoFaceButton;
using idc::groups::kSetAsFaceButton;
using idc::groups::kGroup1Edit;
using idc::groups::kGroup2Edit;

// The wait cursor for as long as a run takes.
class WaitCursor {
public:
    // Each instance pushes one override cursor and its destructor pops it, so early returns still
    // restore the cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void ShowFaceBuildMessage(QWidget* owner, FaceBuildStatus status)
{
    const char* caption = nullptr;
    const char* text = nullptr;
    switch (status) {
    case FaceBuildStatus::NotEnoughGroups:
        caption = "Not Enough Groups Selected";
        text = "1) Select an index of a group.\n2)Push the Group 1 button.\n3)Select an index of a "
               "different group.\n4) Push the Group 2 button.\n5) Make sure you have at least one "
               "material selected from the material list.\n6)Press the auto face button";
        break;
    case FaceBuildStatus::NoMaterials:
        caption = "No Materials Loaded";
        text = "Objects cannot be made without first loading a set of materials using the material editor";
        break;
    case FaceBuildStatus::NoGroupSelected:
        caption = "No Group Selected";
        text = "Oops, you failed to select a group index before pressing this button";
        break;
    case FaceBuildStatus::EmptyGroup:
        caption = "Empty Group";
        text = "A group without points makes no faces";
        break;
    case FaceBuildStatus::TooFewPoints:
        caption = "Not Enough Points";
        text = "A face needs a group of at least three points";
        break;
    case FaceBuildStatus::NoFaceMade:
        caption = "No Faces Made";
        text = "The groups name points the model does not have";
        break;
    default:
        // Built and any status not listed show no box.
        return; // built, or nothing to build on: nothing to say
    }
    (void)ui::MessageBox(owner, QString::fromLatin1(text), QString::fromLatin1(caption)); // OK only
}

CFaceBuilding::CFaceBuilding(CGroupCtrl* page)
    : QObject(page)
    , m_page(page)
{
    // Buttons are found on the page by control ID, not through the page's members.
    const auto button = [page](int id) { return ui::FindControlAs<QPushButton>(page, id); };
    connect(button(kAutoFaceButton), &QPushButton::clicked, this, &CFaceBuilding::OnAutoFace);
    connect(button(kSetAsFaceButton), &QPushButton::clicked, this, &CFaceBuilding::OnSetAsFace);
    connect(button(idc::panel::kUndoButton), &QPushButton::clicked, this, &CFaceBuilding::OnUndo);
    // Without an editor no observer is registered, so the Undo button keeps whatever state it was
    // given.
    if (CEditController* editor = page->Editor()) {
        // The guarded pointer turns a notification that arrives after this object is deleted into
        // a no-op.
        editor->AddObserver([self = QPointer<CFaceBuilding>(this)](const ModelChange& change) {
            if (self)
                self->OnModelChanged(change);
        });
    }
}

void CFaceBuilding::OnAutoFace()
{
    CEditController* editor = m_page->Editor();
    // With no groups the run is skipped silently, before any message is shown.
    if (!editor || editor->Model().groupCount == 0)
        return;
    const WaitCursor wait;
    // Last To First counts as on only when the page holds exactly 1.
    const FaceBuildResult result = editor->AutoFace(m_page->m_group1, m_page->m_group2, m_page->m_lastToFirst == 1);
    if (!result.ok()) {
        ShowFaceBuildMessage(m_page, result.status);
        return;
    }
    // The group choices are used once.
    m_page->m_group1 = -1;
    m_page->m_group2 = -1;
    (void)ui::SetControlText(m_page, kGroup1Edit, QString()); // both edits are on the page
    (void)ui::SetControlText(m_page, kGroup2Edit, QString());
}

void CFaceBuilding::OnSetAsFace()
{
    CEditController* editor = m_page->Editor();
    if (!editor || editor->Model().groupCount == 0)
        return;
    const WaitCursor wait;
    const FaceBuildResult result = editor->SetAsFace();
    if (!result.ok()) {
        ShowFaceBuildMessage(m_page, result.status);
        return;
    }
    // The faces rows are shown only when the page sits in a panel host whose faces page exists.
    if (auto* host = qobject_cast<CFacePtGrpDlg*>(m_page->parentWidget()); host && host->m_faces)
        host->m_faces->ShowPolygonRows(result.firstFace, result.count);
}

void CFaceBuilding::OnUndo()
{
    if (CEditController* editor = m_page->Editor())
        (void)editor->UndoFaces(); // the latest step is no face run: nothing to take back
}

void CFaceBuilding::OnModelChanged(const ModelChange& change)
{
    // The button takes back the latest step of the history, and only a face-building run.
    if (change.kind != ModelChange::Kind::HistoryChanged)
        return;
    const CEditController* editor = m_page->Editor();
    EnableUndo(editor && editor->CanUndoFaces());
}

void CFaceBuilding::EnableUndo(bool enable)
{
    (void)ui::EnableControl(m_page, idc::panel::kUndoButton, enable); // the page has the button
}
