/*
 * Builds the main window on the stack, runs it modally with recovery offered and settings
 * remembered, then writes the settings back and returns the run's result.
 */
#include "app/VelmoraApp.h"

#include "app/VelmoraDlg.h"

CVelmoraApp::CVelmoraApp() = default;

int CVelmoraApp::InitInstance(const QString& startupFile)
{
    CVelmoraDlg window(m_loops);
    window.SetOfferRecovery(true);
    window.SetRemembers(true);
    window.SetStartupFile(startupFile);
    const int result = RunMainWindow(window);
    window.KeepSettings();
    return result;
}

int CVelmoraApp::RunMainWindow(CVelmoraDlg& window)
{
    const int result = window.exec();
    // OK (1) and Cancel (2) already ran the destroy step in accept or reject, so this is its
    // second run; an end by the frame loop skips it.
    if (result == 1 || result == 2)
        window.DestroyStep();
    return result;
}
