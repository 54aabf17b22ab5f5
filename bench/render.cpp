// Time to render one frame (Clear + Render + Update with the read-back) of a final-mesh-like
// builder on an offscreen 350 x 350 device, with the mesh unchanged (buffers kept) and with one
// vertex moved before each frame (buffers rebuilt). Needs a display: run under xvfb-run.
#include "platform/rm/RM.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

struct Scene {
    std::shared_ptr<rm::Frame> root, camera;
    std::shared_ptr<rm::MeshBuilder> mesh;
    std::shared_ptr<rm::Device> device;
    std::shared_ptr<rm::Viewport> viewport;
};

// A sheet of quads split into triangles facing the camera, filling the view, built as the
// final mesh is: one vertex per point with the normal (1, 1, 0), faces added one by one,
// solid, flat and unlit, with a material and one colour.
std::unique_ptr<Scene> MakeScene(int triangles)
{
    auto factory = rm::RM::Create();
    auto scene = std::make_unique<Scene>();
    scene->root = factory->CreateFrame(nullptr);
    scene->root->SetSceneBackground(0xFFFFFF);
    scene->camera = factory->CreateFrame(scene->root);
    scene->camera->SetPosition(scene->root, 0, 0, -81);
    scene->camera->AddLight(factory->CreateLightRGB(rm::LightType::Directional, 1, 1, 1));

    const int side = int(std::ceil(std::sqrt(triangles / 2.0))) + 1; // vertices per row
    auto mesh = factory->CreateMeshBuilder();
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            mesh->AddVertex(-40.0f + 80.0f * c / (side - 1), 40.0f - 80.0f * r / (side - 1), 0.0f);
            mesh->AddNormal(1, 1, 0);
        }
    int made = 0;
    for (int r = 0; r + 1 < side && made < triangles; ++r)
        for (int c = 0; c + 1 < side && made < triangles; ++c) {
            const std::uint32_t a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            for (const auto& tri : {std::array{a, b, e}, std::array{a, e, d}}) {
                if (made == triangles)
                    break;
                auto face = factory->CreateFace();
                mesh->AddFace(face);
                for (std::uint32_t i : tri)
                    face->AddVertexAndNormalIndexed(i, i);
                ++made;
            }
        }
    mesh->SetMaterial(factory->CreateMaterial(10.0f));
    mesh->SetColor(0xFF3080C0);
    mesh->SetQuality(rm::RENDER_UNLITFLAT);
    mesh->SetName("finalMesh");
    scene->root->AddVisual(mesh);
    scene->mesh = mesh;

    QString error;
    scene->device = factory->CreateOffscreenDevice(350, 350, &error);
    if (!scene->device) {
        std::fprintf(stderr, "no device: %s\n", qPrintable(error));
        return nullptr;
    }
    scene->viewport = factory->CreateViewport(scene->device, scene->camera, 0, 0, 350, 350);
    scene->viewport->SetBack(500.0f);
    return scene;
}

Scene* SceneFor(int triangles)
{
    static std::map<int, std::unique_ptr<Scene>> scenes; // built once per size
    auto& scene = scenes[triangles];
    if (!scene)
        scene = MakeScene(triangles);
    return scene.get();
}

bool RenderFrame(Scene& s)
{
    return rm::Succeeded(s.root->Move(1.0f)) && rm::Succeeded(s.viewport->ForceUpdate(0, 0, 350, 350))
           && rm::Succeeded(s.viewport->Clear()) && rm::Succeeded(s.viewport->Render(s.root))
           && rm::Succeeded(s.device->Update());
}

void BM_RenderFrame(benchmark::State& state)
{
    Scene* scene = SceneFor(int(state.range(0)));
    if (!scene || !RenderFrame(*scene)) { // the first frame builds the buffers
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
        if (!RenderFrame(*scene))
            state.SkipWithError("frame failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderFrameAfterEdit(benchmark::State& state)
{
    Scene* scene = SceneFor(int(state.range(0)));
    if (!scene) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    float z = 0;
    for (auto _ : state) {
        z = z == 0 ? 0.01f : 0.0f;
        scene->mesh->SetVertex(0, -40, 40, z); // as placing or nudging a point does
        if (!RenderFrame(*scene))
            state.SkipWithError("frame failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Many small visuals: the point markers, one mesh builder of 8 triangles per point.
void BM_RenderMarkers(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& scene = scenes[int(state.range(0))];
    if (!scene) {
        scene = MakeScene(0);
        if (!scene) {
            state.SkipWithError("no OpenGL device");
            return;
        }
        const rm::Vector offsets[] = {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0, 0, 0.5f}, {0, -0.5f, -0.5f}};
        const rm::Vector normals[] = {{-1, 0, 0}};
        const std::uint32_t faces[] = {3, 0, 0, 1, 0, 2, 0, 3, 0, 0, 2, 0, 3, 0, 3, 0, 0, 3, 0, 1, 0,
                                       3, 1, 0, 3, 0, 2, 0, 3, 2, 0, 1, 0, 0, 0, 3, 3, 0, 2, 0, 0, 0,
                                       3, 1, 0, 3, 0, 0, 0, 3, 2, 0, 3, 0, 1, 0, 0};
        for (int i = 0; i < state.range(0); ++i) {
            const rm::Vector p{-40.0f + float(i % 100) * 0.8f, -40.0f + float(i / 100 % 100) * 0.8f, 0.0f};
            rm::Vector vertices[4];
            for (int k = 0; k < 4; ++k)
                vertices[k] = rm::VectorAdd(p, offsets[k]);
            auto marker = rm::MeshBuilder::Create();
            marker->AddFaces(vertices, normals, faces);
            marker->SetColor(0xFF0000FF);
            marker->SetQuality(rm::RENDER_UNLITFLAT);
            marker->SetName(std::to_string(i));
            scene->root->AddVisual(marker);
        }
    }
    for (auto _ : state)
        if (!RenderFrame(*scene))
            state.SkipWithError("frame failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RenderMarkers)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameAfterEdit)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
