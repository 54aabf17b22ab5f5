// The editing panels' model edits on the application's scene (offscreen 350 x 350 device):
// deleting one point of a model of 10000 points and 10000 faces (every later point, marker,
// group member and face renumbered), and stamping a copy of a 1000-point group. Needs a display:
// run under xvfb-run.
#include "edit/EditController.h"
#include "model/ClipTexture.h"
#include "model/ModelStore.h"
#include "platform/rm/Face.h"
#include "platform/rm/RM.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

struct EditModel {
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CClipTexture colour;
    CEditController editor{ model, nullptr };

    bool SetUp()
    {
        QString error;
        if (!view.BuildOffscreen(factory, 350, 350, &error)) {
            std::fprintf(stderr, "no offscreen view: %s\n", qPrintable(error));
            return false;
        }
        model.setDialogStartValues();
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
        return view.RenderFrame();
    }

    // n points on a raster in front of the camera, committed as one group.
    bool AddGroup(int n)
    {
        PlacementTarget target{ view, model, colour, nullptr };
        for (int i = 0; i < n; ++i) {
            const Vector p{ float(i % 100) * 0.3f - 15.0f, float(i / 100 % 100) * 0.3f - 15.0f, 40.0f };
            if (AddPoint(target, p, { i % 100, i / 100 }) != PlaceResult::Placed)
                return false;
        }
        return editor.SetGroup(false);
    }
};

// Point 0 of a model of 10000 points and 10000 triangles (i, i + 1, i + 2): the worst case,
// every later point is renumbered. Each iteration deletes one more point of the same model.
void BM_DeletePointOf10000(benchmark::State& state)
{
    auto m = std::make_unique<EditModel>();
    if (!m->SetUp() || !m->AddGroup(10000)) {
        state.SkipWithError("no scene");
        return;
    }
    const auto& mesh = m->view.FinalMesh();
    for (std::uint32_t f = 0; f < 10000; ++f) {
        auto face = rm::Face::Create();
        for (std::uint32_t c = 0; c < 3; ++c)
            (void)face->AddVertexAndNormalIndexed((f + c) % 10000, (f + c) % 10000);
        (void)mesh->AddFace(face);
        (void)m->model.faceMaterials.grow(0);
    }
    for (auto _ : state) {
        if (m->editor.DeletePoint(0) != CEditController::EditResult::Done)
            state.SkipWithError("refused");
    }
    state.counters["faces left"] = m->view.FinalMesh()->GetFaceCount();
}

// One Set of the copy panel with a 1000-point group in the box.
void BM_Stamp1000PointGroup(benchmark::State& state)
{
    auto m = std::make_unique<EditModel>();
    if (!m->SetUp() || !m->AddGroup(1000)) {
        state.SkipWithError("no scene");
        return;
    }
    m->model.selectedGroup = 0;
    if (m->editor.BuildSelectionMesh(m->editor.GroupPointsInGrid(0)) != CEditController::EditResult::Done) {
        state.SkipWithError("no box");
        return;
    }
    for (auto _ : state) {
        if (m->editor.StampCopy() != 1000)
            state.SkipWithError("not all stamped");
    }
}

} // namespace

BENCHMARK(BM_DeletePointOf10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stamp1000PointGroup)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
