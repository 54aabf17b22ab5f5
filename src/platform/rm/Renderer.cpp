#include "platform/rm/Renderer.h"

#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/GlContext.h"
#include "platform/rm/Material.h"
#include "platform/rm/Texture.h"
#include "platform/rm/Viewport.h"
#include "platform/rm/Visual.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <numeric>
#include <tuple>

namespace rm {
namespace {

constexpr int kMaxLights = 8;

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
void main()
{
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uModel) * aNormal;
    vColor = aColor;
    vUV = aUV;
    gl_Position = uProj * uView * world;
}
)";

// Compiled twice: without LIT the program only colours and textures, which keeps unlit
// visuals (most of the scene) cheap on software renderers that run every branch.
const char* const kFragmentShader = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform bool uTextured;
uniform sampler2D uTexture;
out vec4 fragColor;
#if LIT
uniform int uDirCount;
uniform vec3 uDirDirection[8];
uniform vec3 uDirColor[8];
uniform int uPointCount;
uniform vec3 uPointPosition[8];
uniform vec3 uPointColor[8];
uniform vec3 uAmbient;
uniform vec3 uCamera;
uniform bool uHasMatAmbient;
uniform vec3 uMatAmbient;
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uPower;

void addLight(vec3 n, vec3 toLight, vec3 toEye, vec3 color, inout vec3 diffuse, inout vec3 specular)
{
    float d = max(dot(n, toLight), 0.0);
    diffuse += d * color;
    if (uPower > 0.0 && d > 0.0)
        specular += pow(max(dot(n, normalize(toLight + toEye)), 0.0), uPower) * color;
}
#endif

void main()
{
    vec4 base = vColor;
    if (uTextured)
        base *= texture(uTexture, vUV);
#if LIT
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    float len = length(vNormal);
    if (len > 1e-6) {
        vec3 n = vNormal / len;
        vec3 toEye = normalize(uCamera - vWorld);
        for (int i = 0; i < uDirCount; ++i)
            addLight(n, -normalize(uDirDirection[i]), toEye, uDirColor[i], diffuse, specular);
        for (int i = 0; i < uPointCount; ++i)
            addLight(n, normalize(uPointPosition[i] - vWorld), toEye, uPointColor[i], diffuse, specular);
    }
    vec3 ambient = uAmbient * (uHasMatAmbient ? uMatAmbient : base.rgb);
    vec3 c = base.rgb * diffuse + ambient + uEmissive + specular * uSpecular;
    base = vec4(min(c, vec3(1.0)), base.a);
#endif
    fragColor = base;
}
)";

struct GpuVertex {
    float pos[3];
    float normal[3];
    std::uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(GpuVertex) == 36);

// Faces drawn the same way that look the same share a batch, even when their materials are
// distinct objects.
using BatchKey = std::tuple<unsigned, bool, std::array<float, 11>, bool, const Texture*, bool>;

unsigned ModeOf(Quality quality)
{
    const std::uint32_t fill = quality & FILL_MASK;
    return fill == FILL_WIREFRAME ? GL_LINES : fill == FILL_POINTS ? GL_POINTS : GL_TRIANGLES;
}

bool Translucent(const Face& face) { return (face.GetColor() >> 24) < 255; }

BatchKey KeyOf(const Face& face, unsigned mode, bool lit)
{
    std::array<float, 11> m{};
    bool hasMaterial = false;
    if (const auto& mat = face.GetMaterial()) {
        const ColorRGB s = mat->GetSpecular(), e = mat->GetEmissive(), a = mat->GetAmbient();
        m = {mat->GetPower(), s.r, s.g, s.b, e.r, e.g, e.b, a.r, a.g, a.b, mat->HasAmbient() ? 1.0f : 0.0f};
        hasMaterial = true;
    }
    return {mode, lit, m, hasMaterial, face.GetTexture().get(), Translucent(face)};
}

