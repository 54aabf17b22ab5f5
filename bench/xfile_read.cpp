// Reading a large DirectX file: our reader against libassimp's, text and binary.
// Generates a text file of a grid mesh (over a million vertices, texture coordinates and a
// material list; more than 50 MB), its binary twin and its MS-ZIP compressed form in a temporary
// folder, times both readers on all three files, then prints MB/s and the ratio of our speed to
// libassimp's. Speeds are per byte of the file on disk.
//
//   bench_xfile_read --pairs FILE.x [RUNS]
// reads FILE.x (made by bench/make_xfile.py, say) and its binary twin RUNS times (default 7), each
// read in a fresh process, ours and libassimp's taking turns, and prints each pair and the minimum,
// median and maximum of wall, CPU (user + system) and system time, and of the ratios. A fresh
// process pays for its memory as `velmora info` does; the machine's load is printed before and
// after, since other processes slow both readers.

#include "platform/xfile/MeshData.h"
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/XFileWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#ifdef VELMORA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The grid is 1100 columns by 1000 rows, so 1 100 000 vertices and 1099 × 999 = 1 097 901 quads;
// the differing counts keep row and column mix-ups from going unseen.
constexpr int kColumns = 1100;
constexpr int kRows = 1000;

// Paths and on-disk sizes of the three generated files. MakeFiles fills them before any benchmark
// runs, and RatioReporter::Bytes later reads the sizes to turn times into speeds.
struct Files {
    std::filesystem::path folder;
    std::string text;
    std::string binary;
    std::string compressed;
    uint64_t textBytes = 0;
    uint64_t binaryBytes = 0;
    uint64_t compressedBytes = 0;
};

// Global so the registered lambdas can hold pointers into it and the reporter can read the sizes
// after the run.
Files g_files;

// "%f" writes six decimals. The values written here are at most a few dozen in size, so they fit
// the 32-byte buffer, and n is the length appended.
void AppendFixed(std::string& out, double value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", value);
    out.append(buffer, static_cast<size_t>(n));
}

// Written the way exporters write: six decimals, one vertex or face per line.
std::string GridText()
{
    // Each vertex line is "  x;y;z;,". Faces follow as "4;a,b,c,d", then one UV pair per vertex
    // and a one-material list naming material 0 for every face.
    const int vertices = kColumns * kRows;
    const int faces = (kColumns - 1) * (kRows - 1);
    std::string out = "xof 0303txt 0032\n\nFrame Grid {\n FrameTransformMatrix {\n  1.000000,0.000000,0.000000,0.000000,"
                      "0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n }\n";
    // About 100 MB is reserved up front, so the string is not regrown and copied many times while
    // it is built.
    out.reserve(100u << 20);
    out += " Mesh terrain {\n  " + std::to_string(vertices) + ";\n";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            out += "  ";
            AppendFixed(out, c * 0.125 - 50.0);
            out += ';';
            // The height cycles through 17 steps of 0.25 from -1.5 to 2.5. For c = 1, r = 0: (7 +
            // 0) % 17 = 7, and 0.25 × 7 − 1.5 = 0.25.
            AppendFixed(out, 0.25 * ((c * 7 + r * 13) % 17) - 1.5);
            out += ';';
            AppendFixed(out, r * 0.125 - 60.0);
            // The last element of a list ends with ";;" and every other with ";,", which closes
            // the array for the reader.
            out += (r == kRows - 1 && c == kColumns - 1) ? ";;\n" : ";,\n";
        }
    }
    out += "  " + std::to_string(faces) + ";\n";
    for (int r = 0; r + 1 < kRows; ++r) {
        for (int c = 0; c + 1 < kColumns; ++c) {
            // Quad corners go a, a+1, a+1101, a+1100. For r = 0, c = 0 that is 0, 1, 1101, 1100:
            // one step right, then down a row, then back left.
            const int a = r * kColumns + c;
            out += "  4;" + std::to_string(a) + ',' + std::to_string(a + 1) + ',' + std::to_string(a + kColumns + 1) + ','
                + std::to_string(a + kColumns);
            // The last face is at r = kRows−2, c = kColumns−2, because the loops stop one short of
            // the edge.
            out += (r == kRows - 2 && c == kColumns - 2) ? ";;\n" : ";,\n";
        }
    }
    out += "  MeshTextureCoords {\n   " + std::to_string(vertices) + ";\n";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            out += "   ";
            AppendFixed(out, c / double(kColumns - 1));
            out += ';';
            AppendFixed(out, r / double(kRows - 1));
            out += (r == kRows - 1 && c == kColumns - 1) ? ";;\n" : ";,\n";
        }
    }
    out += "  }\n  MeshMaterialList {\n   1;\n   " + std::to_string(faces) + ";\n";
    // One index per face. Every face uses the single material, and only the last entry ends with
    // ';'.
    for (int f = 0; f < faces; ++f)
        out += f + 1 < faces ? "   0,\n" : "   0;\n";
    out += "   Material ground {\n    0.400000;0.600000;0.200000;1.000000;;\n    8.000000;\n    0.000000;0.000000;0.000000;;\n"
           "    0.000000;0.000000;0.000000;;\n   }\n  }\n }\n}\n";
    return out;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the low `bytes` bytes of value, least significant first. For value 0x12345678 and bytes 2
