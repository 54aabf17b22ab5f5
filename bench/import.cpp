// Import of a large DirectX file through the open command, to the first frame rendered after it.
// Needs a display: run under xvfb-run.
//
// BM_ImportToFirstFrame/N: a binary .x file of one frameless mesh with N vertices (a grid of
//   quads, written once before timing) opened with the open command's DirectX filter in a running
//   main window: reading, the scene side, the model filled (points, markers, lists) and one frame.
#include "app/VelmoraApp.h"
#include "app/VelmoraDlg.h"
#include "files/DirectXFile.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>

namespace {

// A side x side grid of vertices with a quad between each four neighbours.
MeshImage Grid(int side)
{
    MeshImage mesh;
    mesh.name = "Grid";
    mesh.vertices.reserve(std::size_t(side) * side);
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col)
            mesh.vertices.push_back({ { float(col) * 0.01f, float(row) * 0.01f, 0.0f }, { 0, 0, 1 }, 0, 0 });
    for (int row = 0; row + 1 < side; ++row)
        for (int col = 0; col + 1 < side; ++col) {
            const auto at = [side](int r, int c) { return std::uint32_t(r * side + c); };
            mesh.faces.push_back({ at(row, col), at(row, col + 1), at(row + 1, col + 1), at(row + 1, col) });
        }
    return mesh;
}

bool WriteGrid(const QString& path, int vertices)
{
    std::string bytes;
    if (!EncodeXFile(Grid(int(std::lround(std::sqrt(double(vertices))))), true, bytes))
        return false;
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

void BM_ImportToFirstFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.x");
    if (!WriteGrid(path, int(state.range(0)))) {
        state.SkipWithError("could not write the file");
        return;
    }
    for (auto _ : state) {
        CVelmoraDlg window{ TestLoops() };
        double seconds = -1;
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&] {
            if (!window.m_view || !window.m_view->SceneBuilt() || window.m_view->FramesRendered() == 0)
                return;
            poll->stop();
            QElapsedTimer clock;
            clock.start();
            const bool opened = window.OpenFile(path, 2) && window.RenderFrame();
            seconds = opened ? clock.nsecsElapsed() / 1e9 : -1;
            window.accept();
        });
        poll->start(10);
        CVelmoraApp::RunMainWindow(window);
        if (seconds < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["points"] = double(window.m_model.pointCount());
    }
}
BENCHMARK(BM_ImportToFirstFrame)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
