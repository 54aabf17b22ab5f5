// Point placement and picking on the application's scene (offscreen 350 x 350 device):
// placing 10000 points one by one as clicks do (each renders a frame, as PlacePoint does), the
// same without the frames, and the time of one select-mode pick with up to 10000 markers in the
// scene. Needs a display: run under xvfb-run.
#include "edit/Picking.h"
#include "model/ClipTexture.h"
#include "model/ModelStore.h"
#include "platform/rm/RM.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPoints = 10000;

// What a click works on: the render host with its scene and device, the model and the colour.
struct Placement {
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CClipTexture colour;
    PlacementTarget target { view, model, colour, nullptr };

    bool SetUp()
    {
        QString error;
        if (!view.BuildOffscreen(factory, 350, 350, &error)) {
            std::fprintf(stderr, "no offscreen view: %s\n", qPrintable(error));
            return false;
        }
        model.setDialogStartValues();
        return view.RenderFrame();
    }
};

// The view position of point i: a 100 x 100 raster over the handled area, 3.4 pixels apart,
// so neighbouring points are more than one spacing (0.3) apart on the grid.
QPoint PixelOf(int i)
{
    return { 5 + (i % 100) * 34 / 10, 5 + (i / 100 % 100) * 34 / 10 };
}

void PlaceAll(benchmark::State& state, bool render)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto placement = std::make_unique<Placement>();
        if (!placement->SetUp()) {
            state.SkipWithError("no OpenGL device");
            return;
        }
        state.ResumeTiming();
        for (int i = 0; i < kPoints; ++i) {
            const QPoint at = PixelOf(i);
            const std::optional<Vector> p = GridPlanePoint(placement->view, at.x(), at.y());
            const PlaceResult result = render ? PlacePoint(placement->target, true, *p, { at.x(), at.y() })
                                              : AddPoint(placement->target, *p, { at.x(), at.y() });
            if (result != PlaceResult::Placed) {
                state.SkipWithError("a point was not placed");
                return;
            }
        }
        state.PauseTiming();
        placement.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Each point as a click places it: spacing rule, marker, buffers, final mesh and one frame.
void BM_Place10000Points(benchmark::State& state) { PlaceAll(state, true); }
// The same without the frame each click renders.
void BM_Place10000PointsNoFrames(benchmark::State& state) { PlaceAll(state, false); }

// One select-mode pick with `range(0)` markers in the scene, on a marker and where only the grid is.
void Pick(benchmark::State& state, bool onMarker)
{
    static std::unique_ptr<Placement> placement;
    static int markers = -1;
    if (markers != state.range(0)) {
        placement = std::make_unique<Placement>();
        if (!placement->SetUp()) {
            state.SkipWithError("no OpenGL device");
            return;
        }
        markers = int(state.range(0));
        for (int i = 0; i < markers; ++i) {
            const QPoint at = PixelOf(i);
            (void)AddPoint(placement->target, *GridPlanePoint(placement->view, at.x(), at.y()), { at.x(), at.y() });
        }
    }
    // On the last marker, or off the raster (bottom right) where the ray meets only the grid.
    const QPoint at = onMarker && markers > 0 ? PixelOf(markers - 1) : QPoint(343, 343);
    for (auto _ : state) {
        placement->model.clearPending();
        const PickResult picked = PickPoint(placement->target, at.x(), at.y());
        benchmark::DoNotOptimize(picked);
        if (onMarker && markers > 0 && picked.point != markers - 1)
            state.SkipWithError("the pick missed its marker");
    }
}

void BM_PickMarker(benchmark::State& state) { Pick(state, true); }
void BM_PickGridOnly(benchmark::State& state) { Pick(state, false); }

BENCHMARK(BM_Place10000Points)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Place10000PointsNoFrames)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickMarker)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickGridOnly)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
