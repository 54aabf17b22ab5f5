/*
 * Routes message boxes, file and colour dialogs, progress windows and debug lines through one
 * ModalResponder: the one installed by SetModalResponder, or the built-in Qt one when none is set.
 * The Qt responder turns MB_ style type flags into a QMessageBox, and the button pressed back into
 * an ID answer. FileDialog and ChooseFile fill in a remembered folder when the directory is empty,
 * and remember the folder of a chosen path.
 */
#include "platform/ui/Modal.h"

#include "platform/ui/ProgramSettings.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace ui {
namespace {

QMessageBox::StandardButtons ButtonsFor(unsigned type)
{
    // The low four bits choose the buttons; any value not listed gives Ok alone.
    switch (type & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_SAVEDISCARDCANCEL: return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconFor(unsigned type)
{
    // The next four bits choose the icon; values not listed show none.
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int AnswerFor(int qtButton)
{
    // Save counts as Yes and Discard as No, so callers of either button set read the same answers;
    // every other button, Cancel included, gives IDCANCEL.
    switch (qtButton) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes:
    case QMessageBox::Save: return IDYES;
    case QMessageBox::No:
    case QMessageBox::Discard: return IDNO;
    default: return IDCANCEL;
    }
}

class QtProgress final : public ProgressWindow {
public:
    // The dialog's range is 0..kSteps, and step maps done fractions onto it.
    explicit QtProgress(const ProgressCall& call)
        : m_dialog(call.text, QStringLiteral("Cancel"), 0, kSteps, call.owner)
    {
        m_dialog.setWindowTitle(call.caption);
        m_dialog.setWindowModality(Qt::WindowModal); // setValue then lets Cancel be pressed
        m_dialog.setMinimumDuration(0);               // the caller waited before asking for it
        // With autoClose and autoReset off, reaching kSteps neither hides nor rewinds the dialog.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.show();
    }

    bool step(double done) override
    {
        // The dialog takes its events (Cancel) in a loop of its own, as a modal dialog's exec
        // would: the program's frame loop then leaves them alone (no key command runs halfway
        // through the task), and the window it blocks takes no input meanwhile.
        QEventLoop own;
        QTimer::singleShot(0, &own, [&] {
            // The fraction is clamped first: done 0.25 shows 250 of 1000, and done 1.7 shows 1000.
            m_dialog.setValue(static_cast<int>(std::clamp(done, 0.0, 1.0) * kSteps));
            QCoreApplication::processEvents(); // all that waits, a click on Cancel too
            own.quit();
        });
        // Returns once the single queued pass has run and quit the loop.
        own.exec();
        // False once Cancel has been pressed, telling the caller to stop.
        return !m_dialog.wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog m_dialog;
};

class QtResponder final : public ModalResponder {
public:
    int messageBox(const MessageBoxCall& call) override
    {
        QMessageBox box(IconFor(call.type), call.caption, call.text, ButtonsFor(call.type), call.owner);
        return AnswerFor(box.exec());
    }

    std::optional<QString> fileDialog(const FileDialogCall& call) override
    {
        // The same dialog as chooseFile, keeping only the path.
        const std::optional<FileChoice> choice = chooseFile(call);
        return choice ? std::optional<QString>(choice->path) : std::nullopt;
    }

    std::optional<FileChoice> chooseFile(const FileDialogCall& call) override
    {
        QFileDialog dialog(call.owner, call.caption, call.directory, call.filter);
        dialog.setAcceptMode(call.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(call.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QStringList filters = call.filter.split(QStringLiteral(";;"));
        // The filter index is 1-based: with filter "Text (*.txt);;All (*)" and suffixes {"txt"},
        // index 1 gives "txt" and index 2 gives the default suffix.
        const auto suffixFor = [&call](int index) {
            return index >= 1 && index <= call.filterSuffixes.size() ? call.filterSuffixes[index - 1]
                                                                     : call.defaultSuffix;
        };
        if (call.filterIndex >= 1 && call.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[call.filterIndex - 1]);
        dialog.setDefaultSuffix(suffixFor(call.filterIndex));
        // The suffix added to a typed name follows the filter.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
            // indexOf gives -1 for an unknown filter, so the lookup receives 0 and falls back to
            // the default suffix.
            dialog.setDefaultSuffix(suffixFor(int(filters.indexOf(filter)) + 1));
        });
        if (!call.fileName.isEmpty())
            dialog.selectFile(call.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const int chosen = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        // When the chosen filter is not among the split ones, chosen is 0 and the caller's index
        // is returned.
        return FileChoice{dialog.selectedFiles().front(), chosen > 0 ? chosen : call.filterIndex};
    }

    std::optional<QColor> colorDialog(const ColorDialogCall& call) override
    {
        const QColor chosen = QColorDialog::getColor(call.initial, call.owner);
        // QColorDialog::getColor returns an invalid colour when the dialog is cancelled.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    void debugOutput(const QString& line) override
    {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }

    std::unique_ptr<ProgressWindow> progressWindow(const ProgressCall& call) override
    {
        return std::make_unique<QtProgress>(call);
    }
};

QtResponder g_qtResponder;
// Null until SetModalResponder installs one; Current then falls back to g_qtResponder.
ModalResponder* g_responder = nullptr;

ModalResponder& Current()
{
    return g_responder ? *g_responder : g_qtResponder;
}

} // namespace

ModalResponder* SetModalResponder(ModalResponder* responder)
{
    // Returns the previous responder so the caller can put it back; passing null restores the Qt
    // dialogs.
    ModalResponder* previous = g_responder;
    g_responder = responder;
    return previous;
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    return Current().messageBox({owner, text, caption, type});
}

std::unique_ptr<ProgressWindow> ShowProgress(const ProgressCall& call)
{
    return Current().progressWindow(call);
}

namespace {

FileDialogCall WithRememberedFolder(FileDialogCall call)
{
    // Only an empty directory is replaced; a directory the caller gives is kept.
    if (call.directory.isEmpty())
        call.directory = RememberedFolder(call.folderKey);
    return call;
}

} // namespace

std::optional<QString> FileDialog(const FileDialogCall& call)
{
    std::optional<QString> path = Current().fileDialog(WithRememberedFolder(call));
    // Only a chosen path is remembered, under the call's folderKey.
    if (path)
        RememberFolder(call.folderKey, *path);
    return path;
}

std::optional<FileChoice> ChooseFile(const FileDialogCall& call)
{
    std::optional<FileChoice> choice = Current().chooseFile(WithRememberedFolder(call));
    if (choice)
        RememberFolder(call.folderKey, choice->path);
    return choice;
}

std::optional<QColor> ColorDialog(QWidget* owner, const QColor& initial)
{
    return Current().colorDialog({owner, initial});
}

void DebugOutput(const QString& line)
{
    Current().debugOutput(line);
}

} // namespace ui
