// velmora: the application, or one of the command lines described in app/CommandLine.h.
#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "app/Screenshot.h"
#include "app/VelmoraApp.h"
#include "app/VelmoraDlg.h"
#include "files/ConvertCommand.h"
#include "files/InfoCommand.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

int TakeScreenshot(view::LoopContext& loops, const CommandLine& line)
{
    CVelmoraDlg window(loops);
    window.SetStartupFile(line.file);
    ScreenshotTaker taker(window, line.screenshotPath);
    CVelmoraApp::RunMainWindow(window);
    if (taker.Result() != 0)
        std::fprintf(stderr, "velmora: %s\n", qPrintable(taker.Error()));
    return taker.Result();
}

} // namespace

int main(int argc, char** argv)
{
    // "velmora info FILE" and "velmora convert IN OUT" need no display: they run before any QApplication exists.
    if (argc >= 2 && std::strcmp(argv[1], "info") == 0)
        return RunInfoCommand(argc, argv, std::cout, std::cerr);
    if (argc >= 2 && std::strcmp(argv[1], "convert") == 0)
        return RunConvertCommand(argc, argv, std::cerr);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setWindowIcon(VelmoraIcon());

    const CommandLine line = ParseCommandLine(QApplication::arguments().mid(1));
    CVelmoraApp application;
    switch (line.mode) {
    case CommandLine::Mode::Help:
        std::fputs(qPrintable(CommandLineUsage()), stdout);
        return 0;
    case CommandLine::Mode::Error:
        std::fprintf(stderr, "velmora: %s\n%s", qPrintable(line.error), qPrintable(CommandLineUsage()));
        return 2;
    case CommandLine::Mode::Screenshot:
        return TakeScreenshot(application.Loops(), line);
    case CommandLine::Mode::Run:
        break;
    }
    application.InitInstance(line.file);
    return 0;
}