// that gives 0x78, 0x34.
void AppendLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// The compressed encoding: the size of the whole uncompressed file, then blocks of at most 32 KB,
// each a raw deflate stream (after "CK") that may refer back to the 32 KB before it.
bool CompressMsZip(const std::string& file, std::string& out)
{
    // Each block holds at most 32 768 uncompressed bytes, and that count goes into a 2-byte field
    // below, so it must stay under 65 536.
    constexpr size_t kBlock = 32768;
    // Keeps the file's first 16 bytes except bytes 8 to 11, which become "tzip". Blocks are then
    // taken from byte 16 on, so the header is never compressed.
    out = file.substr(0, 8) + "tzip" + file.substr(12, 4);
    // The size written is that of the whole uncompressed input, its 16 header bytes included.
    AppendLittleEndian(out, static_cast<uint32_t>(file.size()), 4);
    // compressBound(32768) is the worst deflate output for a full block, so one deflate call with
    // Z_FINISH always has room for it.
    std::string packed(compressBound(kBlock) + 16, '\0');
    // For a file of 16 + 40 000 bytes there are two blocks. The one at 16 has 32 768 raw bytes and
    // no dictionary; the one at 32 784 has 7 232 raw bytes and the 32 768 bytes before it as its
    // dictionary.
    for (size_t pos = 16; pos < file.size(); pos += kBlock) {
        const size_t raw = std::min(kBlock, file.size() - pos);
        z_stream z{};
        // A negative window size makes a raw deflate stream with no zlib header or checksum. A
        // fresh stream is made for each block, so each block is a complete stream of its own.
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // The dictionary is the up to 32 KB of plain text just before this block, never reaching
        // back into the header.
        const size_t dict = std::min(kBlock, pos - 16);
        if (dict > 0)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(file.data() + pos - dict), static_cast<uInt>(dict));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + pos));
        z.avail_in = static_cast<uInt>(raw);
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        // Z_FINISH in one call: the whole block goes in and the stream is ended. Anything but
        // Z_STREAM_END means it did not finish, and the file is given up.
        const int result = deflate(&z, Z_FINISH);
        const size_t size = packed.size() - z.avail_out;
        deflateEnd(&z);
        if (result != Z_STREAM_END)
            return false;
        AppendLittleEndian(out, static_cast<uint32_t>(raw), 2);
        // The second length counts the two "CK" bytes as well as the deflate data that follows
        // them.
        AppendLittleEndian(out, static_cast<uint32_t>(size + 2), 2);
        out += "CK";
        out.append(packed.data(), size);
    }
    return true;
}

