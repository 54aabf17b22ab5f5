// The edit history: undo and redo of a one-point step in a 10 000-point model, and of Auto Face
// between two groups of 5 000 points, each followed by the frame that shows it (the time is for
// the pair: undo + frame + redo + frame); one frame alone for comparison; and the bytes a
// small step holds (a placed point, a nudge, a Set, a Delete), as the history counts them; and
// Deletes in a model of a million points. Needs a display:
// run under xvfb-run.
#include "edit/EditController.h"
#include "files/ObjectFileImage.h"
#include "model/ClipTexture.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The application's scene on an offscreen 350 x 350 device with `points` points (markers,
// final-mesh vertices, committed rows) in two groups, made as clicks make them.
struct UndoScene {
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CClipTexture colour;
    CEditController editor{ model, nullptr };

    explicit UndoScene(std::uint32_t points)
    {
        view.BuildOffscreen(factory, 350, 350);
        model.setDialogStartValues();
        model.pointSpacing = 0.0f;
        editor.AttachView(&view);
        editor.AttachPointColour(&colour);
        PlacementTarget target{ view, model, colour, nullptr };
        for (std::uint32_t half = 0; half < 2; ++half) {
            for (std::uint32_t i = 0; i < points / 2; ++i) {
                const Vector p{ -30.0f + 60.0f * float(i) / float(points / 2), half ? 10.0f : -10.0f, -20.0f };
                (void)AddPoint(target, p, { int(i % 300), int(half) }); // room for every point
            }
            (void)editor.SetGroup(false);
        }
        MaterialRecord green;
        green.green = 255;
        editor.ReplaceMaterials({ green });
        (void)editor.ChooseFrontMaterial(0);
        (void)view.RenderFrame(); // the first frame uploads the buffers
    }
};

void BM_UndoRedoOnePointIn10000(benchmark::State& state)
{
    UndoScene scene(10000);
    (void)scene.editor.PressInView(170, 170, true); // one point: one step
    // Each of Undo and Redo with the frame that shows it.
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.editor.Undo());
        benchmark::DoNotOptimize(scene.view.RenderFrame());
        benchmark::DoNotOptimize(scene.editor.Redo());
        benchmark::DoNotOptimize(scene.view.RenderFrame());
    }
    state.counters["points"] = double(scene.model.pointCount());
}

// For comparison: one frame of the same scene, nothing changed.
void BM_FrameOf10000(benchmark::State& state)
{
    UndoScene scene(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.view.RenderFrame());
}

void BM_UndoRedoAutoFace5000x5000(benchmark::State& state)
{
    UndoScene scene(10000);
    const FaceBuildResult faces = scene.editor.AutoFace(0, 1, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.editor.Undo());
        benchmark::DoNotOptimize(scene.view.RenderFrame());
        benchmark::DoNotOptimize(scene.editor.Redo());
        benchmark::DoNotOptimize(scene.view.RenderFrame());
    }
    state.counters["faces"] = double(faces.count);
}

// Bytes per step as the history counts them: `kind` 0 a placed point, 1 a nudge, 2 a Set, 3 a
// Delete of a point.
void BM_BytesPerSmallStep(benchmark::State& state)
{
    const int kind = int(state.range(0));
    double perStep = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UndoScene scene(1000);
        const std::size_t before = scene.editor.History().Bytes();
        const std::size_t stepsBefore = scene.editor.History().Count();
        state.ResumeTiming();
        for (int k = 0; k < 100; ++k) {
            if (kind == 0) {
                (void)scene.editor.PressInView(20 + 3 * k, 300, true);
            } else if (kind == 1) {
                scene.editor.SelectPoint(k); // another point each time: no merging
                (void)scene.editor.NudgeSelectedPoint(0.1f, 0, 0);
            } else if (kind == 2) {
                (void)scene.editor.SetPointCoordinates(std::uint32_t(k), { 1, 2, 3 });
            } else {
                (void)scene.editor.DeletePoint(std::uint32_t(3 * k));
            }
        }
        state.PauseTiming();
        const std::size_t steps = scene.editor.History().Count() - stepsBefore;
        perStep = steps ? double(scene.editor.History().Bytes() - before) / double(steps) : 0;
        state.ResumeTiming();
    }
    state.counters["bytes_per_step"] = perStep;
}

// An opened model of a million points (a 1000 x 1000 grid of quads) in two groups, with a frame
// drawn so that the view's buffers hold it.
struct MillionScene : UndoScene {
    static constexpr std::uint32_t kSide = 1000;
    static constexpr std::uint32_t kPoints = kSide * kSide;
    bool opened = false;

    MillionScene() : UndoScene(0)
    {
        ObjectFileImage image;
        image.mesh.vertices.resize(kPoints);
        for (std::uint32_t i = 0; i < kPoints; ++i)
            image.mesh.vertices[i].position = { float(i % kSide) * 0.1f, float(i / kSide) * 0.1f, -20.0f };
        for (std::uint32_t row = 0; row + 1 < kSide; ++row)
            for (std::uint32_t column = 0; column + 1 < kSide; ++column) {
                const std::uint32_t a = row * kSide + column;
                image.mesh.faces.push_back({ a, a + 1, a + kSide + 1, a + kSide });
            }
        image.mesh.faceMaterials.assign(image.mesh.faces.size(), kNoMaterial);
        for (std::uint32_t half = 0; half < 2; ++half) {
            ObjectFileGroup group;
            for (std::uint32_t i = half * kPoints / 2; i < (half + 1) * kPoints / 2; ++i)
                group.points.push_back(i);
            group.mouse.resize(group.points.size());
            image.groups.push_back(std::move(group));
        }
        opened = bool(editor.ReplaceModel(image));
        (void)view.RenderFrame();
    }
};

