// The application object: builds the main window, runs it modally and ends the run.
#pragma once

#include <QString>

class CVelmoraDlg;

class CVelmoraApp {
public:
    // Start-up: the main window lives on this function's stack for the whole run. `startupFile`
    // is kept for the open command. Returns the modal run's result (1 OK, 2 Cancel, -1 when the
    // frame loop ended the run).
    int InitInstance(const QString& startupFile = {});

    // Runs `window` modally; after a run that ended with OK or Cancel its destroy step runs once
    // more. Returns the run's result.
    static int RunMainWindow(CVelmoraDlg& window);
};