bool FaceUsable(const Face& face, std::size_t vertexCount, std::size_t normalCount)
{
    const auto& corners = face.Corners();
    if (corners.size() < 3)
        return false;
    for (const FaceCorner& c : corners)
        if (c.vertex >= vertexCount || c.normal >= normalCount)
            return false;
    return true;
}

// Vertices a face contributes: triangles of its fan, its edges, or its corners.
std::size_t CornersEmitted(std::size_t n, unsigned mode)
{
    switch (mode) {
    case GL_TRIANGLES: return 3 * (n - 2);
    case GL_LINES: return 2 * n;
    default: return n;
    }
}

const float* Gl(const Matrix& m) { return &m.m[0][0]; }

} // namespace

static_assert(sizeof(Vector) == 3 * sizeof(float)); // light arrays go to GL as float triples

struct Renderer::Lights {
    int dirCount = 0, pointCount = 0;
    std::array<Vector, kMaxLights> dirDirection, dirColor, pointPosition, pointColor;
    Vector ambient;
};

Renderer::Renderer(GlContext& context) : m_context(context) {}

Renderer::~Renderer()
{
    for (auto& [key, mesh] : m_meshes)
        FreeBuffer(mesh);
    for (auto& [key, group] : m_groups)
        FreeBuffer(group);
    for (auto& [key, texture] : m_textures)
        m_context.Gl().glDeleteTextures(1, &texture.id);
}

bool Renderer::Init(QString& error)
{
    for (const bool lit : {false, true}) {
        Program& program = lit ? m_lit : m_unlit;
        program.program = std::make_unique<QOpenGLShaderProgram>();
        QOpenGLShaderProgram& p = *program.program;
        const QByteArray header = QByteArray("#version 330 core\n#define LIT ") + (lit ? "1" : "0") + "\n";
        if (!p.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader)
            || !p.addShaderFromSourceCode(QOpenGLShader::Fragment, header + kFragmentShader) || !p.link()) {
            error = QStringLiteral("the renderer's shaders do not build: %1").arg(p.log());
            return false;
        }
        // Names not used by a variant have no location; setting those does nothing.
        program.model = p.uniformLocation("uModel");
        program.view = p.uniformLocation("uView");
        program.proj = p.uniformLocation("uProj");
        program.textured = p.uniformLocation("uTextured");
        program.texture = p.uniformLocation("uTexture");
        program.camera = p.uniformLocation("uCamera");
        program.ambient = p.uniformLocation("uAmbient");
        program.dirCount = p.uniformLocation("uDirCount");
        program.dirDirection = p.uniformLocation("uDirDirection");
        program.dirColor = p.uniformLocation("uDirColor");
        program.pointCount = p.uniformLocation("uPointCount");
        program.pointPosition = p.uniformLocation("uPointPosition");
        program.pointColor = p.uniformLocation("uPointColor");
        program.hasMatAmbient = p.uniformLocation("uHasMatAmbient");
        program.matAmbient = p.uniformLocation("uMatAmbient");
        program.emissive = p.uniformLocation("uEmissive");
        program.specular = p.uniformLocation("uSpecular");
        program.power = p.uniformLocation("uPower");
    }
    return true;
}

Result Renderer::Clear(const Viewport& viewport, std::uint32_t flags)
{
    auto& gl = m_context.Gl();
    const int deviceHeight = viewport.GetDevice()->GetHeight();
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(viewport.GetX(), deviceHeight - viewport.GetY() - viewport.GetHeight(), viewport.GetWidth(),
                 viewport.GetHeight());
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        const auto camera = viewport.GetCamera();
        const Color background = camera ? camera->GetSceneBackground() : 0;
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(ColorGetRed(background), ColorGetGreen(background), ColorGetBlue(background), 1.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        gl.glDepthMask(GL_TRUE);
        gl.glClearDepth(1.0);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask)
        gl.glClear(mask);
    gl.glDisable(GL_SCISSOR_TEST);
    return OK;
}

