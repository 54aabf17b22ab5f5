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
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#define VELMORA_GLIBC_HEAP 1
#endif
// A sanitizer's allocator is not glibc's: the tunable would change nothing.
#if defined(__SANITIZE_ADDRESS__)
#undef VELMORA_GLIBC_HEAP
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef VELMORA_GLIBC_HEAP
#endif
#endif

namespace {

// A big model is millions of small heap blocks; in 4 KB pages, faulting them in is half the time
// of an open (measured: a 490 000-point file 6.6 s of CPU with small pages, 3.4 s with huge ones).
// glibc backs its heap with transparent huge pages only when the tunable is set before the
// process starts, so the program runs itself once more with it added to the caller's tunables.
// Nothing else changes: the same binary, the same arguments. When the exec fails, or the tunable is
// there already (set by the user, or this is the second run), the program simply goes on.
void RunAgainWithHugePageHeap(char** argv)
{
#if defined(VELMORA_GLIBC_HEAP)
    constexpr const char* kTunable = "glibc.malloc.hugetlb";
    const char* current = std::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, kTunable))
        return;
    std::string tunables = current && *current ? std::string(current) + ":" : std::string();
    tunables += kTunable;
    tunables += "=1";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Still here: the exec failed. Leave the environment as it came.
    if (current)
        setenv("GLIBC_TUNABLES", current, 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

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
    RunAgainWithHugePageHeap(argv);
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
