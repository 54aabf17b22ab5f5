// `velmora --screenshot`: once the scene is built and a frame is on the screen, writes the main
// window's client area as a PNG (its pixel (x, y) is the 3D view's pixel (x, y)) and closes the
// window as OK does. A command line waits for no click: while it runs, every message is written to
// stderr instead of a message box (questions get their cautious answer, dialogs are cancelled),
// and a file named at start that cannot be opened ends it with 1, writing nothing.
#pragma once

#include "platform/ui/Modal.h"

#include <QObject>
#include <QString>
#include <QTimer>

class CVelmoraDlg;

// Answers the program's modal questions with no one there: messages and debug lines go to
// stderr; OK boxes answer OK, questions Cancel (or No), file and colour dialogs are cancelled and
// progress windows are not shown. Installed for its lifetime.
class UnattendedResponder final : public ui::ModalResponder {
public:
    UnattendedResponder();
    ~UnattendedResponder() override;
    UnattendedResponder(const UnattendedResponder&) = delete;
    UnattendedResponder& operator=(const UnattendedResponder&) = delete;

    int messageBox(const ui::MessageBoxCall& call) override;
    std::optional<QString> fileDialog(const ui::FileDialogCall& call) override;
    std::optional<QColor> colorDialog(const ui::ColorDialogCall& call) override;
    void debugOutput(const QString& line) override;
    std::unique_ptr<ui::ProgressWindow> progressWindow(const ui::ProgressCall& call) override;

private:
    ui::ModalResponder* m_previous = nullptr;
};

class ScreenshotTaker final : public QObject {
public:
    ScreenshotTaker(CVelmoraDlg& window, QString path);

    // 0 when the file was written; otherwise 1 and Error() says why (empty when the reason was
    // written to stderr already).
    int Result() const { return m_result; }
    const QString& Error() const { return m_error; }

private:
    void Poll();
    void Finish(int result, const QString& error);

    UnattendedResponder m_answers;
    CVelmoraDlg& m_window;
    QString m_path;
    QTimer m_poll;
    int m_polls = 0;
    int m_result = 1;
    QString m_error = QStringLiteral("the window closed before a frame was rendered");
};