void Renderer::Build(GpuBuffer& buffer, std::span<const Visual* const> visuals)
{
    auto& gl = m_context.Gl();

    // First pass: which batch each face goes to and how many vertices each batch gets.
    std::map<BatchKey, std::size_t> batchOf;
    std::vector<Batch> batches;
    std::vector<std::size_t> faceBatch;
    faceBatch.reserve(std::accumulate(visuals.begin(), visuals.end(), std::size_t(0),
                                      [](std::size_t n, const Visual* v) { return n + v->Faces().size(); }));
    const Face* previous = nullptr;
    const Visual* previousVisual = nullptr;
    for (const Visual* visual : visuals) {
        const unsigned mode = ModeOf(visual->GetQuality());
        const bool lit = (visual->GetQuality() & LIGHT_ON) != 0;
        for (const auto& facePtr : visual->Faces()) {
            const Face& face = *facePtr;
            if (!FaceUsable(face, visual->Vertices().size(), visual->Normals().size())) {
                faceBatch.push_back(SIZE_MAX);
                continue;
            }
            // Neighbouring faces mostly look alike: skip the lookup when this one does.
            if (!faceBatch.empty() && faceBatch.back() != SIZE_MAX && previous
                && previous->GetMaterial() == face.GetMaterial() && previous->GetTexture() == face.GetTexture()
                && Translucent(*previous) == Translucent(face) && previousVisual == visual) {
                const std::size_t b = faceBatch.back();
                faceBatch.push_back(b);
                batches[b].count += static_cast<std::uint32_t>(CornersEmitted(face.Corners().size(), mode));
                previous = &face;
                continue;
            }
            previous = &face;
            previousVisual = visual;
            const auto [it, added] = batchOf.try_emplace(KeyOf(face, mode, lit), batches.size());
            if (added) {
                Batch batch;
                batch.mode = mode;
                batch.lit = lit;
                batch.material = face.GetMaterial();
                batch.texture = face.GetTexture();
                batch.translucent = Translucent(face);
                batches.push_back(batch);
            }
            faceBatch.push_back(it->second);
            batches[it->second].count += static_cast<std::uint32_t>(CornersEmitted(face.Corners().size(), mode));
        }
    }
    std::size_t total = 0;
    std::vector<std::size_t> next(batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b) {
        batches[b].first = static_cast<std::uint32_t>(total);
        next[b] = total;
        total += batches[b].count;
    }

    // Second pass: write every face's vertices at its batch's next free place.
    std::vector<GpuVertex> data(total);
    std::size_t faceIndex = 0;
    Box box;
    bool haveBox = false;
    for (const Visual* visual : visuals) {
        const auto& vertices = visual->Vertices();
        const auto& normals = visual->Normals();
        const auto& uvs = visual->TexCoords();
        const unsigned mode = ModeOf(visual->GetQuality());
        const bool flat = (visual->GetQuality() & SHADE_MASK) == SHADE_FLAT;
        for (const auto& facePtr : visual->Faces()) {
            const std::size_t b = faceBatch[faceIndex++];
            if (b == SIZE_MAX)
                continue;
            const Face& face = *facePtr;
            const auto& corners = face.Corners();
            const Color c = face.GetColor();
            const std::uint8_t rgba[4] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)};
            const Vector faceNormal = flat ? face.GetNormal() : Vector{};
            std::size_t& out = next[b];
            const auto put = [&](const FaceCorner& corner) {
                GpuVertex& v = data[out++];
                const Vector& p = vertices[corner.vertex];
                const Vector& n = flat ? faceNormal : normals[corner.normal];
                const TexCoord& t = uvs[corner.vertex];
                v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {rgba[0], rgba[1], rgba[2], rgba[3]}, {t.u, t.v}};
            };
            if (mode == GL_TRIANGLES) {
                for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                    put(corners[0]);
                    put(corners[k]);
                    put(corners[k + 1]);
                }
            } else if (mode == GL_LINES) {
                for (std::size_t k = 0; k < corners.size(); ++k) {
                    put(corners[k]);
                    put(corners[(k + 1) % corners.size()]);
                }
            } else {
                for (const FaceCorner& corner : corners)
                    put(corner);
            }
        }
        Box own;
        if (Succeeded(visual->GetBox(own))) {
            if (!haveBox)
                box = own;
            box.min = {std::min(box.min.x, own.min.x), std::min(box.min.y, own.min.y), std::min(box.min.z, own.min.z)};
            box.max = {std::max(box.max.x, own.max.x), std::max(box.max.y, own.max.y), std::max(box.max.z, own.max.z)};
            haveBox = true;
        }
    }

    if (!buffer.vao)
        gl.glGenVertexArrays(1, &buffer.vao);
    if (!buffer.vbo)
        gl.glGenBuffers(1, &buffer.vbo);
    gl.glBindVertexArray(buffer.vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(GpuVertex)), data.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(GpuVertex);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, pos)));
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
    gl.glEnableVertexAttribArray(3);
    gl.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
    gl.glBindVertexArray(0);

    buffer.centre = haveBox ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
    buffer.batches = std::move(batches);
    ++m_bufferBuilds;
}

