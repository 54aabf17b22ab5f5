// Processor time of the main window while nobody touches it. Needs a display: run under xvfb-run.
//
// BM_IdleMainWindow/N: the real main window with N points placed (as clicks place them: marker,
// final-mesh vertex, pending member), left alone for a few seconds. Reports the processor time
// the whole process takes as a share of one core (cpu_percent) and the frames drawn per second
// while idle (idle_fps; an unchanged picture is not drawn again).
#include "app/VelmoraApp.h"
#include "app/VelmoraDlg.h"
#include "edit/Picking.h"
#include "model/ClipTexture.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr qint64 kSettleMs = 1000;
constexpr qint64 kMeasureMs = 5000;

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Places `count` points on a square patch of the grid plane around the origin.
void PlacePoints(CVelmoraDlg& window, int count)
{
    PlacementTarget target{ *window.m_view, window.m_model, *window.m_pointColour, nullptr };
    const int side = 100;
    for (int i = 0; i < count; ++i) {
        const Vector p{ float(i % side - side / 2) * 0.4f, float(i / side - side / 2) * 0.4f, 0.0f };
        (void)AddPoint(target, p, Point2{ 175, 175 }); // a full model refuses the rest; none is
    }
}

void BM_IdleMainWindow(benchmark::State& state)
{
    const int points = int(state.range(0));
    double cpuPercent = 0, idleFps = 0;
    for (auto _ : state) {
        CVelmoraDlg window{ TestLoops() };
        QElapsedTimer clock;
        double cpuStart = 0;
        std::uint64_t framesStart = 0;
        bool placed = false, measuring = false, finished = false;
        // Driven from the loop's own passes once the scene is up: a timer would be a message,
        // and messages draw.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (!window.m_view || !window.m_view->SceneBuilt())
                return;
            poll.stop();
            window.m_view->SetPassObserver([&](bool, int) {
                if (finished)
                    return;
                if (!placed) {
                    PlacePoints(window, points);
                    window.m_view->Invalidate();
                    placed = true;
                    clock.start();
                } else if (!measuring && clock.elapsed() >= kSettleMs) {
                    measuring = true;
                    cpuStart = ProcessCpuSeconds();
                    framesStart = window.m_view->FramesRendered();
                    clock.restart();
                } else if (measuring && clock.elapsed() >= kMeasureMs) {
                    const double seconds = double(clock.elapsed()) / 1000.0;
                    cpuPercent = 100.0 * (ProcessCpuSeconds() - cpuStart) / seconds;
                    idleFps = double(window.m_view->FramesRendered() - framesStart) / seconds;
                    finished = true;
                    window.reject();
                }
            });
        });
        poll.start(50);
        CVelmoraApp::RunMainWindow(window);
    }
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["idle_fps"] = idleFps;
}
BENCHMARK(BM_IdleMainWindow)->Arg(0)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
