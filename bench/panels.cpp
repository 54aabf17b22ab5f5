// The editing panels' model edits on the application's scene (offscreen 350 x 350 device):
// deleting one point of a model of 10000 points and 10000 faces (every later point, marker,
// group member and face renumbered), and stamping a copy of a 1000-point group; and the points
// list shown after a model replace, and a user's next steps in it, by its number of rows. Needs a
// display: run under xvfb-run.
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

#include <QElapsedTimer>
#include <QKeyEvent>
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

// The panel host on screen with its points page, whose list has the columns the main window
// gives it. A model replace leaves n committed points: a first observer stands in for the file and
// puts them into the emptied store before the pages hear of the new model.
struct PointsList {
    ModelStore model;
    CEditController editor{ model, nullptr };
    QElapsedTimer clock;
    std::uint32_t points = 0;
    qint64 refresh = 0; // the pages' time over the last replace notice
    std::unique_ptr<CFacePtGrpDlg> host;
    ui::ReportList* list = nullptr;

    explicit PointsList(std::uint32_t n)
        : points(n)
    {
        editor.AddObserver([this](const ModelChange& change) {
            if (change.kind != ModelChange::Kind::ModelReplaced)
                return;
            if (!model.resetPoints(points, points))
                return;
            for (std::uint32_t i = 0; i < points; ++i)
                model.movePoint(i, { float(i % 1000) * 0.3f, float(i / 1000) * 0.3f, 40.0f });
            clock.start();
        });
        host = std::make_unique<CFacePtGrpDlg>(nullptr, &editor);
        editor.AddObserver([this](const ModelChange& change) {
            if (change.kind == ModelChange::Kind::ModelReplaced)
                refresh = clock.nsecsElapsed();
        });
        list = host->m_points->m_list;
        int column = 0;
        for (const auto& [heading, width] : { std::pair{ "V", 30 }, { "X", 100 }, { "Y", 100 }, { "Z", 100 } })
            ui::InsertColumn(list, column++, QString::fromLatin1(heading), width);
        host->resize(400, 320);
        host->show();
        QCoreApplication::processEvents();
    }

    void Press(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
    }

    // The list painted now, with whatever the last step left to do (in nanoseconds, with the step).
    qint64 Paint()
    {
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        return clock.nsecsElapsed();
    }
};

// The time the pages take over a replace notice plus the list's next paint (what the replace
// itself does, such as its history step, is left out), by the number of rows.
void BM_ShowPointsListAfterReplace(benchmark::State& state)
{
    PointsList m(static_cast<std::uint32_t>(state.range(0)));
    double refreshMs = 0;
    double paintMs = 0;
    for (auto _ : state) {
        m.editor.ResetModel();
        m.clock.start();
        const qint64 paint = m.Paint();
        state.SetIterationTime(double(m.refresh + paint) / 1e9);
        refreshMs += double(m.refresh) / 1e6;
        paintMs += double(paint) / 1e6;
        if (ui::ItemCount(m.list) != int(m.points))
            state.SkipWithError("rows missing");
    }
    state.counters["rows"] = ui::ItemCount(m.list);
    // Where the time goes: the pages over the notice, and the list's paint.
    state.counters["refresh ms"] = benchmark::Counter(refreshMs, benchmark::Counter::kAvgIterations);
    state.counters["paint ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
}

// What a user does next in a long list, each step with the paint it causes, by the number of rows:
// End (the last row current and chosen), a click far up (Home, then a row nine tenths down chosen
// by the program as the pages do, scrolled into view), and a point added in the middle and taken
// back again as the pages insert and delete rows. The iteration time is the sum; the counters
// give each step.
void BM_PointsListSteps(benchmark::State& state)
{
    PointsList m(static_cast<std::uint32_t>(state.range(0)));
    m.editor.ResetModel();
    m.list->setFocus();
    ui::SelectRow(m.list, 0);
    m.Paint();
    const int rows = int(m.points);
    double endMs = 0;
    double selectMs = 0;
    double insertMs = 0;
    double deleteMs = 0;
    for (auto _ : state) {
        m.clock.start();
        m.Press(Qt::Key_End);
        const qint64 end = m.Paint();
        if (ui::FirstSelectedRow(m.list) != rows - 1)
            state.SkipWithError("End did not reach the last row");

        m.clock.start();
        m.Press(Qt::Key_Home);
        ui::SelectRow(m.list, rows - rows / 10);
        m.list->scrollTo(m.list->currentIndex());
        const qint64 select = m.Paint();
        if (ui::FirstSelectedRow(m.list) != rows - rows / 10)
            state.SkipWithError("wrong row chosen");

        m.clock.start();
        (void)ui::InsertSourceRows(m.list, rows / 2, 1);
        const qint64 insert = m.Paint();
        m.clock.start();
        if (!ui::DeleteItems(m.list, rows / 2, 1))
            state.SkipWithError("row not deleted");
        const qint64 remove = m.Paint();
        if (ui::ItemCount(m.list) != rows)
            state.SkipWithError("rows missing");

        state.SetIterationTime(double(end + select + insert + remove) / 1e9);
        endMs += double(end) / 1e6;
        selectMs += double(select) / 1e6;
        insertMs += double(insert) / 1e6;
        deleteMs += double(remove) / 1e6;
    }
    state.counters["rows"] = rows;
    state.counters["end ms"] = benchmark::Counter(endMs, benchmark::Counter::kAvgIterations);
    state.counters["select ms"] = benchmark::Counter(selectMs, benchmark::Counter::kAvgIterations);
    state.counters["insert ms"] = benchmark::Counter(insertMs, benchmark::Counter::kAvgIterations);
    state.counters["delete ms"] = benchmark::Counter(deleteMs, benchmark::Counter::kAvgIterations);
}

// The lists' benchmarks: 100, 100 000 and 1 000 000 rows, timed by the clock they keep.
void ListSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(100)->Arg(100000)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ShowPointsListAfterReplace)->Apply(ListSizes);
BENCHMARK(BM_PointsListSteps)->Apply(ListSizes);
BENCHMARK(BM_DeletePointOf10000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stamp1000PointGroup)->Iterations(5)->Unit(benchmark::kMillisecond);