const Renderer::GpuBuffer& Renderer::MeshFor(const std::shared_ptr<Visual>& visual)
{
    GpuMesh& mesh = m_meshes[visual.get()];
    if (mesh.owner.lock() != visual || mesh.changes != visual->ChangeCount()) {
        const Visual* one[] = {visual.get()};
        Build(mesh, one);
        mesh.owner = visual;
        mesh.changes = visual->ChangeCount();
    }
    return mesh;
}

const Renderer::GpuBuffer& Renderer::GroupFor(const Frame& frame, std::span<const Visual* const> visuals)
{
    FrameGroup& group = m_groups[&frame];
    std::vector<std::uint64_t> signature;
    signature.reserve(visuals.size());
    for (const Visual* visual : visuals)
        signature.push_back(visual->ChangeCount()); // stamps are unique over all visuals
    const auto owner = std::static_pointer_cast<const Frame>(frame.shared_from_this());
    if (group.owner.lock() != owner || group.signature != signature) {
        Build(group, visuals);
        group.owner = owner;
        group.signature = std::move(signature);
    }
    return group;
}

unsigned Renderer::TextureFor(const std::shared_ptr<Texture>& texture)
{
    auto& gl = m_context.Gl();
    GpuTexture& entry = m_textures[texture.get()];
    if (entry.owner.lock() != texture || entry.changes != texture->ChangeCount()) {
        if (!entry.id)
            gl.glGenTextures(1, &entry.id);
        const QImage& image = texture->Image();
        gl.glBindTexture(GL_TEXTURE_2D, entry.id);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, image.bytesPerLine() / 4);
        // ARGB32 words are B, G, R, A bytes in memory on little-endian machines.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, image.constBits());
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        entry.owner = texture;
        entry.changes = texture->ChangeCount();
    }
    return entry.id;
}

void Renderer::CollectLights(const Frame& frame, const Matrix& parentWorld, Lights& lights) const
{
    const Matrix world = MatrixMultiply(frame.GetTransform(), parentWorld);
    for (const auto& light : frame.GetLights()) {
        const ColorRGB c = light->GetColor();
        const Vector color{c.r, c.g, c.b};
        switch (light->GetType()) {
        case LightType::Ambient:
            lights.ambient = VectorAdd(lights.ambient, color);
            break;
        case LightType::Directional:
            if (lights.dirCount < kMaxLights) {
                lights.dirDirection[lights.dirCount] = {world.m[2][0], world.m[2][1], world.m[2][2]};
                lights.dirColor[lights.dirCount++] = color;
            }
            break;
        default: // point, spot and parallel point lights shine from the frame's origin
            if (lights.pointCount < kMaxLights) {
                lights.pointPosition[lights.pointCount] = {world.m[3][0], world.m[3][1], world.m[3][2]};
                lights.pointColor[lights.pointCount++] = color;
            }
            break;
        }
    }
    for (const auto& child : frame.GetChildren())
        CollectLights(*child, world, lights);
}

