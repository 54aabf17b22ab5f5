// Unsaved work: the title that names the open file and marks unsaved changes, the Save / Discard /
// Cancel question before anything sets the model aside (New, Open, E&xit, Alt+F4, the close box,
// OK and Cancel), the recovery copies written while changes are unsaved, and the offer to recover
// a copy that an instance which no longer runs left behind.
#include "app/VelmoraDlg.h"

#include "app/RecoveryCopies.h"
#include "files/ObjectFile.h"
#include "platform/ui/Modal.h"
#include "view/SceneView.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <utility>

namespace {

const QString kProgramName = QStringLiteral("Velmora");

} // namespace

QString CVelmoraDlg::DocumentName() const
{
    const QString path = DocumentPath();
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

void CVelmoraDlg::UpdateTitle()
{
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(DocumentName(), kProgramName));
    setWindowModified(m_editor.IsModified());
}

void CVelmoraDlg::StartUnsavedWorkTracking()
{
    m_recovery = std::make_unique<CRecoveryCopies>();
    m_editor.AddObserver([this](const ModelChange&) {
        m_changedSinceCopy = true;
        UpdateTitle();
    });
    m_autosaveTimer.setInterval(CRecoveryCopies::IntervalSeconds() * 1000);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CVelmoraDlg::WriteRecoveryCopy);
    m_autosaveTimer.start();
    m_statusReadouts.SetUnsavedWorkGuard([this]() -> std::optional<bool> {
        if (!m_editor.IsModified())
            return std::nullopt;
        return MaySetWorkAside();
    });
    UpdateTitle();
}

bool CVelmoraDlg::MaySetWorkAside()
{
    if (!m_editor.IsModified())
        return true;
    const int answer = ui::MessageBox(this, QStringLiteral("Save changes to %1?").arg(DocumentName()), kProgramName,
        ui::MB_SAVEDISCARDCANCEL | ui::MB_ICONWARNING);
    if (answer == ui::IDYES)
        return OnSave(); // a cancelled or failed save cancels the action
    // Discard: the copy stays until the action goes through (an open or New that replaces the
    // work, the end): a dialog cancelled after this leaves the work as it was, still unsaved.
    return answer == ui::IDNO;
}

void CVelmoraDlg::WorkNowIn(const QString& path)
{
    m_editor.WorkNowIn(path.toStdString());
    m_changedSinceCopy = false;
    if (m_recovery)
        m_recovery->Remove(); // the file holds the work now
    UpdateTitle();
}

void CVelmoraDlg::WriteRecoveryCopy()
{
    if (!m_recovery)
        return;
    if (m_recovery->Writing())
        return; // the next tick takes the newer state
    // The last write's end: a failure is told, and the copy written again.
    const auto tellFailed = [this](const QString& why) {
        ShowStatusNote(QStringLiteral("No recovery copy: %1 (tried again every %2 s)")
                           .arg(why)
                           .arg(CRecoveryCopies::IntervalSeconds()));
        m_recoveryFailed = true;
    };
    if (std::optional<FileResult> last = m_recovery->TakeFinished()) {
        if (!*last) {
            tellFailed(QString::fromStdString(last->message));
            m_changedSinceCopy = true;
        } else if (std::exchange(m_recoveryFailed, false)) {
            ShowStatusNote({});
        }
    }
    if (!m_changedSinceCopy || !m_editor.IsModified() || !m_view || !m_view->FinalMesh())
        return;
    // Taken here, on this thread, while nothing changes the model; written on a worker thread.
    ObjectFileImage image = ImageOfModel(*m_view->FinalMesh(), m_model.materials, m_model.faceMaterials, m_model.groupStore);
    QString refused;
    if (m_recovery->Write(std::move(image), m_model.kept, DocumentPath(), &refused))
        m_changedSinceCopy = false;
    else if (!refused.isEmpty())
        tellFailed(refused);
}

QString CVelmoraDlg::StatusNote() const
{
    return m_statusNote && !m_statusNote->isHidden() ? m_statusNote->text() : QString();
}

void CVelmoraDlg::ShowStatusNote(const QString& text)
{
    if (!m_statusNote) {
        if (text.isEmpty())
            return;
        // In the free space below the panel host, right of the readouts; shown only while there is
        // a note.
        m_statusNote = new QLabel(this);
        m_statusNote->setWordWrap(true);
        m_statusNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_statusNote->setGeometry(368, 312, width() - 372, 130);
    }
    m_statusNote->setText(text);
    m_statusNote->setVisible(!text.isEmpty());
}

void CVelmoraDlg::EndUnsavedWorkTracking()
{
    m_autosaveTimer.stop();
    if (m_recovery)
        m_recovery->Remove(); // a clean end: nothing to recover
}

bool CVelmoraDlg::OfferRecovery()
{
    if (!m_recovery)
        return false;
    for (const RecoveryCandidate& candidate : m_recovery->TakeAbandoned()) {
        const QString name = candidate.originalPath.isEmpty() ? QStringLiteral("Untitled")
                                                              : QDir::toNativeSeparators(candidate.originalPath);
        const QString when = QLocale().toString(candidate.written, QLocale::LongFormat);
        const int answer = ui::MessageBox(this,
            QStringLiteral("Velmora ended before the changes to %1 were saved. A recovery copy from %2 is "
                           "left.\n\nRecover it?")
                .arg(name, when),
            QStringLiteral("Recover Unsaved Work"), ui::MB_YESNO | ui::MB_ICONQUESTION);
        if (answer != ui::IDYES) {
            m_recovery->SetAside(candidate);
            continue;
        }
        if (!OpenFile(candidate.copyPath, 1, { candidate.keptPath, candidate.keptTextureFolder })) {
            m_recovery->SetAside(candidate); // told why; the copy is kept aside, not lost
            continue;
        }
        // The recovered work is unsaved work of its own file, and this instance's copy now.
        m_editor.SetDocumentPath(candidate.originalPath.toStdString());
        if (!m_recovery->Adopt(candidate))
            m_recovery->SetAside(candidate);
        // Opening it was a change of the model, so the work shows as unsaved.
        m_changedSinceCopy = false;
        UpdateTitle();
        return true;
    }
    return false;
}

void CVelmoraDlg::OnOkButton()
{
    if (MaySetWorkAside())
        accept();
}

void CVelmoraDlg::OnCancelButton()
{
    if (MaySetWorkAside())
        reject();
}

void CVelmoraDlg::closeEvent(QCloseEvent* event)
{
    if (!MaySetWorkAside()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
