// The application object: owns what the program's windows share (the graphics and the frame
// loops' context), builds the main window, runs it modally and ends the run. Made after the
// QApplication and gone before it.
#pragma once

#include "platform/rm/Graphics.h"
#include "view/LoopContext.h"

#include <QString>
#include <memory>

class CVelmoraDlg;

class CVelmoraApp {
public:
    CVelmoraApp();

    view::LoopContext& Loops() { return m_loops; }

    // Start-up: the main window lives on this function's stack for the whole run. `startupFile`
    // is kept for the open command. Returns the modal run's result (1 OK, 2 Cancel, -1 when the
    // frame loop ended the run).
    int InitInstance(const QString& startupFile = {});

    // Runs `window` modally; after a run that ended with OK or Cancel its destroy step runs once
    // more. Returns the run's result.
    static int RunMainWindow(CVelmoraDlg& window);

private:
    view::LoopContext m_loops{ std::make_shared<rm::Graphics>() };
};
