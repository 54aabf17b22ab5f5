// Auto Face between two groups of 5 000 points each (faces, faces-page rows left to the pages,
// per-face entries), one- and two-sided, and one frame of the application's scene rendered after
// it on an offscreen 350 x 350 device. Needs a display: run under xvfb-run.
#include "edit/EditController.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/rm/RM.h"
#include "support/TestLoops.h"
#include "view/SceneView.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kGroupPoints = 5000;

// The application's scene with two rows of points in front of the camera, as groups 0 and 1.
struct FaceScene {
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    CSceneView view{ TestLoops() };
    ModelStore model;
    CEditController editor{ model, nullptr };

    explicit FaceScene(std::int32_t sidedness)
    {
        view.BuildOffscreen(factory, 350, 350);
        editor.AttachView(&view);
        std::vector<std::uint32_t> rows[2];
        for (std::uint32_t i = 0; i < 2 * kGroupPoints; ++i) {
            const std::uint32_t row = i / kGroupPoints, column = i % kGroupPoints;
            view.FinalMesh()->AddVertex(-30.0f + 60.0f * float(column) / kGroupPoints, row ? 10.0f : -10.0f, -20.0f);
            view.FinalMesh()->AddNormal(1.0f, 1.0f, 0.0f);
            rows[row].push_back(i);
        }
        for (const rm::Vector& v : view.FinalMesh()->Vertices())
            (void)model.appendPoint({ v.x, v.y, v.z }); // a small model: memory is there
        for (const auto& members : rows) {
            const std::vector<Point2> mouse(members.size());
            (void)model.groupStore.appendGroup(members, mouse, CamGridStats{});
            ++model.groupCount;
        }
        MaterialRecord front, back;
        front.green = 255;
        back.blue = 255;
        model.materials = { front, back };
        (void)editor.ChooseFrontMaterial(0);
        if (sidedness == kTwoSided)
            (void)editor.ChooseBackMaterial(1);
    }
};

void BM_AutoFace(benchmark::State& state)
{
    const auto sidedness = std::int32_t(state.range(0));
    std::int64_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<FaceScene>(sidedness);
        state.ResumeTiming();
        const FaceBuildResult result = scene->editor.AutoFace(0, 1, true);
        benchmark::DoNotOptimize(result.count);
        faces = result.count;
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = double(faces);
}

void BM_FrameAfterAutoFace(benchmark::State& state)
{
    FaceScene scene(std::int32_t(state.range(0)));
    (void)scene.editor.AutoFace(0, 1, true);
    (void)scene.view.RenderFrame(); // the first frame uploads the buffers
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.view.RenderFrame());
    state.counters["faces"] = double(scene.view.FinalMesh()->GetFaceCount());
}

} // namespace

BENCHMARK(BM_AutoFace)->Arg(kOneSided)->Arg(kTwoSided)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterAutoFace)->Arg(kOneSided)->Arg(kTwoSided)->Unit(benchmark::kMillisecond);
