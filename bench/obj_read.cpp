// Reading a large OBJ file: our reader beside libassimp's and tinyobjloader's, and beside our own
// .x reader on the same grid. Generates, once, a 701 x 701-point grid of 490 000 quads as OBJ with
// v and f lines only (about 30 MB) and as OBJ with v/vt/vn corners, and the same grid as a text
// .x file; then times each reader on each. Run:
//   bench_obj_read [--benchmark_repetitions=3]
// Speeds are per byte of the file on disk (MB/s in the counters).

#include "files/DirectXFile.h"
#include "files/ModelImport.h"

#include <benchmark/benchmark.h>

#ifdef VELMORA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif
#ifdef VELMORA_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kSide = 701;

struct Files {
    std::filesystem::path folder;
    std::string plain;   // v and f lines
    std::string corners; // v/vt/vn corners
    std::string x;       // the grid as a text .x file
};

const Files& GridFiles()
{
    static const Files files = [] {
        Files f;
        f.folder = std::filesystem::temp_directory_path() / "velmora-bench-obj";
        std::filesystem::create_directories(f.folder);
        f.plain = (f.folder / "grid.obj").string();
        f.corners = (f.folder / "grid_vt_vn.obj").string();
        f.x = (f.folder / "grid.x").string();
        std::string plain, corners;
        char line[128];
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c) {
                const int n = std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", c * 0.1, r * 0.1,
                                            0.05 * ((r * 7 + c * 3) % 11));
                plain.append(line, std::size_t(n));
                corners.append(line, std::size_t(n));
            }
        }
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                corners.append(line, std::size_t(std::snprintf(line, sizeof line, "vt %.6f %.6f\n", c / 700.0, r / 700.0)));
        corners += "vn 0 0 1\nvn 0 0.6 0.8\n";
        for (int r = 0; r + 1 < kSide; ++r) {
            for (int c = 0; c + 1 < kSide; ++c) {
                const int a = r * kSide + c + 1, b = a + 1, d = a + kSide, e = d + 1;
                plain.append(line, std::size_t(std::snprintf(line, sizeof line, "f %d %d %d %d\n", a, b, e, d)));
                const int n = (r + c) % 2 + 1;
                corners.append(line, std::size_t(std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a,
                                                               a, n, b, b, n, e, e, n, d, d, n)));
            }
        }
        std::ofstream(f.plain, std::ios::binary) << plain;
        std::ofstream(f.corners, std::ios::binary) << corners;
        MeshImage mesh;
        std::vector<std::string> notes;
        if (!ReadObjFile(f.plain, mesh, notes) || !ExportXFile(f.x, mesh, false))
            std::fprintf(stderr, "cannot write the grid files in %s\n", f.folder.string().c_str());
        return f;
    }();
    return files;
}

void Count(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

const std::string& FileOf(int which)
{
    return which == 0 ? GridFiles().plain : GridFiles().corners;
}

void BM_OurObjRead(benchmark::State& state)
{
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MeshImage mesh;
        std::vector<std::string> notes;
        if (!ReadObjFile(path, mesh, notes))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    Count(state, path);
}
BENCHMARK(BM_OurObjRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OurXRead(benchmark::State& state)
{
    const std::string& path = GridFiles().x;
    for (auto _ : state) {
        XImportImage image;
        if (!ReadXImport(path, image))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.meshes.data());
    }
    Count(state, path);
}
BENCHMARK(BM_OurXRead)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VELMORA_HAVE_ASSIMP
void BM_LibassimpObjRead(benchmark::State& state)
{
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(scene);
    }
    Count(state, path);
}
BENCHMARK(BM_LibassimpObjRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef VELMORA_HAVE_TINYOBJ
void BM_TinyobjloaderRead(benchmark::State& state)
{
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;
        if (!reader.ParseFromFile(path, config))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    Count(state, path);
}
BENCHMARK(BM_TinyobjloaderRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

BENCHMARK_MAIN();
