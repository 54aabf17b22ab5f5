// Object file save and open of a model of 10 000 points, 10 000 faces, 100 groups and 50
// materials: the save (snapshot, text, atomic write) and the open (read, parse, stores, mesh).
#include "files/ObjectFile.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/Modal.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>

namespace {

// The debug lines are not what is measured.
class QuietResponder final : public ui::ModalResponder {
public:
    // Every modal call is answered at once, with no window shown: message boxes as if OK were
    // pressed, file and colour dialogs with no value, and no progress window, so neither save nor
    // open waits on input.
    int messageBox(const ui::MessageBoxCall&) override { return ui::IDOK; }
    std::optional<QString> fileDialog(const ui::FileDialogCall&) override { return std::nullopt; }
    std::optional<QColor> colorDialog(const ui::ColorDialogCall&) override { return std::nullopt; }
    void debugOutput(const QString&) override {}
    std::unique_ptr<ui::ProgressWindow> progressWindow(const ui::ProgressCall&) override { return nullptr; }
};

// The mesh and the side arrays that SaveObjectFile takes, built once per benchmark outside the
// timed loop.
struct Model {
    std::shared_ptr<rm::MeshBuilder> mesh = rm::MeshBuilder::Create();
    std::vector<MaterialRecord> materials;
    CQTZULONGARRAY faceMaterials;
    CQTZGROUPSTORE groups;
    CQTZXYZARRAY points;

    Model()
    {
        // A 100 x 100 grid of points: 100 groups (rows), faces between neighbouring rows.
        constexpr int kSide = 100;
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c) {
                const float x = c * 0.37f, y = std::sin(r * 0.1f) * 3.0f, z = r * 0.53f;
                const int i = mesh->AddVertex(x, y, z);
                mesh->AddNormal(0, 1, 0);
                mesh->SetTextureCoordinates(i, c / 99.0f, r / 99.0f);
            }
        }
        for (int r = 0; r + 1 < kSide; ++r) {
            // The face cap is checked before each quad, and each quad adds two triangles, so the
            // count stays even and stops at exactly 10 000: rows 0 to 49 give 50 x 198 = 9 900,
            // then 50 more quads in row 50.
            for (int c = 0; c + 1 < kSide && mesh->GetFaceCount() < 10000; ++c) {
                const std::uint32_t a = r * kSide + c, b = a + 1, d = a + kSide, e = d + 1;
                for (const auto& tri : {std::array<std::uint32_t, 3>{a, b, e}, std::array<std::uint32_t, 3>{a, e, d}}) {
                    auto face = rm::Face::Create();
                    for (std::uint32_t v : tri)
                        face->AddVertexAndNormalIndexed(v, v);
                    mesh->AddFace(face);
                    // Read after AddFace, so the count already includes the new face: the first
                    // face gets material 1, the 50th gets 0, cycling through the 50 materials
                    // built below.
                    faceMaterials.grow(static_cast<std::uint32_t>(mesh->GetFaceCount() % 50));
                }
            }
        }
        for (int k = 0; k < 50; ++k) {
            MaterialRecord m;
            m.red = static_cast<std::uint8_t>(k * 5);
            m.setName("material " + std::to_string(k));
            materials.push_back(m);
        }
        for (std::uint32_t r = 0; r < kSide; ++r) {
            std::vector<std::uint32_t> members;
            std::vector<Point2> mouse;
            for (std::uint32_t c = 0; c < kSide; ++c) {
                members.push_back(r * kSide + c);
                mouse.push_back({static_cast<std::int32_t>(c * 3), static_cast<std::int32_t>(r * 3)});
            }
            groups.appendGroup(members, mouse, CamGridStats{});
        }
    }
};

void BM_SaveObjectFile(benchmark::State& state)
{
    QuietResponder quiet;
    // The responder is a local, so it is unset at the end of the function, before `quiet` is
    // destroyed.
    ui::SetModalResponder(&quiet);
    const Model model;
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.qzm").toStdString();
    for (auto _ : state) {
        const FileResult r = SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups);
        if (!r)
            state.SkipWithError(r.message.c_str());
    }
    ui::SetModalResponder(nullptr);
}
BENCHMARK(BM_SaveObjectFile)->Unit(benchmark::kMillisecond);

void BM_OpenObjectFile(benchmark::State& state)
{
    QuietResponder quiet;
    ui::SetModalResponder(&quiet);
    const Model model;
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.qzm").toStdString();
    (void)SaveObjectFile(path, *model.mesh, model.materials, model.faceMaterials, model.groups);
    for (auto _ : state) {
        // Fresh, empty stores each pass: their filling and their freeing at the end of the pass
        // both fall inside the timed part.
        ObjectFileImage image;
        CQTZXYZARRAY points;
        CQTZGROUPSTORE groups;
        std::vector<MaterialRecord> materials;
        CQTZULONGARRAY faceMaterials;
        if (const FileResult r = LoadObjectFile(path, image); !r)
            state.SkipWithError(r.message.c_str());
        // Keeps the fill's result alive, so the call cannot be optimised away.
        benchmark::DoNotOptimize(PutObjectFileIntoModel(image, {points, groups, materials, faceMaterials}));
    }
    ui::SetModalResponder(nullptr);
}
BENCHMARK(BM_OpenObjectFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
