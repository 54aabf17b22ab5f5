// The editing panels' model edits on the application's scene (offscreen 350 x 350 device):
// deleting one point of a model of 10000 points and 10000 faces (every later point, marker,
// group member and face renumbered), and stamping a copy of a 1000-point group; and the points
// list shown after a model replace, by its number of rows. Needs a display: run under xvfb-run.
#include "edit/EditController.h"
#include "model/ClipTexture.h"
#include "model/ModelStore.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/PointCtrl.h"
#include "platform/ui/ListControl.h"
#include "platform/rm/Face.h"
#include "platform/rm/RM.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <QApplication>
#include <QElapsedTimer>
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

// The panel host on screen with its points page, then a model replace that leaves n committed
// points: the time the pages take over the notice plus the list's next paint (what the replace
// itself does, such as its history step, is left out). A first observer stands in for the file:
// it puts the n points into the emptied store before the pages hear of the new model; a last one
// stops the clock.
void BM_ShowPointsListAfterReplace(benchmark::State& state)
{
    const auto n = static_cast<std::uint32_t>(state.range(0));
    ModelStore model;
    CEditController editor{ model, nullptr };
    QElapsedTimer clock;
    editor.AddObserver([&](const ModelChange& change) {
        if (change.kind != ModelChange::Kind::ModelReplaced)
            return;
        CQTZXYZARRAY& store = model.pointStore;
        if (!store.growByEmptyEnd(n))
            return;
        for (std::uint32_t i = 0; i < n; ++i)
            (void)store.setAt(i, float(i % 1000) * 0.3f, float(i / 1000) * 0.3f, 40.0f); // the slot exists
        store.count = static_cast<std::int32_t>(n);
        clock.start();
    });
    CFacePtGrpDlg host(nullptr, &editor);
    qint64 refresh = 0;
    editor.AddObserver([&](const ModelChange& change) {
        if (change.kind == ModelChange::Kind::ModelReplaced)
            refresh = clock.nsecsElapsed();
    });
    auto* list = host.m_points->m_list;
    int column = 0;
    for (const auto& [heading, width] : { std::pair{ "V", 30 }, { "X", 100 }, { "Y", 100 }, { "Z", 100 } })
        ui::InsertColumn(list, column++, QString::fromLatin1(heading), width);
    host.resize(400, 320);
    host.show();
    QCoreApplication::processEvents();
    double refreshMs = 0;
    double paintMs = 0;
    for (auto _ : state) {
        editor.ResetModel();
        clock.start();
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        const qint64 paint = clock.nsecsElapsed();
        state.SetIterationTime(double(refresh + paint) / 1e9);
        refreshMs += double(refresh) / 1e6;
        paintMs += double(paint) / 1e6;
        if (ui::ItemCount(list) != int(n))
            state.SkipWithError("rows missing");
    }
    state.counters["rows"] = ui::ItemCount(list);
    // Where the time goes: the pages over the notice, and the list's paint.
    state.counters["refresh ms"] = benchmark::Counter(refreshMs, benchmark::Counter::kAvgIterations);
    state.counters["paint ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_ShowPointsListAfterReplace)
    ->Arg(100)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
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
