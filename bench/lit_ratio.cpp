// Lit frames of a final-mesh-like sheet: our renderer against a lean OpenGL 3.3 program that
// draws the same triangles with the least a lit frame needs (one buffer of positions and
// normals, one directional light, a diffuse term in the vertex stage), in the same context, into
// a framebuffer of the same size, read back the same way. The two take turns frame by frame in
// one process, so that the machine's load falls on both alike; each pair's times are summed and
// the ratio printed, with the centre pixel of each picture (they must match: both lit).
// Needs a display: run under xvfb-run.
//
//   bench_lit_ratio [frames [markers [only]]]  10 000, 100 000 and 1 000 000 triangles, flat and
//                                       gouraud; then the 1 000 000-triangle gouraud frame with and
//                                       without `markers` point markers (1 000 000 unless given; 0
//                                       skips); "markers" as `only` runs the marker part alone, "lit"
//                                       the lit part alone
#include "platform/rm/GlContext.h"
#include "platform/rm/GlObject.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/RM.h"
#include "support/TestGraphics.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 350;

// The sheet: side x side vertices facing the camera, their normals leaning towards it, so that
// the camera's light gives flat and smooth shading alike a visible colour.
struct Sheet {
    std::vector<rm::Vector> vertices, normals;
    std::vector<std::uint32_t> triangles; // 3 per triangle
};

Sheet MakeSheet(int triangles)
{
    Sheet s;
    const int side = int(std::ceil(std::sqrt(triangles / 2.0))) + 1;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const float x = -40.0f + 80.0f * c / (side - 1), y = 40.0f - 80.0f * r / (side - 1);
            // A gentle wave, so that flat faces differ from their neighbours.
            s.vertices.push_back({x, y, 2.0f * std::sin(x * 0.3f) * std::cos(y * 0.2f)});
            s.normals.push_back(rm::VectorNormalize({0.3f * std::cos(x * 0.3f), 0.2f * std::sin(y * 0.2f), -1.0f}));
        }
    for (int r = 0; r + 1 < side && int(s.triangles.size() / 3) < triangles; ++r)
        for (int c = 0; c + 1 < side && int(s.triangles.size() / 3) < triangles; ++c) {
            const std::uint32_t a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            s.triangles.insert(s.triangles.end(), {a, b, e});
            if (int(s.triangles.size() / 3) < triangles)
                s.triangles.insert(s.triangles.end(), {a, e, d});
        }
    return s;
}

// The markers of an opened model as the editor makes them (see edit/Picking.cpp): one row per
// point of a marker set whose shape is eight triangles around the row's place, drawn unlit.
std::shared_ptr<rm::MarkerSet> MarkerRows(std::vector<rm::Vector> places)
{
    const rm::Vector corners[4] = {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0, 0, 0.5f}, {0, -0.5f, -0.5f}};
    const rm::MarkerSet::Triangle triangles[8] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2},
                                                  {2, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 3, 1}};
    auto rows = rm::MarkerSet::Create(corners, triangles);
    auto material = rm::Material::Create(1.0f);
    material->SetAmbient(1, 1, 1);
    material->SetEmissive(1, 1, 1);
    (void)rows->SetMaterial(material);
    (void)rows->SetQuality(rm::RENDER_UNLITFLAT);
    (void)rows->SetRows(std::move(places), 0xFF0000FF);
    return rows;
}

struct Ours {
    std::shared_ptr<rm::Frame> root, camera;
    std::shared_ptr<rm::Device> device;
    std::shared_ptr<rm::Viewport> viewport;

    bool Make(const Sheet& sheet, rm::Quality quality)
    {
        auto factory = rm::RM::Create(TestGraphics());
        root = factory->CreateFrame(nullptr);
        root->SetSceneBackground(0xFFFFFF);
        camera = factory->CreateFrame(root);
        camera->SetPosition(root, 0, 0, -81);
        camera->AddLight(factory->CreateLightRGB(rm::LightType::Directional, 1, 1, 1));
        auto mesh = factory->CreateMeshBuilder();
        std::vector<std::uint32_t> faces;
        faces.reserve(sheet.triangles.size() / 3 * 7 + 1);
        for (std::size_t t = 0; t < sheet.triangles.size(); t += 3)
            for (int k = -1; k < 6; ++k)
                faces.push_back(k < 0 ? 3u : sheet.triangles[t + std::size_t(k / 2)]);
        faces.push_back(0);
        if (rm::Failed(mesh->AddFaces(sheet.vertices, sheet.normals, faces)))
            return false;
        mesh->SetMaterial(factory->CreateMaterial(10.0f)); // the final mesh's: a power, no specular colour
        mesh->SetColor(0xFF3080C0);
        mesh->SetQuality(quality);
        root->AddVisual(mesh);
        QString error;
        device = factory->CreateOffscreenDevice(kSize, kSize, &error);
        if (!device)
            return false;
        viewport = factory->CreateViewport(device, camera, 0, 0, kSize, kSize);
        viewport->SetBack(500.0f);
        return true;
    }
    QRgb Frame()
    {
        (void)viewport->Clear();
        (void)viewport->Render(root);
        (void)device->Update();
        return device->Image().pixel(kSize / 2, kSize / 2);
    }
};