namespace {
// Small opaque visuals (point markers) of one frame are drawn from one shared buffer: one draw
// per look instead of one per visual.
bool Mergeable(const Visual& visual)
{
    if (visual.GetFaceCount() > 64 || visual.GetVertexCount() > 256)
        return false;
    for (const auto& face : visual.Faces())
        if (Translucent(*face))
            return false;
    return true;
}
} // namespace

void Renderer::AddItems(const GpuBuffer& buffer, const Matrix& world, const Matrix& view,
                        std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent)
{
    const float depth = TransformPoint(TransformPoint(buffer.centre, world), view).z;
    for (const Batch& batch : buffer.batches)
        if (batch.count)
            (batch.translucent ? translucent : opaque).push_back({&buffer, &batch, world, depth});
}

void Renderer::Collect(const Frame& frame, const Matrix& parentWorld, const Matrix& view,
                       std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent)
{
    const Matrix world = MatrixMultiply(frame.GetTransform(), parentWorld);
    std::vector<const std::shared_ptr<Visual>*> small;
    for (const auto& visual : frame.GetVisuals()) {
        if (Mergeable(*visual))
            small.push_back(&visual);
        else
            AddItems(MeshFor(visual), world, view, opaque, translucent);
    }
    if (small.size() == 1) {
        AddItems(MeshFor(*small.front()), world, view, opaque, translucent);
    } else if (small.size() > 1) {
        std::vector<const Visual*> members;
        members.reserve(small.size());
        for (const auto* visual : small)
            members.push_back(visual->get());
        AddItems(GroupFor(frame, members), world, view, opaque, translucent);
    }
    for (const auto& child : frame.GetChildren())
        Collect(*child, world, view, opaque, translucent);
}

void Renderer::Draw(const DrawItem& item, const Program*& current)
{
    auto& gl = m_context.Gl();
    const Batch& batch = *item.batch;
    const Program& program = batch.lit ? m_lit : m_unlit;
    if (current != &program) {
        program.program->bind();
        current = &program;
    }
    gl.glUniformMatrix4fv(program.model, 1, GL_FALSE, Gl(item.world));

    if (batch.lit) {
        const Material* material = batch.material.get();
        const ColorRGB none;
        const ColorRGB emissive = material ? material->GetEmissive() : none;
        const ColorRGB specular = material ? material->GetSpecular() : none;
        const ColorRGB ambient = material ? material->GetAmbient() : none;
        gl.glUniform1i(program.hasMatAmbient, material && material->HasAmbient());
        gl.glUniform3f(program.matAmbient, ambient.r, ambient.g, ambient.b);
        gl.glUniform3f(program.emissive, emissive.r, emissive.g, emissive.b);
        gl.glUniform3f(program.specular, specular.r, specular.g, specular.b);
        gl.glUniform1f(program.power, material ? material->GetPower() : 0.0f);
    }

    const bool textured = batch.texture != nullptr;
    gl.glUniform1i(program.textured, textured);
    if (textured) {
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, TextureFor(batch.texture));
    }
    if (batch.mode == GL_TRIANGLES)
        gl.glEnable(GL_CULL_FACE);
    else
        gl.glDisable(GL_CULL_FACE);
    gl.glBindVertexArray(item.buffer->vao);
    gl.glDrawArrays(batch.mode, GLint(batch.first), GLsizei(batch.count));
}

