// The modal seam: every message box, file dialog, colour dialog and debug-output line of the
// program goes through here. The application shows real Qt dialogs; tests install a scripted
// responder that answers and records each call, so no test ever blocks on a dialog.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace ui {

// Message box styles and answers, with the classic Windows values the commands are written in.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    // Save, Discard and Cancel: Save answers IDYES, Discard IDNO, Cancel IDCANCEL.
    MB_SAVEDISCARDCANCEL = 0x7,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxCall {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    unsigned type = MB_OK;
};

struct FileDialogCall {
    QWidget* owner = nullptr;
    bool save = false;
    QString caption;
    QString directory;
    QString fileName;      // proposed name
    QString filter;        // Qt filter string, e.g. "Object files (*.qzm);;All files (*)"
    QString defaultSuffix; // added to a typed name without one (save dialogs)
    int filterIndex = 1;   // the filter shown first, counted from 1
    QStringList filterSuffixes; // when set, the default suffix of each filter in turn
    // When set: the dialog starts, if `directory` is empty, in the folder last chosen under this
    // name in an earlier run, and remembers the folder chosen now (platform/ui/ProgramSettings.h).
    QString folderKey;
};

// A chosen file and the filter (counted from 1) the user ended with.
struct FileChoice {
    QString path;
    int filterIndex = 1;
};

struct ColorDialogCall {
    QWidget* owner = nullptr;
    QColor initial;
};

struct ProgressCall {
    QWidget* owner = nullptr;
    QString caption;
    QString text;
};

// A window that shows how far a long task has come, with a Cancel button; it closes when
// destroyed.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // The share done (0 to 1); false once the user has cancelled.
    virtual bool step(double done) = 0;
};

// Answers the program's modal questions. The default responder shows real dialogs.
class ModalResponder {
public:
    virtual ~ModalResponder() = default;
    virtual int messageBox(const MessageBoxCall& call) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> fileDialog(const FileDialogCall& call) = 0;
    // The same, with the filter the user ended with (by default the one shown first).
    virtual std::optional<FileChoice> chooseFile(const FileDialogCall& call)
    {
        std::optional<QString> path = fileDialog(call);
        if (!path)
            return std::nullopt;
        return FileChoice{*path, call.filterIndex};
    }
    // The chosen colour, or nothing when the user cancelled.
    virtual std::optional<QColor> colorDialog(const ColorDialogCall& call) = 0;
    virtual void debugOutput(const QString& line) = 0;
    // A progress window on show until it is destroyed.
    virtual std::unique_ptr<ProgressWindow> progressWindow(const ProgressCall& call) = 0;
};

// Installs a responder (not owned) and returns the one it replaces; nullptr restores the default.
ModalResponder* SetModalResponder(ModalResponder* responder);

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type = MB_OK);
std::optional<QString> FileDialog(const FileDialogCall& call);
std::optional<FileChoice> ChooseFile(const FileDialogCall& call);
std::optional<QColor> ColorDialog(QWidget* owner, const QColor& initial);
std::unique_ptr<ProgressWindow> ShowProgress(const ProgressCall& call);
// One line to the debug output channel (stderr in the application).
void DebugOutput(const QString& line);

} // namespace ui