// Builds the three files from one generated text: text as written, binary by reading it back and
// writing it out again, and compressed from the text bytes. Returns false at the first step that
// fails.
bool MakeFiles()
{
    // The folder name carries the process id, so two runs at the same time do not overwrite each
    // other's files.
    g_files.folder = std::filesystem::temp_directory_path() / ("velmora-xfile-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_files.folder);
    g_files.text = (g_files.folder / "grid_text.x").string();
    g_files.binary = (g_files.folder / "grid_binary.x").string();
    g_files.compressed = (g_files.folder / "grid_compressed.x").string();
    const std::string text = GridText();
    WriteBytes(g_files.text, text);
    xfile::Document doc;
    // Reading the generated text with our own reader both checks it and gives the document that
    // the binary writer needs.
    if (const xfile::Status s = xfile::ReadXFile(text, doc); !s) {
        std::fprintf(stderr, "generated file does not read: %s\n", s.Message().c_str());
        return false;
    }
    xfile::WriteOptions options;
    options.encoding = xfile::Encoding::Binary;
    std::string binary;
    if (!xfile::WriteXFile(doc, options, binary))
        return false;
    WriteBytes(g_files.binary, binary);
    std::string compressed;
    if (!CompressMsZip(text, compressed))
        return false;
    WriteBytes(g_files.compressed, compressed);
    // The sizes are those of the bytes written, which is what RatioReporter divides by.
    g_files.textBytes = text.size();
    g_files.binaryBytes = binary.size();
    g_files.compressedBytes = compressed.size();
    std::printf("generated %s: %.1f MB, %d vertices, %d faces\n", g_files.text.c_str(), text.size() / 1e6, kColumns * kRows,
        (kColumns - 1) * (kRows - 1));
    std::printf("generated %s: %.1f MB\n", g_files.binary.c_str(), binary.size() / 1e6);
    std::printf("generated %s: %.1f MB\n", g_files.compressed.c_str(), compressed.size() / 1e6);
    return true;
}

// Our reader, then the meshes taken out as plain arrays (as libassimp hands out aiMeshes), as the
// importer takes them.
void ReadOurs(benchmark::State& state, const std::string& path, uint64_t bytes)
{
    // Each iteration reads from the file on disk and frees the whole document at its end, so no
    // work carries over from one iteration to the next.
    for (auto _ : state) {
        xfile::Document doc;
        if (const xfile::Status s = xfile::ReadXFileFromPath(path, doc); !s) {
            state.SkipWithError(s.Message().c_str());
            return;
        }
        size_t vertices = 0;
        for (size_t i = 0; i < doc.ObjectCount(); ++i) {
            if (!doc.ObjectAt(i).Is("Mesh"))
                continue;
            xfile::MeshData mesh;
            if (!xfile::TakeMesh(doc, doc.ObjectAt(i), mesh)) {
                state.SkipWithError("mesh extraction failed");
                return;
            }
            vertices += mesh.VertexCount();
        }
        benchmark::DoNotOptimize(vertices);
    }
    // Bytes per iteration times iterations makes the library report a rate in bytes of the file
    // per second.
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

#ifdef VELMORA_HAVE_ASSIMP
void ReadAssimp(benchmark::State& state, const std::string& path, uint64_t bytes)
{
    for (auto _ : state) {
        Assimp::Importer importer;
        // Flags 0 asks for no post-processing steps, so only the read is timed. The importer owns
        // the scene and frees it when it goes out of scope each iteration.
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        benchmark::DoNotOptimize(scene->mNumMeshes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
#endif

// Keeps each benchmark's speed for the ratios at the end: by CPU time (what the reader costs on a
// busy machine) and by wall-clock time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints as the console reporter does, then stores bytes per second of CPU and of wall time,
    // keyed by names such as "text/velmora".
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Failed runs and runs with no iterations are left out, so the maps never hold a
            // division by zero.
            if (run.error_occurred || run.iterations == 0)
                continue;
            const std::string name = run.run_name.function_name;
            const double perRun = static_cast<double>(Bytes(name));
            // For example, 3 iterations of a 50 MB file in 1.5 s of accumulated CPU give 100 MB/s.
            cpu[name] = perRun * static_cast<double>(run.iterations) / run.cpu_accumulated_time;
            wall[name] = perRun * static_cast<double>(run.iterations) / run.real_accumulated_time;
        }
    }
    // rfind(prefix, 0) == 0 means the name starts with that prefix. Any name that starts with
    // neither "text" nor "binary" gets the compressed size.
    static uint64_t Bytes(const std::string& name)
    {
        if (name.rfind("text", 0) == 0)
            return g_files.textBytes;
        return name.rfind("binary", 0) == 0 ? g_files.binaryBytes : g_files.compressedBytes;
    }
    std::map<std::string, double> cpu;
    std::map<std::string, double> wall;
};

// Our reader as the files layer uses it: the document, then every mesh taken out as plain arrays.
bool ReadWithUs(const std::string& path, size_t& vertices, std::string& error)
{
    xfile::Document doc;
    if (const xfile::Status s = xfile::ReadXFileFromPath(path, doc); !s) {
        error = s.Message();
        return false;
    }
    vertices = 0;
    for (size_t i = 0; i < doc.ObjectCount(); ++i) {
        if (!doc.ObjectAt(i).Is("Mesh"))
            continue;
        xfile::MeshData mesh;
        if (const xfile::Status s = xfile::TakeMesh(doc, doc.ObjectAt(i), mesh); !s) {
            error = s.Message();
            return false;
        }
        vertices += mesh.VertexCount();
    }
    return true;
}

// Seconds and counts for one measured span, parsed from the child's pipe line or filled from
// wait4.
struct ProcessTimes {
    double wall = 0;
    double user = 0;
    double system = 0;
    double faults = 0;     // page faults of the read (a huge page counts once)
    double hugePages = 0;  // huge pages the system made meanwhile (for any process)
    bool ok = false;
    double Cpu() const { return user + system; }
};

// Turns a timeval into seconds: whole seconds plus microseconds / 1e6.
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs "bench_xfile_read --child READER FILE FD" (a fresh process, as `velmora info` is) and
// measures it from outside (whole: its start included) and from inside (read: the read alone,
// which the child writes to the pipe FD).
struct ChildTimes {
    ProcessTimes whole;
    ProcessTimes read;
};

// If pipe, fork or wait4 fails, both parts come back with ok false, and callers then drop that
// run.
ChildTimes InChild(const char* reader, const std::string& file)
{
    // Output printed so far is flushed before the fork, so it shows before anything the child
    // writes.
    std::fflush(stdout);
    ChildTimes times;
    int fds[2];
    if (pipe(fds) != 0)
        return times;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // /proc/self/exe runs this same binary again. The pipe's write end is not close-on-exec,
        // so the number passed as an argument stays valid in the new program.
        execl("/proc/self/exe", "bench_xfile_read", "--child", reader, file.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        // 127 is reached only if execl failed.
        _exit(127);
    }
    // The parent must close its own write end. Otherwise read would never see end of file after
    // the child exits, and the loop would block.
    close(fds[1]);
    char text[128] = {};
    size_t got = 0;
    // Reads at most 127 bytes and keeps the last byte of the zeroed buffer as the terminator
    // sscanf needs.
    for (ssize_t n; got + 1 < sizeof text && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
        got += static_cast<size_t>(n);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and gives its user and system time, start-up and exit included.
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return times;
    times.whole.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.whole.user = Seconds(usage.ru_utime);
    times.whole.system = Seconds(usage.ru_stime);
    times.whole.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The five fields must match the order ReadOnce writes: wall, user, system, faults, huge
    // pages.
    times.read.ok = times.whole.ok
        && std::sscanf(text, "%lf %lf %lf %lf %lf", &times.read.wall, &times.read.user, &times.read.system, &times.read.faults,
               &times.read.hugePages) == 5;
    return times;
}

// Huge pages the system has made so far (all processes): /proc/vmstat's thp_fault_alloc.
double HugePagesMade()
{
    // /proc/vmstat is read as "name value" pairs. The function returns 0 if thp_fault_alloc is
    // missing or the file cannot be read.
    std::ifstream in("/proc/vmstat");
    std::string name;
    double value = 0;
    while (in >> name >> value)
        if (name == "thp_fault_alloc")
            return value;
    return 0;
}

// The child's side: one read, timed from inside; exit status 0 when it succeeded.
int ReadOnce(const std::string& reader, const std::string& file, int fd)
{
    // Only the span between the two getrusage calls is counted, so the process's start-up and
    // library loading are left out of the read figures.
    rusage before{};
    rusage after{};
    const double hugeBefore = HugePagesMade();
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (reader == "velmora") {
        size_t vertices = 0;
        std::string error;
        ok = ReadWithUs(file, vertices, error);
        if (!ok)
            std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
    } else if (reader == "assimp") {
#ifdef VELMORA_HAVE_ASSIMP
        Assimp::Importer importer;
        ok = importer.ReadFile(file, 0) != nullptr;
#endif
    } else {
        ok = true; // "none": what starting the process costs
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    // The counter covers the whole system, so huge pages made by other processes during the read
    // are counted too.
    const double huge = HugePagesMade() - hugeBefore;
    // Minor faults are ru_minflt differences. The line is space-separated and ends in a newline,
    // in the order InChild's sscanf expects.
    const std::string text = std::to_string(wall) + " " + std::to_string(Seconds(after.ru_utime) - Seconds(before.ru_utime))
        + " " + std::to_string(Seconds(after.ru_stime) - Seconds(before.ru_stime)) + " "
        + std::to_string(after.ru_minflt - before.ru_minflt) + " " + std::to_string(huge) + "\n";
    // A short write to the pipe counts as failure, because the parent could not parse a partial
    // line.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return 1;
    return ok ? 0 : 1;
}

// Returns the 1-, 5- and 15-minute load averages, or "unknown" when fewer than three come back.
std::string LoadAverage()
{
    double load[3] = {};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// Takes the values by copy, so sorting here does not break the pairing by run index of the
// caller's vectors, such as ourCpu with ourSystem.
void PrintSpread(const char* what, std::vector<double> values, double scale, const char* unit)
{
    std::sort(values.begin(), values.end());
    // The median is the element at size/2, which is the upper middle for an even count. For 7 runs
    // that is the fourth smallest.
    std::printf("  %-28s min %8.3f  median %8.3f  max %8.3f %s\n", what, values.front() * scale,
        values[values.size() / 2] * scale, values.back() * scale, unit);
}

// For each of the text file and its binary twin, runs ours, libassimp's and an empty reader in
// turn, each in a fresh process, for each run. It then prints each run and the spread. Ratios are
// libassimp over ours, so a value above 1 means ours was faster.
int ComparePairs(const std::string& path, int runs)
{
    // The binary twin, written by our writer beside a temporary copy.
    xfile::Document doc;
    if (const xfile::Status s = xfile::ReadXFileFromPath(path, doc); !s) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), s.Message().c_str());
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("velmora-xfile-pairs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string binaryPath = (folder / "binary.x").string();
    xfile::WriteOptions options;
    options.encoding = xfile::Encoding::Binary;
    std::string binary;
    if (!xfile::WriteXFile(doc, options, binary))
        return 1;
    WriteBytes(binaryPath, binary);
    // The parent's document is dropped before any child starts, so the parent does not hold that
    // memory during the timed reads.
    doc = xfile::Document();

    std::printf("load average before: %s\n", LoadAverage().c_str());
    for (const auto& [name, file] : {std::pair<const char*, std::string>{"text", path}, {"binary", binaryPath}}) {
        const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
        std::printf("%s %s: %.1f MB, %d runs, each in a fresh process\n", name, file.c_str(), megabytes, runs);
        std::vector<double> ourWall, ourCpu, ourSystem, ourWhole, theirWall, theirCpu, theirSystem, theirWhole, cpuRatio,
            wallRatio, wholeRatio, startCpu, ourFaults, ourHuge;
        // The three readers take turns within each run, so a change in the machine's load touches
        // them alike, not all of one reader's runs.
        for (int r = 0; r < runs; ++r) {
            const ChildTimes ours = InChild("velmora", file);
            ChildTimes theirs;
#ifdef VELMORA_HAVE_ASSIMP
            theirs = InChild("assimp", file);
#endif
            // The "none" reader reads nothing. Its whole-process CPU is the cost of starting and
            // ending a process, for comparison.
            const ChildTimes idle = InChild("none", file);
            if (!ours.read.ok) {
                std::fprintf(stderr, "our read failed\n");
                return 1;
            }
            std::printf("  run %d: velmora %6.3f s wall, %6.3f s CPU (%5.3f user, %5.3f system, %5.0f MB/s of CPU, %4.0f faults, "
                        "%3.0f huge)", r + 1, ours.read.wall, ours.read.Cpu(), ours.read.user, ours.read.system,
                megabytes / ours.read.Cpu(), ours.read.faults, ours.read.hugePages);
            ourFaults.push_back(ours.read.faults);
            ourHuge.push_back(ours.read.hugePages);
            ourWall.push_back(ours.read.wall);
            ourCpu.push_back(ours.read.Cpu());
            ourSystem.push_back(ours.read.system);
            ourWhole.push_back(ours.whole.Cpu());
            if (idle.whole.ok)
                startCpu.push_back(idle.whole.Cpu());
            if (theirs.read.ok) {
                std::printf("   libassimp %6.3f s wall, %6.3f s CPU (%5.3f system)   ratio %5.2f CPU, %5.2f wall   load %s",
                    theirs.read.wall, theirs.read.Cpu(), theirs.read.system, theirs.read.Cpu() / ours.read.Cpu(),
                    theirs.read.wall / ours.read.wall, LoadAverage().c_str());
                theirWall.push_back(theirs.read.wall);
                theirCpu.push_back(theirs.read.Cpu());
                theirSystem.push_back(theirs.read.system);
                theirWhole.push_back(theirs.whole.Cpu());
                cpuRatio.push_back(theirs.read.Cpu() / ours.read.Cpu());
                wallRatio.push_back(theirs.read.wall / ours.read.wall);
                // Whole-process ratio: start-up, read and exit together. Both children pay the
                // same start-up, which pulls this ratio toward 1.
                wholeRatio.push_back(theirs.whole.Cpu() / ours.whole.Cpu());
            }
            std::printf("\n");
        }
        std::printf(" the read alone, timed inside the process:\n");
        PrintSpread("velmora wall", ourWall, 1e3, "ms");
        PrintSpread("velmora CPU", ourCpu, 1e3, "ms");
        std::vector<double> ourUser;
        // User time is derived per run as CPU minus system, because only those two are kept.
        for (size_t i = 0; i < ourCpu.size(); ++i)
            ourUser.push_back(ourCpu[i] - ourSystem[i]);
        PrintSpread("velmora user", ourUser, 1e3, "ms");
        PrintSpread("velmora system", ourSystem, 1e3, "ms");
        std::vector<double> speed;
        for (double t : ourCpu)
            speed.push_back(megabytes / t);
        PrintSpread("velmora MB/s of CPU", speed, 1, "MB/s");
        PrintSpread("velmora page faults", ourFaults, 1, "");
        PrintSpread("velmora huge pages made", ourHuge, 1, "");
        if (!theirCpu.empty()) {
            PrintSpread("libassimp wall", theirWall, 1e3, "ms");
            PrintSpread("libassimp CPU", theirCpu, 1e3, "ms");
            PrintSpread("libassimp system", theirSystem, 1e3, "ms");
            PrintSpread("ratio of CPU (libassimp/us)", cpuRatio, 1, "");
            PrintSpread("ratio of wall", wallRatio, 1, "");
        }
        std::printf(" whole processes (start, read, exit):\n");
        PrintSpread("velmora CPU", ourWhole, 1e3, "ms");
        if (!theirWhole.empty()) {
            PrintSpread("libassimp CPU", theirWhole, 1e3, "ms");
            PrintSpread("ratio of CPU", wholeRatio, 1, "");
        }
        if (!startCpu.empty())
            PrintSpread("a process that reads nothing", startCpu, 1e3, "ms");
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode needs exactly five arguments: the flag, reader, file and pipe descriptor, as
    // InChild passes them.
    if (argc == 5 && std::string(argv[1]) == "--child")
        return ReadOnce(argv[2], argv[3], std::atoi(argv[4]));
    // Pairs mode uses 7 runs by default, and a given count below 1 becomes 1.
    if (argc >= 3 && std::string(argv[1]) == "--pairs")
        return ComparePairs(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 7);
    benchmark::Initialize(&argc, argv);
    if (!MakeFiles())
        return 1;
    // The pointers point into the global g_files, so they stay valid inside the lambdas while the
    // benchmarks run.
    const std::pair<const char*, const std::string*> files[] = {
        {"text", &g_files.text}, {"binary", &g_files.binary}, {"compressed", &g_files.compressed}};
    for (const auto& [encoding, path] : files) {
        const uint64_t bytes = RatioReporter::Bytes(encoding);
        // Names such as "text/velmora" are the function names the reporter keys its maps on, and
        // the prefix before '/' selects the file size in Bytes.
        benchmark::RegisterBenchmark((std::string(encoding) + "/velmora").c_str(),
            [path, bytes](benchmark::State& s) { ReadOurs(s, *path, bytes); })
            ->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef VELMORA_HAVE_ASSIMP
        benchmark::RegisterBenchmark((std::string(encoding) + "/assimp").c_str(),
            [path, bytes](benchmark::State& s) { ReadAssimp(s, *path, bytes); })
            ->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The summary ratio is ours over libassimp's speed, so here too a value above 1 means ours was
    // faster. Encodings with no successful run of ours are skipped.
    for (const char* encoding : {"text", "binary", "compressed"}) {
        const std::string ours = std::string(encoding) + "/velmora";
        const std::string theirs = std::string(encoding) + "/assimp";
        for (const auto* speed : {&reporter.cpu, &reporter.wall}) {
            if (!speed->count(ours))
                continue;
            std::printf("%-6s %-4s velmora %7.1f MB/s", encoding, speed == &reporter.cpu ? "cpu" : "wall", speed->at(ours) / 1e6);
            if (speed->count(theirs))
                std::printf("   libassimp %7.1f MB/s   ratio %.2f", speed->at(theirs) / 1e6, speed->at(ours) / speed->at(theirs));
            std::printf("\n");
        }
    }
    std::fflush(stdout);
    // Removal takes an error_code, so a folder that cannot be removed does not throw at exit.
    std::error_code ec;
    std::filesystem::remove_all(g_files.folder, ec);
    return 0;
}