void Renderer::SetFrameUniforms(const Program& program, const float* projection, const Matrix& view,
                                const Vector& eye, const Lights& lights)
{
    auto& gl = m_context.Gl();
    program.program->bind();
    gl.glUniformMatrix4fv(program.proj, 1, GL_FALSE, projection);
    gl.glUniformMatrix4fv(program.view, 1, GL_FALSE, Gl(view));
    gl.glUniform1i(program.texture, 0);
    gl.glUniform3f(program.camera, eye.x, eye.y, eye.z);
    gl.glUniform3f(program.ambient, lights.ambient.x, lights.ambient.y, lights.ambient.z);
    gl.glUniform1i(program.dirCount, lights.dirCount);
    gl.glUniform1i(program.pointCount, lights.pointCount);
    gl.glUniform3fv(program.dirDirection, kMaxLights, &lights.dirDirection[0].x);
    gl.glUniform3fv(program.dirColor, kMaxLights, &lights.dirColor[0].x);
    gl.glUniform3fv(program.pointPosition, kMaxLights, &lights.pointPosition[0].x);
    gl.glUniform3fv(program.pointColor, kMaxLights, &lights.pointColor[0].x);
}

Result Renderer::Render(const Viewport& viewport, const Frame& root)
{
    auto& gl = m_context.Gl();
    const auto camera = viewport.GetCamera();
    const Matrix view = RigidInverse(camera->GetWorldTransform());

    Lights lights;
    CollectLights(*camera->GetScene(), Matrix{}, lights);

    std::vector<DrawItem> opaque, translucent;
    const auto parent = root.GetParent();
    Collect(root, parent ? parent->GetWorldTransform() : Matrix{}, view, opaque, translucent);

    const int deviceHeight = viewport.GetDevice()->GetHeight();
    gl.glViewport(viewport.GetX(), deviceHeight - viewport.GetY() - viewport.GetHeight(), viewport.GetWidth(),
                  viewport.GetHeight());

    float projection[16];
    viewport.ProjectionMatrixGL(projection);
    const Matrix cameraWorld = camera->GetWorldTransform();
    const Vector eye{cameraWorld.m[3][0], cameraWorld.m[3][1], cameraWorld.m[3][2]};
    SetFrameUniforms(m_unlit, projection, view, eye, lights);
    SetFrameUniforms(m_lit, projection, view, eye, lights);
    const Program* current = nullptr;

    // Front faces are clockwise on the screen, as in the left-handed original.
    gl.glFrontFace(GL_CW);
    gl.glCullFace(GL_BACK);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LEQUAL);
    // Solid faces sit a little behind lines drawn on them (a wire grid over a picture).
    gl.glEnable(GL_POLYGON_OFFSET_FILL);
    gl.glPolygonOffset(1.0f, 1.0f);
    // The frame's alpha stays opaque so that the read-back image shows what was drawn.
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

    gl.glDisable(GL_BLEND);
    gl.glDepthMask(GL_TRUE);
    for (const DrawItem& item : opaque)
        Draw(item, current);

    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glDepthMask(GL_FALSE);
    for (const DrawItem& item : translucent)
        Draw(item, current);

    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBindVertexArray(0);
    if (current)
        current->program->release();
    Evict();
    return OK;
}

namespace {
// Removes the entries whose objects are gone, freeing their GL objects with `free`.
template <typename Map, typename Free>
void EraseExpired(Map& map, Free free)
{
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.owner.expired()) {
            free(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace

void Renderer::FreeBuffer(GpuBuffer& buffer)
{
    auto& gl = m_context.Gl();
    gl.glDeleteBuffers(1, &buffer.vbo);
    gl.glDeleteVertexArrays(1, &buffer.vao);
}

void Renderer::Evict()
{
    EraseExpired(m_meshes, [this](GpuBuffer& buffer) { FreeBuffer(buffer); });
    EraseExpired(m_groups, [this](GpuBuffer& buffer) { FreeBuffer(buffer); });
    EraseExpired(m_textures, [this](GpuTexture& texture) { m_context.Gl().glDeleteTextures(1, &texture.id); });
}

} // namespace rm
