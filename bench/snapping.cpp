// Snapping over a million points: a 1000 x 1000-point sheet of 998 001 quads (about 4 million
// face edges) seen whole by the start camera (z = -81, 350 x 350 pixels). What a click after a
// change costs (the index built afresh), what a mouse move costs with the index kept, and for
// comparison one pass that projects every point (what a move would cost without the index).
// Needs no display.
#include "edit/Snapping.h"
#include "model/ModelStore.h"
#include "platform/rm/MeshBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 1000;

struct Sheet {
    ModelStore model;
    std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();
    SnapProjection projection;

    Sheet()
    {
        // The start camera: at (0, 0, -81) looking along +z.
        projection.rows[2][3] = 81.0f;
        projection.scale = 350.0f;
        projection.centreX = projection.centreY = 175.0f;
        projection.width = projection.height = 350.0f;
        std::vector<rm::Vector> vertices;
        vertices.reserve(std::size_t(kSide) * kSide);
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                const float x = -40.0f + 80.0f * float(c) / (kSide - 1), y = 40.0f - 80.0f * float(r) / (kSide - 1);
                vertices.push_back({x, y, 0.0f});
                (void)model.appendPoint({x, y, 0.0f}); // a million points: memory is there
            }
        const std::vector<rm::Vector> normals{{0, 0, -1}};
        std::vector<std::uint32_t> data;
        data.reserve(std::size_t(kSide - 1) * (kSide - 1) * 9 + 1);
        for (std::uint32_t r = 0; r + 1 < kSide; ++r)
            for (std::uint32_t c = 0; c + 1 < kSide; ++c) {
                const std::uint32_t a = r * kSide + c;
                data.insert(data.end(), {4, a, 0, a + 1, 0, a + 1 + kSide, 0, a + kSide, 0});
            }
        data.push_back(0);
        (void)mesh->AddFaces(vertices, normals, data); // the data names only what it holds
    }
};

Sheet& TheSheet()
{
    static Sheet sheet;
    return sheet;
}

void BM_SnapIndexBuild(benchmark::State& state)
{
    Sheet& sheet = TheSheet();
    // One index built again and again, as SnapFinder keeps it (its memory is reused).
    SnapIndex index;
    for (auto _ : state) {
        index.Build(sheet.projection, sheet.model, state.range(0) ? sheet.mesh.get() : nullptr);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SnapIndexBuild)->Arg(0)->Arg(1)->ArgNames({"faces"})->Unit(benchmark::kMillisecond);

void BM_SnapFindWithTheIndex(benchmark::State& state)
{
    Sheet& sheet = TheSheet();
    SnapIndex index;
    index.Build(sheet.projection, sheet.model, sheet.mesh.get());
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pixel(0, 349);
    for (auto _ : state) {
        const SnapTarget target = index.Find(float(pixel(random)), float(pixel(random)), std::nullopt, std::nullopt);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_SnapFindWithTheIndex)->Unit(benchmark::kMicrosecond);

void BM_ProjectEveryPoint(benchmark::State& state)
{
    Sheet& sheet = TheSheet();
    for (auto _ : state) {
        float best = 1e30f;
        for (std::uint32_t i = 0; i < sheet.model.pointCount(); ++i) {
            const Vector p = sheet.model.point(i);
            float x = 0, y = 0, depth = 0;
            if (sheet.projection.ToScreen(p, x, y, depth))
                best = std::min(best, (x - 100) * (x - 100) + (y - 100) * (y - 100));
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_ProjectEveryPoint)->Unit(benchmark::kMillisecond);

} // namespace