const char* const kLeanVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModelViewProj;
uniform vec3 uToLight;
uniform vec3 uColor;
INTERP out vec3 vColor;
void main()
{
    gl_Position = uModelViewProj * vec4(aPos, 1.0);
    vColor = min(uColor * max(dot(aNormal, uToLight), 0.0), vec3(1.0));
}
)";
const char* const kLeanFragment = R"(#version 330 core
INTERP in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The lean program: one interleaved buffer (position, normal), drawn with one call. Flat
// triangles have a vertex per corner, each carrying the face normal; a smooth sheet has a vertex
// per point and an index per corner, as a smooth mesh is best drawn (and as ours is).
struct Lean {
    QOpenGLFunctions_3_3_Core* gl = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    std::unique_ptr<QOpenGLShaderProgram> program;
    rm::GlObject vao, vbo, ebo;
    bool indexed = false;
    GLsizei count = 0;
    std::vector<unsigned char> pixels;

    bool Make(const Sheet& sheet, bool flat)
    {
        rm::GlContext* context = TestGraphics()->Context();
        if (!context)
            return false;
        gl = &context->Gl();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize, format);
        program = std::make_unique<QOpenGLShaderProgram>();
        const QByteArray interp = flat ? "#define INTERP flat\n" : "#define INTERP smooth\n";
        const auto withDefine = [&](const char* source) {
            QByteArray s(source);
            return s.insert(s.indexOf('\n') + 1, interp);
        };
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, withDefine(kLeanVertex))
            || !program->addShaderFromSourceCode(QOpenGLShader::Fragment, withDefine(kLeanFragment)) || !program->link())
            return false;
        std::vector<float> data;
        data.reserve(sheet.triangles.size() * 6);
        indexed = !flat;
        for (std::size_t v = 0; indexed && v < sheet.vertices.size(); ++v) {
            const rm::Vector &p = sheet.vertices[v], &n = sheet.normals[v];
            data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        for (std::size_t t = 0; !indexed && t < sheet.triangles.size(); t += 3) {
            const rm::Vector& a = sheet.vertices[sheet.triangles[t]];
            const rm::Vector& b = sheet.vertices[sheet.triangles[t + 1]];
            const rm::Vector& c = sheet.vertices[sheet.triangles[t + 2]];
            const rm::Vector face = rm::VectorNormalize(rm::VectorCrossProduct(rm::VectorSubtract(b, a), rm::VectorSubtract(c, b)));
            for (int k = 0; k < 3; ++k) {
                const rm::Vector& p = sheet.vertices[sheet.triangles[t + std::size_t(k)]];
                const rm::Vector& n = flat ? face : sheet.normals[sheet.triangles[t + std::size_t(k)]];
                data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
            }
        }
        count = GLsizei(sheet.triangles.size());
        vao = rm::GlObject::VertexArray(*gl);
        vbo = rm::GlObject::Buffer(*gl);
        gl->glBindVertexArray(vao.Id());
        gl->glBindBuffer(GL_ARRAY_BUFFER, vbo.Id());
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        if (indexed) {
            ebo = rm::GlObject::Buffer(*gl);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo.Id());
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sheet.triangles.size() * 4), sheet.triangles.data(),
                             GL_STATIC_DRAW);
        }
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl->glEnableVertexAttribArray(1);
        gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        gl->glBindVertexArray(0);
        pixels.resize(std::size_t(kSize) * kSize * 4);
        return true;
    }
    QRgb Frame()
    {
        TestGraphics()->Context()->MakeCurrent();
        fbo->bind();
        gl->glViewport(0, 0, kSize, kSize);
        gl->glClearColor(1, 1, 1, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glEnable(GL_CULL_FACE);
        gl->glFrontFace(GL_CW);
        program->bind();
        // The same camera as ours: at z = -81 looking along +z, field 0.5 at the front plane 1,
        // back plane 500; x right, y up.
        const float f = 2.0f, n = 1.0f, b = 500.0f;
        const float mvp[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (b + n) / (b - n), 1, 0, 0, 81 * (b + n) / (b - n) - 2 * b * n / (b - n), 81};
        program->setUniformValue("uToLight", 0.0f, 0.0f, -1.0f);
        program->setUniformValue("uColor", 0x30 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f);
        gl->glUniformMatrix4fv(program->uniformLocation("uModelViewProj"), 1, GL_FALSE, mvp);
        gl->glBindVertexArray(vao.Id());
        if (indexed)
            gl->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        else
            gl->glDrawArrays(GL_TRIANGLES, 0, count);
        gl->glBindVertexArray(0);
        gl->glReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        fbo->release();
        const unsigned char* p = &pixels[(std::size_t(kSize / 2) * kSize + kSize / 2) * 4];
        return qRgb(p[2], p[1], p[0]);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const std::string only = argc > 3 ? argv[3] : "";
    std::printf("%-10s %-8s %10s %10s %7s  %s\n", "triangles", "shading", "ours ms", "lean ms", "ratio", "centre pixel ours / lean");
    for (const int triangles : {10'000, 100'000, 1'000'000}) {
        if (only == "markers")
            break;
        const Sheet sheet = MakeSheet(triangles);
        for (const bool flat : {true, false}) {
            Ours ours;
            Lean lean;
            if (!ours.Make(sheet, flat ? rm::RENDER_FLAT : rm::RENDER_GOURAUD) || !lean.Make(sheet, flat)) {
                std::fprintf(stderr, "no OpenGL context\n");
                return 1;
            }
            QRgb a = ours.Frame(), b = lean.Frame(); // the first frames build the buffers
            double oursTotal = 0, leanTotal = 0;
            QElapsedTimer clock;
            for (int i = 0; i < frames; ++i) {
                clock.start();
                a = ours.Frame();
                oursTotal += double(clock.nsecsElapsed());
                clock.start();
                b = lean.Frame();
                leanTotal += double(clock.nsecsElapsed());
            }
            std::printf("%-10d %-8s %10.2f %10.2f %7.3f  #%06x / #%06x\n", triangles, flat ? "flat" : "gouraud",
                        oursTotal / frames / 1e6, leanTotal / frames / 1e6, oursTotal / leanTotal, a & 0xFFFFFF,
                        b & 0xFFFFFF);
            std::fflush(stdout);
        }
    }

    // The marker batch: the same frame with every point's marker in a frame of its own.
    const int markers = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
    if (markers > 0 && only != "lit") {
        const Sheet sheet = MakeSheet(1'000'000);
        Ours plain, marked;
        if (!plain.Make(sheet, rm::RENDER_GOURAUD) || !marked.Make(sheet, rm::RENDER_GOURAUD))
            return 1;
        QElapsedTimer clock;
        clock.start();
        auto holder = rm::Frame::Create(marked.root);
        const int side = int(std::ceil(std::sqrt(double(markers))));
        std::vector<rm::Vector> places;
        places.reserve(std::size_t(markers));
        for (int i = 0; i < markers; ++i)
            places.push_back({-40.0f + 80.0f * float(i % side) / float(side), 40.0f - 80.0f * float(i / side) / float(side), -3.0f});
        holder->AddVisual(MarkerRows(std::move(places)));
        const double made = double(clock.nsecsElapsed()) / 1e6;
        clock.start();
        QRgb b = marked.Frame();
        const double first = double(clock.nsecsElapsed()) / 1e6;
        QRgb a = plain.Frame();
        double plainTotal = 0, markedTotal = 0;
        for (int i = 0; i < frames; ++i) {
            clock.start();
            a = plain.Frame();
            plainTotal += double(clock.nsecsElapsed());
            clock.start();
            b = marked.Frame();
            markedTotal += double(clock.nsecsElapsed());
        }
        std::printf("\n%d markers made in %.0f ms, first frame %.0f ms\n", markers, made, first);
        std::printf("%-10s %-8s %10s %10s %7s\n", "triangles", "shading", "+markers", "plain ms", "ratio");
        std::printf("%-10d %-8s %10.2f %10.2f %7.3f  #%06x / #%06x\n", 1'000'000, "gouraud", markedTotal / frames / 1e6,
                    plainTotal / frames / 1e6, markedTotal / plainTotal, b & 0xFFFFFF, a & 0xFFFFFF);
    }
    return 0;
}
