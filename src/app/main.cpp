// velmora: the application, or one of the command lines described in app/CommandLine.h.
#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "app/Screenshot.h"
#include "app/VelmoraApp.h"
#include "app/VelmoraDlg.h"
#include "files/ConvertCommand.h"
#include "files/InfoCommand.h"
#include "files/ThumbnailCommand.h"

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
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
// glibc backs its heap with transparent huge pages only when its tunable says so, and that is read
// when the process starts. So the heap is set up here the way the tunable would have it: one
// stretch of address space (pages are made only where touched) reserved for the heap at once,
// with huge pages asked for over all of it; big blocks come from it too instead of being mapped
// one by one, and it is kept, not trimmed. That costs nothing at start. Running the program a
// second time with the tunable (done when the reserve cannot be had) costs a second start of all
// the libraries, about 50 ms of CPU.
constexpr const char* kHugePageTunable = "glibc.malloc.hugetlb";

bool HugePageTunableGiven()
{
    const char* current = std::getenv("GLIBC_TUNABLES");
    return current && std::strstr(current, kHugePageTunable);
}

#if defined(VELMORA_GLIBC_HEAP)
bool HugePageHeapInPlace()
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    constexpr int kReserve = 1 << 30; // beyond it the heap grows in small pages, as without any of this
    constexpr int kDefaultTopPad = 128 * 1024, kDefaultTrim = 128 * 1024, kDefaultMmapMax = 65536;
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (before == std::uintptr_t(-1))
        return false;
    (void)mallopt(M_MMAP_MAX, 0);
    (void)mallopt(M_TRIM_THRESHOLD, kReserve);
    (void)mallopt(M_TOP_PAD, kReserve);
    void* volatile first = std::malloc(kHugePage); // grows the heap by the reserve
    std::free(first);
    (void)mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
    if (after == std::uintptr_t(-1) || after < start + std::size_t(kReserve) / 2
        || madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE) != 0) {
        (void)mallopt(M_MMAP_MAX, kDefaultMmapMax);
        (void)mallopt(M_TRIM_THRESHOLD, kDefaultTrim);
        return false;
    }
    return true;
}
#endif

// When the heap could not be set up in place: the program runs itself once more with the tunable
// added to the caller's. Nothing else changes: the same binary, the same arguments. When the exec
// fails the program simply goes on.
void RunAgainWithHugePageHeap(char** argv)
{
#if defined(VELMORA_GLIBC_HEAP)
    const char* current = std::getenv("GLIBC_TUNABLES");
    std::string tunables = current && *current ? std::string(current) + ":" : std::string();
    tunables += kHugePageTunable;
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

// A heap in huge pages, unless the user's tunables say otherwise (or this is the second run).
void UseHugePageHeap(char** argv)
{
#if defined(VELMORA_GLIBC_HEAP)
    if (HugePageTunableGiven() || HugePageHeapInPlace())
        return;
#endif
    RunAgainWithHugePageHeap(argv);
}

int TakeScreenshot(view::LoopContext& loops, const CommandLine& line)
{
    CVelmoraDlg window(loops);
    window.SetStartupFile(line.file);
    ScreenshotTaker taker(window, line.screenshotPath);
    CVelmoraApp::RunMainWindow(window);
    if (taker.Result() != 0 && !taker.Error().isEmpty())
        std::fprintf(stderr, "velmora: %s\n", qPrintable(taker.Error()));
    return taker.Result();
}

} // namespace

int main(int argc, char** argv)
{
    UseHugePageHeap(argv);
    // "velmora info FILE", "velmora convert IN OUT" and "velmora thumbnail IN OUT SIZE" need no
    // display: they run before any QApplication exists.
    if (argc >= 2 && std::strcmp(argv[1], "info") == 0)
        return RunInfoCommand(argc, argv, std::cout, std::cerr);
    if (argc >= 2 && std::strcmp(argv[1], "convert") == 0)
        return RunConvertCommand(argc, argv, std::cerr);
    if (argc >= 2 && std::strcmp(argv[1], "thumbnail") == 0)
        return RunThumbnailCommand(argc, argv, std::cerr);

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
