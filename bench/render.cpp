// Time to render one frame (Clear + Render + Update with the read-back) of a final-mesh-like
// builder on an offscreen 350 x 350 device: unchanged (buffers kept), unlit and lit (flat and
// gouraud), and after one edit of the kind a click or a nudge makes (a vertex moved, a point
// appended, a face appended). Needs a display: run under xvfb-run.
//
// BM_ReadBack is registered first on purpose: it runs before any large allocation of this process
// has raised glibc's mmap threshold, so a read-back path that hands the driver's buffers back to
// the kernel every frame shows here as a frame several times slower than the others' overhead.
#include "platform/rm/MarkerSet.h"
#include "platform/rm/RM.h"
#include "support/TestGraphics.h"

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
// final mesh is: one vertex and one normal per point, faces added one by one, with a material
// and one colour, in the given render quality. The normals lean towards the camera, whose light
// falls on the sheet, so that gouraud frames are lit (the placed points' normal (1, 1, 0) lies
// in the sheet's plane and would light nothing).
std::unique_ptr<Scene> MakeScene(int triangles, rm::Quality quality = rm::RENDER_UNLITFLAT)
{
    auto factory = rm::RM::Create(TestGraphics());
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
            mesh->AddNormal(0.2f, 0.3f, -1.0f);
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
    mesh->SetQuality(quality);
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

// Built once per size and quality; only the newest is kept, so that 1M-triangle scenes of
// several qualities do not pile up.
std::unique_ptr<Scene> g_scene;
std::pair<int, rm::Quality> g_sceneKey;

Scene* SceneFor(int triangles, rm::Quality quality = rm::RENDER_UNLITFLAT)
{
    if (!g_scene || g_sceneKey != std::pair{triangles, quality}) {
        g_scene.reset();
        g_scene = MakeScene(triangles, quality);
        g_sceneKey = {triangles, quality};
    }
    return g_scene.get();
}

bool RenderFrame(Scene& s)
{
    return rm::Succeeded(s.root->Move(1.0f)) && rm::Succeeded(s.viewport->ForceUpdate(0, 0, 350, 350))
           && rm::Succeeded(s.viewport->Clear()) && rm::Succeeded(s.viewport->Render(s.root))
           && rm::Succeeded(s.device->Update());
}

// An empty scene: the clear and the read-back alone.
void BM_ReadBack(benchmark::State& state)
{
    Scene* scene = SceneFor(0);
    if (!scene) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    for (auto _ : state)
        if (!RenderFrame(*scene))
            state.SkipWithError("frame failed");
}

// range(0) triangles in render quality range(1).
void BM_RenderFrame(benchmark::State& state)
{
    const auto quality = rm::Quality(state.range(1));
    Scene* scene = SceneFor(int(state.range(0)), quality);
    if (!scene || !RenderFrame(*scene)) { // the first frame builds the buffers
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The picture must show the sheet, and lit, not black: else the figures say nothing.
    const QRgb centre = scene->device->Image().pixel(175, 175);
    const bool dark = qRed(centre) + qGreen(centre) + qBlue(centre) < 48;
    if ((centre & 0xFFFFFF) == 0xFFFFFF || ((quality & rm::LIGHT_ON) && dark)) {
        state.SkipWithError("the frame does not show the lit sheet");
        return;
    }
    state.counters["centre_rgb"] = double(centre & 0xFFFFFF);
    for (auto _ : state)
        if (!RenderFrame(*scene))
            state.SkipWithError("frame failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

enum Edit { kMoveVertex, kAppendPoint, kAppendFace };

// range(0) triangles, lit flat; before each frame one edit of kind range(1): a vertex moved (as
// a nudge or Set does), a point appended (vertex and normal, as placing a point does), or a
// face appended on the newest vertices (as building a face does).
void BM_RenderFrameAfterEdit(benchmark::State& state)
{
    Scene* scene = SceneFor(int(state.range(0)), rm::RENDER_FLAT);
    if (!scene || !RenderFrame(*scene)) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const auto edit = Edit(state.range(1));
    float z = 0;
    const auto editOnce = [&] {
        z = z == 0 ? 0.01f : 0.0f;
        rm::MeshBuilder& mesh = *scene->mesh;
        if (edit == kMoveVertex) {
            mesh.SetVertex(0, -40, 40, z);
        } else if (edit == kAppendPoint) {
            mesh.AddVertex(0, 0, -1);
            mesh.AddNormal(1, 1, 0);
        } else {
            const auto n = std::uint32_t(mesh.AddVertex(0, 0, -1));
            mesh.AddVertex(1, 1, -1);
            mesh.AddVertex(1, 0, -1);
            mesh.AddNormal(1, 1, 0);
            auto face = mesh.CreateFace();
            for (std::uint32_t i = n; i < n + 3; ++i)
                face->AddVertexAndNormalIndexed(i, 0);
        }
        return RenderFrame(*scene);
    };
    // The first edit of a kind may make what later ones reuse (which faces use each vertex).
    editOnce();
    for (auto _ : state)
        if (!editOnce())
            state.SkipWithError("frame failed");
    g_scene.reset(); // the edited mesh is not used again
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

// The markers of an opened model: one marker set, a row per vertex of the final mesh, drawn in
// one instanced draw. Range 0: the mesh's triangles (its vertices are about half as many); range
// 1: whether the rows are there, so that the two give what the markers add to a frame. With 2 M
// triangles the rows are 8 to a pixel and drawn as dots, the nearest of each pixel (see Renderer::DotSize).
void BM_RenderMeshAndMarkerRows(benchmark::State& state)
{
    // Only the newest scene is kept: two of 2 million triangles would not fit beside each other.
    static std::pair<int, int> made{-1, -1};
    static std::unique_ptr<Scene> scene;
    if (made != std::pair{int(state.range(0)), int(state.range(1))}) {
        scene.reset();
        made = {int(state.range(0)), int(state.range(1))};
        scene = MakeScene(int(state.range(0)));
        if (!scene) {
            state.SkipWithError("no OpenGL device");
            return;
        }
        if (state.range(1)) {
            const rm::Vector corners[] = {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0, 0, 0.5f}, {0, -0.5f, -0.5f}};
            const rm::MarkerSet::Triangle triangles[] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2},
                                                         {2, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 3, 1}};
            auto rows = rm::MarkerSet::Create(corners, triangles);
            rows->SetRows(scene->mesh->Vertices(), 0xFF0000FF);
            rows->SetQuality(rm::RENDER_UNLITFLAT);
            scene->root->AddVisual(rows);
        }
    }
    for (auto _ : state)
        if (!RenderFrame(*scene))
            state.SkipWithError("frame failed");
    state.counters["points"] = double(scene->mesh->GetVertexCount());
}

BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMeshAndMarkerRows)
    ->ArgsProduct({{200'000, 2'000'000}, {0, 1}})
    ->ArgNames({"triangles", "rows"})
    ->MinTime(3.0) // a 2 M-triangle frame takes a good part of a second: several, not one
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMarkers)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {rm::RENDER_UNLITFLAT, rm::RENDER_FLAT, rm::RENDER_GOURAUD}})
    ->ArgNames({"triangles", "quality"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameAfterEdit)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {kMoveVertex, kAppendPoint, kAppendFace}})
    ->ArgNames({"triangles", "edit"})
    ->Unit(benchmark::kMillisecond);

} // namespace