// Deletes of single points in the opened model of a million points: the time of one Delete and
// of its undo, and the bytes its step holds (the history's 256 MB then hold that many).
void BM_DeleteIn1000000(benchmark::State& state)
{
    constexpr std::uint32_t kPoints = MillionScene::kPoints;
    MillionScene scene;
    if (!scene.opened) {
        state.SkipWithError("the model could not be opened");
        return;
    }
    std::size_t deletes = 0;
    std::size_t bytes = 0;
    double undoSeconds = 0;
    for (auto _ : state) {
        const std::size_t before = scene.editor.History().Bytes();
        benchmark::DoNotOptimize(scene.editor.DeletePoint(std::uint32_t(deletes * 997 % (kPoints / 2))));
        state.PauseTiming();
        bytes += scene.editor.History().Bytes() - before;
        ++deletes;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(scene.editor.Undo());
        undoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(scene.editor.Redo());
        state.ResumeTiming();
    }
    state.counters["bytes_per_delete"] = double(bytes) / double(deletes);
    state.counters["deletes_in_256MB"] = double(EditHistory::kDefaultMaxBytes) / (double(bytes) / double(deletes));
    state.counters["undo_ms"] = 1000.0 * undoSeconds / double(deletes);
}

// The bytes each point costs in the opened model of a million points: the model's copy of its
// position (and what else it keeps per point: the group members), and the view's (final-mesh
// vertex, normal and texture coordinates, marker row).
void BM_BytesPerPointIn1000000(benchmark::State& state)
{
    MillionScene scene;
    if (!scene.opened) {
        state.SkipWithError("the model could not be opened");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.model.pointCount());
    const double n = MillionScene::kPoints;
    const CQTZXYZARRAY& store = scene.model.pointStore;
    const auto& mesh = *scene.view.FinalMesh();
    const auto rows = MarkerRows(scene.view);
    state.counters["model_positions_B"] = double(store.x.bytes() + store.y.bytes() + store.z.bytes()) / n;
    state.counters["view_positions_B"] = double(mesh.Vertices().capacity() * sizeof(rm::Vector)) / n;
    state.counters["view_all_B"] = double(mesh.Vertices().capacity() * sizeof(rm::Vector)
                                          + mesh.Normals().capacity() * sizeof(rm::Vector)
                                          + mesh.TexCoords().capacity() * sizeof(rm::TexCoord)
                                          + (rows ? rows->GetRows().Bytes() : 0)) / n;
}

// The time of `work` without the frame it may draw (an undo or a click draws one).
double Milliseconds(CSceneView& view, const std::function<void()>& work)
{
    const std::uint64_t frames = view.FramesRendered();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frame = view.FramesRendered() > frames ? view.LastFrameSeconds() : 0.0;
    return 1000.0 * (all - frame);
}

// One command's own work at a million points, its undo's and its redo's (without the frame any
// of them draws): `kind` 0 a
// click that places a point, 1 a nudge of the selected point, 2 a Set of a point's coordinates,
// 3 a Delete of a point, 4 Set Group of placed points. Each iteration does, undoes and redoes
// the command once and draws a frame (untimed) so the view's buffers catch up. Run it with
// GLIBC_TUNABLES=glibc.malloc.hugetlb=1, the heap the program gives itself (src/app/main.cpp):
// in small pages the first point placed after the open pays for fresh pages of its grown
// arrays (about 0.3 s here), which the program's heap does not.
void BM_CommandIn1000000(benchmark::State& state)
{
    const int kind = int(state.range(0));
    MillionScene scene;
    if (!scene.opened) {
        state.SkipWithError("the model could not be opened");
        return;
    }
    double doMs = 0, undoMs = 0, redoMs = 0;
    std::uint32_t n = 0;
    for (auto _ : state) {
        const std::uint32_t point = (n * 9973u) % (MillionScene::kPoints / 2);
        if (kind == 1)
            scene.editor.SelectPoint(std::int32_t(point)); // another point each time: no merging
        doMs += Milliseconds(scene.view, [&] {
            if (kind == 0) {
                (void)scene.editor.PressInView(20 + int(n % 300), 300, true);
            } else if (kind == 1) {
                (void)scene.editor.NudgeSelectedPoint(0.1f, 0, 0);
            } else if (kind == 2) {
                (void)scene.editor.SetPointCoordinates(point, { 1, 2, 3 });
            } else if (kind == 3) {
                (void)scene.editor.DeletePoint(point);
            } else {
                (void)scene.editor.PressInView(20 + int(n % 300), 300, true);
                (void)scene.editor.SetGroup(false);
            }
        });
        state.PauseTiming();
        (void)scene.view.RenderFrame();
        state.ResumeTiming();
        undoMs += Milliseconds(scene.view, [&] { (void)scene.editor.Undo(); });
        state.PauseTiming();
        (void)scene.view.RenderFrame();
        state.ResumeTiming();
        redoMs += Milliseconds(scene.view, [&] { (void)scene.editor.Redo(); });
        state.PauseTiming();
        (void)scene.view.RenderFrame();
        state.ResumeTiming();
        ++n;
    }
    state.counters["do_ms"] = doMs / n;
    state.counters["undo_ms"] = undoMs / n;
    state.counters["redo_ms"] = redoMs / n;
}

} // namespace

BENCHMARK(BM_BytesPerPointIn1000000)->Iterations(1);
BENCHMARK(BM_CommandIn1000000)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoRedoOnePointIn10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOf10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoAutoFace5000x5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesPerSmallStep)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteIn1000000)->Unit(benchmark::kMillisecond)->Iterations(10);
