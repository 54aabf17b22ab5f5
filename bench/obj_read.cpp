// Reading a large OBJ file: our reader beside libassimp's and tinyobjloader's, and beside our own
// .x reader on the same grid. Generates, once, a 701 x 701-point grid of 490 000 quads as OBJ with
// v and f lines only (about 30 MB) and as OBJ with v/vt/vn corners, and the same grid as a text
// .x file; then times each reader on each. Run:
//   bench_obj_read [--benchmark_repetitions=3]
// Speeds are per byte of the file on disk (MB/s in the counters).
//
// Two ways of timing: BM_Our/Libassimp/Tinyobjloader* read the file again and again in this
// process, where each read after the first reuses the memory the one before gave back;
// BM_FirstRead/READER/FILE times the one read of a fresh process (this program started again with
// --read-once), as a program's open of a file meets memory the system must make afresh. The
// reader's figure is the read alone, not the process's start: wall time as the benchmark's time,
// the child's CPU time (user + system) as the counter cpu_ms, its page faults as faults.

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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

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

// One read by reader 0 (ours), 1 (libassimp) or 2 (tinyobjloader); false when it failed or the
// reader is not built in.
bool ReadOnce(int reader, const std::string& path)
{
    if (reader == 0) {
        MeshImage mesh;
        std::vector<std::string> notes;
        const bool ok = ReadObjFile(path, mesh, notes).ok;
        benchmark::DoNotOptimize(mesh.vertices.data());
        return ok;
    }
#ifdef VELMORA_HAVE_ASSIMP
    if (reader == 1) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        benchmark::DoNotOptimize(scene);
        return scene != nullptr;
    }
#endif
#ifdef VELMORA_HAVE_TINYOBJ
    if (reader == 2) {
        tinyobj::ObjReader read;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;
        const bool ok = read.ParseFromFile(path, config);
        benchmark::DoNotOptimize(read.GetAttrib().vertices.data());
        return ok;
    }
#endif
    return false;
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The child's side of BM_FirstRead: prints "wall-ms cpu-ms faults" of the one read.
int ReadOnceAndSay(int reader, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuMs();
    const long faults = MinorFaults();
    if (!ReadOnce(reader, path))
        return 1;
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %.3f %ld\n", wall, CpuMs() - cpu, MinorFaults() - faults);
    return 0;
}

// Runs this program again as `--read-once READER FILE` and reads what it says; false on failure.
bool FirstRead(int reader, const std::string& path, double& wall, double& cpu, double& faults)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string which = std::to_string(reader);
    std::string file = path;
    char once[] = "--read-once";
    char* argv[] = {self.data(), once, which.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    long childFaults = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(said.c_str(), "%lf %lf %ld", &wall, &cpu, &childFaults) != 3)
        return false;
    faults = static_cast<double>(childFaults);
    return true;
}

void BM_FirstRead(benchmark::State& state)
{
    const int reader = static_cast<int>(state.range(0));
    const std::string& path = FileOf(static_cast<int>(state.range(1)));
    double cpuTotal = 0, faultTotal = 0;
    for (auto _ : state) {
        double wall = 0, cpu = 0, faults = 0;
        if (!FirstRead(reader, path, wall, cpu, faults)) {
            state.SkipWithError("the read failed, or this reader is not built in");
            break;
        }
        state.SetIterationTime(wall / 1e3);
        cpuTotal += cpu;
        faultTotal += faults;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuTotal, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(faultTotal, benchmark::Counter::kAvgIterations);
    Count(state, path);
}
// Readers 0 ours, 1 libassimp, 2 tinyobjloader; files 0 v and f lines, 1 v/vt/vn corners.
BENCHMARK(BM_FirstRead)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"reader", "file"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// `--dump FILE`: prints what our reader makes of FILE (the failure, or the notes and every value
// of the mesh), so that the output of two versions of the reader can be compared.
int Dump(const std::string& path)
{
    MeshImage mesh;
    std::vector<std::string> notes;
    const FileResult r = ReadObjFile(path, mesh, notes);
    if (!r) {
        std::printf("failure: %s\n", r.message.c_str());
        return 0;
    }
    for (const std::string& note : notes)
        std::printf("note: %s\n", note.c_str());
    std::printf("name %s normals %d uv %d\n", mesh.name.c_str(), mesh.hasNormals, mesh.hasTextureCoords);
    for (const MeshVertex& v : mesh.vertices)
        std::printf("v %a %a %a n %a %a %a t %a %a\n", v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                    v.normal.z, v.u, v.v);
    for (std::size_t k = 0; k < mesh.faces.size(); ++k) {
        std::printf("f m%u", k < mesh.faceMaterials.size() ? mesh.faceMaterials[k] : 0u);
        for (const std::uint32_t i : mesh.faces[k])
            std::printf(" %u", i);
        if (k < mesh.faceNormals.size())
            for (const std::uint32_t i : mesh.faceNormals[k])
                std::printf(" n%u", i);
        std::printf("\n");
    }
    for (const Vector& n : mesh.cornerNormals)
        std::printf("cn %a %a %a\n", n.x, n.y, n.z);
    for (const MaterialRecord& m : mesh.materials)
        std::printf("material %s %u %u %u %u %a %s\n", m.name.c_str(), m.red, m.green, m.blue, m.alpha, m.power,
                    m.textureName.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--read-once") == 0)
        return ReadOnceAndSay(std::atoi(argv[2]), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return Dump(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
