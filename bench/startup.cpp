// Start-up time to the first rendered frame. Needs a display: run under xvfb-run.
//
// BM_FirstFrameInProcess: from handing a shown window to CSceneView::RunFrameLoop to the end of
//   its first RenderFrame: the retained-mode object, clipper, device, scene build, viewport and
//   one frame (the OpenGL context is made once per process and shared, so it counts only in the
//   first iteration).
// BM_ProcessToFirstFrame: a fresh process (this binary with --first-frame-child) from its start to
//   the end of its first RenderFrame: loading the libraries, QApplication, the first paint, the
//   zero-time timer that starts the loop, and all of the above with a new OpenGL context. The
//   child ends at once after that frame, so its exit is in the figure too (a few milliseconds).
// BM_ScreenshotProcess: `velmora --screenshot` from start to exit: the whole main window, two
//   frames, the PNG written. Skipped when the binary is not built.
// BM_PacedLoop: one second of a running loop with nothing to do, with and without the ready
//   marker: the frames it renders (none after the first: nothing changes) and the processor time
//   its paced passes take (the loop waits for the next frame time instead of spinning).
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kChildFlag[] = "--first-frame-child";

// Runs a loop on `window` until its first frame is rendered; the time from the call to that frame.
double SecondsToFirstFrame(QWidget& window)
{
    CSceneView host{ TestLoops() };
    QElapsedTimer clock;
    double seconds = 0;
    host.SetPassObserver([&](bool, int) {
        if (seconds == 0)
            seconds = clock.nsecsElapsed() / 1e9;
        TestLoops().PostQuitMessage(0);
    });
    TestLoops().SetQuitFlag(0);
    clock.start();
    host.RunFrameLoop(&window);
    return seconds;
}

void BM_FirstFrameInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog window;
        window.resize(720, 540);
        window.show();
        QCoreApplication::processEvents();
        state.SetIterationTime(SecondsToFirstFrame(window));
    }
}
BENCHMARK(BM_FirstFrameInProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PacedLoop(benchmark::State& state)
{
    const bool ready = state.range(0) != 0;
    QDialog window;
    window.resize(720, 540);
    window.show();
    QCoreApplication::processEvents();
    double frames = 0, seconds = 0;
    for (auto _ : state) {
        CSceneView host{ TestLoops() };
        QElapsedTimer clock;
        std::uint64_t firstFrames = 0;
        host.SetPassObserver([&](bool, int) {
            if (firstFrames == 0) {
                // Count from the first frame on: the set-up is not part of the pace.
                firstFrames = host.FramesRendered();
                clock.start();
            } else if (clock.elapsed() >= 1000) {
                frames += double(host.FramesRendered() - firstFrames);
                seconds += clock.nsecsElapsed() / 1e9;
                TestLoops().PostQuitMessage(0);
            }
        });
        TestLoops().SetQuitFlag(0);
        TestLoops().SetReadyMarker(ready);
        host.RunFrameLoop(&window);
        window.show();
    }
    TestLoops().SetReadyMarker(false);
    state.counters["frames_per_second"] = frames / seconds;
}
BENCHMARK(BM_PacedLoop)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Wall time of a process run to its end; skips the benchmark when it fails.
void TimeProcess(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 failed: %2")
                                               .arg(program, QString::fromLocal8Bit(process.readAllStandardError()))));
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}

void BM_ProcessToFirstFrame(benchmark::State& state)
{
    TimeProcess(state, QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
}
BENCHMARK(BM_ProcessToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScreenshotProcess(benchmark::State& state)
{
    const QString velmora = QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora");
    if (!QFileInfo::exists(velmora)) {
        state.SkipWithError("velmora is not built");
        return;
    }
    QTemporaryDir dir;
    TimeProcess(state, velmora, {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("shot.png"))});
}
BENCHMARK(BM_ScreenshotProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The child: the main window's road to its first frame, as short as it goes; ends at that frame.
int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog window;
    window.resize(720, 540);
    CSceneView host{ TestLoops() };
    host.SetPassObserver([](bool, int) { std::_Exit(0); });
    window.show();
    QTimer::singleShot(0, &window, [&] {
        TestLoops().SetQuitFlag(0);
        host.RunFrameLoop(&window);
        std::_Exit(1); // the loop ended without a frame
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        return RunChild(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
