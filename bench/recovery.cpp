// The pause of the window while a recovery copy is taken: copying a model of 10 000 points (a
// 100 x 100 sheet of quads, 100 groups of 100 points, one material) into the image that the
// worker thread then writes. Also the worker's write of that image, for comparison: the window
// does not wait for it. No display needed.
#include "files/ObjectFile.h"
#include "files/ObjectFileFormat.h"
#include "model/ModelStore.h"
#include "platform/rm/Face.h"
#include "platform/rm/MeshBuilder.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kSide = 100; // 10 000 points

struct BigModel {
    std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();
    ModelStore model;

    BigModel()
    {
        for (int i = 0; i < kSide * kSide; ++i) {
            mesh->AddVertex(float(i % kSide), float(i / kSide), 0.0f);
            mesh->AddNormal(0.0f, 0.0f, -1.0f);
        }
        for (int y = 0; y + 1 < kSide; ++y) {
            for (int x = 0; x + 1 < kSide; ++x) {
                auto face = rm::Face::Create();
                const int v = y * kSide + x;
                for (const int corner : { v, v + kSide, v + kSide + 1, v + 1 })
                    (void)face->AddVertexAndNormalIndexed(corner, corner);
                (void)mesh->AddFace(face);
                (void)model.faceMaterials.grow(0);
            }
        }
        model.materials.resize(1);
        std::vector<std::uint32_t> members(kSide);
        std::vector<Point2> mouse(kSide);
        for (int g = 0; g < kSide; ++g) {
            for (int k = 0; k < kSide; ++k)
                members[std::size_t(k)] = std::uint32_t(g * kSide + k);
            (void)model.groupStore.appendGroup(members, mouse, CamGridStats{});
        }
    }

    ObjectFileImage Image() const
    {
        return ImageOfModel(*mesh, model.materials, model.faceMaterials, model.groupStore);
    }
};

void TakeTheCopy(benchmark::State& state)
{
    const BigModel big;
    for (auto _ : state) {
        ObjectFileImage image = big.Image();
        benchmark::DoNotOptimize(image);
    }
    state.counters["points"] = kSide * kSide;
}
BENCHMARK(TakeTheCopy)->Unit(benchmark::kMillisecond);

void WriteTheCopyOnTheWorker(benchmark::State& state)
{
    const BigModel big;
    const ObjectFileImage image = big.Image();
    QTemporaryDir dir;
    const std::string path = dir.filePath("copy.qzm").toStdString();
    for (auto _ : state) {
        if (!SaveObjectFileImage(path, image, {}))
            state.SkipWithError("the copy could not be written");
    }
}
BENCHMARK(WriteTheCopyOnTheWorker)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
