#include "platform/rm/Renderer.h"

#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/GlContext.h"
#include "platform/rm/MarkerSet.h"
#include "platform/rm/Material.h"
#include "platform/rm/Texture.h"
#include "platform/rm/Viewport.h"
#include "platform/rm/Visual.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <optional>
#include <tuple>

namespace rm {
namespace {

constexpr int kMaxLights = 8;
constexpr std::uint32_t kNone = UINT32_MAX;
// Beyond these a patch is not worth it: the buffer is built again.
constexpr std::size_t kMaxBatches = 256;
constexpr std::size_t kUnindexedFaces = 4096;
// Marker rows are drawn a chunk of this many rows per copy of the index range: few copies (each
// costs a software renderer a pass of its own), and an index range that stays small.
constexpr std::uint32_t kChunkRows = 1024;
// Texture units of a marker set's row buffers (unit 0 is the faces' texture).
constexpr int kRowPlacesUnit = 1, kRowColorsUnit = 2;

// Light is worked out per vertex. A flat face's corners all carry the face's normal and the
// result of one corner is used across the face (`flat`), so it is lit once; gouraud faces
// interpolate their corners' light. The fragment stage only colours and textures. Light counts
// are compiled in, so the loops have fixed lengths, and so is whether the material shines
// (SPECULAR): without a specular term no vertex works out a highlight or the way to the eye.
// Lights and the eye come in the drawn buffer's own coordinates (frames only turn and move, so
// angles and distances are the same there): no vertex is carried into the world. Normals are
// unit when written, or zero for a face that no light reaches.
const char* const kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec2 aUV;
#if INSTANCED
// Marker rows, read by number: each copy of the drawn index range is ROWS rows, vertex v of a
// copy is corner v % uCornerCount of its row v / uCornerCount. A row's place is xyz, w is 0 for
// a hidden row (its triangles then have no area); its colour is bytes.
uniform samplerBuffer uRowPlaces;
uniform samplerBuffer uRowColors;
uniform vec3 uCorners[MAX_CORNERS];
uniform int uCornerCount;
uniform int uFirstRow;
#endif
// DOTS: a point per row instead, the row's number the vertex's attribute (a hidden row's point
// is put beyond the back plane).
#if DOTS
layout(location = 4) in int aRow;
#endif
uniform mat4 uModelViewProj;
// The back pass: a back is lit as its front would be where it faces (its normals turned round).
uniform int uBackSide;
// Opaque untextured faces carry no alpha to the fragment stage: the frame's alpha is not written.
#if OPAQUE && !TEXTURED
INTERP out vec3 vColor;
#else
INTERP out vec4 vColor;
#endif
#if TEXTURED
out vec2 vUV;
#endif
#if LIT
#if TEXTURED
INTERP out vec3 vAdd;
#endif
uniform vec3 uDirDirection[DIRS + 1];
uniform vec3 uDirColor[DIRS + 1];
uniform vec3 uPointPosition[POINTS + 1];
uniform vec3 uPointColor[POINTS + 1];
// The scene's ambient light where it falls on the face colour (none when the material has an
// ambient colour of its own), and what the material adds: its ambient colour lit by the
// ambient light, and its glow.
uniform vec3 uAmbientOnColor;
uniform vec3 uAdd;
#if SPECULAR
uniform vec3 uCamera;
uniform vec3 uSpecular;
uniform float uPower;
#endif

void addLight(vec3 n, vec3 toLight, vec3 toEye, vec3 color, inout vec3 diffuse, inout vec3 specular)
{
    float d = max(dot(n, toLight), 0.0);
    diffuse += d * color;
#if SPECULAR
    if (d > 0.0)
        specular += pow(max(dot(n, normalize(toLight + toEye)), 0.0), uPower) * color;
#endif
}
#endif

void main()
{
#if DOTS
    int row = aRow;
    vec4 place = texelFetch(uRowPlaces, row);
    vec3 pos = place.xyz;
    vec4 color = texelFetch(uRowColors, row);
#elif INSTANCED
    int row = uFirstRow + gl_InstanceID * ROWS + gl_VertexID / uCornerCount;
    vec4 place = texelFetch(uRowPlaces, row);
    vec3 pos = place.xyz + uCorners[gl_VertexID % uCornerCount] * place.w;
    vec4 color = texelFetch(uRowColors, row);
#else
    vec3 pos = aPos;
    vec4 color = aColor;
#endif
    gl_Position = uModelViewProj * vec4(pos, 1.0);
#if DOTS
    if (place.w == 0.0)
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0); // clipped: a point goes with its centre
#endif
#if TEXTURED
    vUV = aUV;
#endif
#if LIT
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
#if SPECULAR
    vec3 toEye = normalize(uCamera - pos);
#else
    vec3 toEye = vec3(0.0);
#endif
    vec3 normal = uBackSide != 0 ? -aNormal : aNormal;
    for (int i = 0; i < DIRS; ++i)
        addLight(normal, uDirDirection[i], toEye, uDirColor[i], diffuse, specular);
    for (int i = 0; i < POINTS; ++i)
        addLight(normal, normalize(uPointPosition[i] - pos), toEye, uPointColor[i], diffuse, specular);
    // colour * texture * mul + add
    vec3 mul = diffuse + uAmbientOnColor;
#if SPECULAR
    vec3 add = uAdd + specular * uSpecular;
#else
    vec3 add = uAdd;
#endif
#if TEXTURED
    vColor = vec4(color.rgb * mul, color.a);
    vAdd = add;
#else
#if OPAQUE
    vColor = min(color.rgb * mul + add, vec3(1.0));
#else
    vColor = vec4(min(color.rgb * mul + add, vec3(1.0)), color.a);
#endif
#endif
#else
#if OPAQUE && !TEXTURED
    vColor = color.rgb;
#else
    vColor = color;
#endif
#endif
}
)";

const char* const kFragmentShader = R"(
#if OPAQUE && !TEXTURED
INTERP in vec3 vColor;
#else
INTERP in vec4 vColor;
#endif
#if TEXTURED
in vec2 vUV;
uniform sampler2D uTexture;
#if LIT
INTERP in vec3 vAdd;
#endif
#endif
out vec4 fragColor;
// The back of a one-sided face (the back pass): the colour it would have in front darkened,
// tinted and hatched.
uniform int uBackSide;

void main()
{
#if OPAQUE && !TEXTURED
    vec4 c = vec4(vColor, 1.0);
#else
    vec4 c = vColor;
#endif
#if TEXTURED
    c *= texture(uTexture, vUV);
#if LIT
    c.rgb = min(c.rgb + vAdd, vec3(1.0));
#endif
#endif
    if (uBackSide != 0) {
        c.rgb = c.rgb * 0.35 + vec3(0.14, 0.02, 0.18);
        if (mod(gl_FragCoord.x + gl_FragCoord.y, 6.0) < 2.0)
            c.rgb *= 0.4;
    }
    fragColor = c;
}
)";

// Vertex attributes in buffer order: position (3 floats), colour (4 bytes), then when the
// layout has them the unit normal (4 normalised shorts) and texture coordinates (2 floats).
constexpr std::uint32_t kColorOffset = 12, kNormalOffset = 16;

// Faces drawn the same way that look the same share a batch, even when their materials are
// distinct objects.
using BatchKey = std::tuple<unsigned, bool, bool, std::array<float, 11>, bool, const Texture*, bool>;

unsigned ModeOf(Quality quality)
{
    const std::uint32_t fill = quality & FILL_MASK;
    return fill == FILL_WIREFRAME ? GL_LINES : fill == FILL_POINTS ? GL_POINTS : GL_TRIANGLES;
}

bool Translucent(const FaceRecord& face) { return (face.GetColor() >> 24) < 255; }

BatchKey KeyOf(const Material* mat, const Texture* texture, bool translucent, unsigned mode, bool lit, bool smooth)
{
    std::array<float, 11> m{};
    if (mat) {
        const ColorRGB s = mat->GetSpecular(), e = mat->GetEmissive(), a = mat->GetAmbient();
        m = {mat->GetPower(), s.r, s.g, s.b, e.r, e.g, e.b, a.r, a.g, a.b, mat->HasAmbient() ? 1.0f : 0.0f};
    }
    return {mode, lit, smooth, m, mat != nullptr, texture, translucent};
}

// Whether a material adds a specular highlight.
bool Shines(const Material* material)
{
    return material && material->GetPower() > 0.0f && !(material->GetSpecular() == ColorRGB{});
}

bool FaceUsable(const FaceRecord& face, std::size_t vertexCount, std::size_t normalCount)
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

// a * b for column-major 4 x 4 matrices.
std::array<float, 16> Multiply(const float* a, const float* b)
{
    std::array<float, 16> out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            out[std::size_t(col * 4 + row)] = sum;
        }
    return out;
}

// A normal component as a normalised short; a broken (not finite) one lights nothing.
std::int16_t Snorm16(float x)
{
    return std::isfinite(x) ? static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f)) : 0;
}

// Writes the vertices one visual's faces contribute in a buffer's layout.
class FaceWriter {
public:
    // `everyFace`: the writer is to write all of the visual's faces (a build, not a patch), so
    // each normal is packed once beforehand instead of once per corner that names it.
    FaceWriter(const Visual& visual, std::uint32_t stride, bool normals, bool uvs, bool everyFace = false)
        : m_vertices(visual.Vertices()), m_normals(visual.Normals()), m_uvs(visual.TexCoords()),
          m_mode(ModeOf(visual.GetQuality())), m_flat((visual.GetQuality() & SHADE_MASK) == SHADE_FLAT),
          m_stride(stride), m_withNormals(normals), m_withUVs(uvs)
    {
        if (everyFace && m_withNormals && !m_flat) {
            m_packed.resize(m_normals.size());
            for (std::size_t i = 0; i < m_normals.size(); ++i)
                m_packed[i] = Packed(m_normals[i]);
        }
    }

    // Writes `face` at `out`; returns the end of what was written.
    std::byte* Write(const FaceRecord& face, std::byte* out) const
    {
        const auto& corners = face.Corners();
        const Color c = face.GetColor();
        const bool perCorner = m_withNormals && !m_flat;
        const PackedNormal faceNormal =
            m_flat && m_withNormals ? Packed(PolygonNormal(face.corners, face.count, m_vertices)) : PackedNormal{};
        const auto put = [&](const FaceCorner& corner) {
            Put(out, corner.vertex, perCorner ? SmoothNormal(corner.normal) : faceNormal, c);
            out += m_stride;
        };
        if (m_mode == GL_TRIANGLES) {
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                put(corners[0]);
                put(corners[k]);
                put(corners[k + 1]);
            }
        } else if (m_mode == GL_LINES) {
            for (std::size_t k = 0; k < corners.size(); ++k) {
                put(corners[k]);
                put(corners[(k + 1) % corners.size()]);
            }
        } else {
            for (const FaceCorner& corner : corners)
                put(corner);
        }
        return out;
    }

    // Writes vertex `vertex` of a smooth mesh at `out` as every corner at it is drawn: with
    // normal `normal` (kNone: none) and colour `color`.
    void WriteVertex(std::byte* out, std::uint32_t vertex, std::uint32_t normal, Color color) const
    {
        Put(out, vertex, normal == kNone || !m_withNormals ? PackedNormal{} : SmoothNormal(normal), color);
    }

private:
    using PackedNormal = std::array<std::int16_t, 4>;
    static PackedNormal Packed(const Vector& normal)
    {
        const Vector n = VectorNormalize(normal);
        return {Snorm16(n.x), Snorm16(n.y), Snorm16(n.z), 0};
    }
    PackedNormal SmoothNormal(std::uint32_t normal) const
    {
        return m_packed.empty() ? Packed(m_normals[normal]) : m_packed[normal];
    }
    void Put(std::byte* out, std::uint32_t vertex, const PackedNormal& normal, Color c) const
    {
        const std::uint8_t rgba[4] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)};
        std::memcpy(out, &m_vertices[vertex], 12);
        std::memcpy(out + kColorOffset, rgba, 4);
        std::uint32_t at = kNormalOffset;
        if (m_withNormals) {
            std::memcpy(out + at, normal.data(), 8);
            at += 8;
        }
        if (m_withUVs)
            std::memcpy(out + at, &m_uvs[vertex], 8);
    }
    static_assert(sizeof(Vector) == 12 && sizeof(TexCoord) == 8 && sizeof(PackedNormal) == 8);
    std::vector<PackedNormal> m_packed; // per normal, when packed beforehand
    const std::vector<Vector>& m_vertices;
    const std::vector<Vector>& m_normals;
    const std::vector<TexCoord>& m_uvs;
    unsigned m_mode;
    bool m_flat;
    std::uint32_t m_stride;
    bool m_withNormals, m_withUVs;
};

// What changed between a group's members and its frame's visuals: members changed since they
// were written (`rewrite`), members no longer in the frame (`removed`), and the visuals added at
// the end (`appended`). Visuals are added at the end of a frame's list and deleted anywhere; a
// member that is still there keeps its place. False when so much changed that a build is better.
template <typename Member>
bool MemberEdits(const std::vector<Member>& members, std::span<const Visual* const> visuals,
                 std::vector<std::uint32_t>& rewrite, std::vector<std::uint32_t>& removed,
                 std::span<const Visual* const>& appended)
{
    constexpr std::size_t kMaxMemberEdits = 4096;
    std::size_t i = 0, j = 0;
    while (i < visuals.size() && j < members.size()) {
        if (members[j].visual == visuals[i]) {
            if (members[j].changes != visuals[i]->ChangeCount())
                rewrite.push_back(static_cast<std::uint32_t>(j));
            ++i;
            ++j;
        } else {
            removed.push_back(static_cast<std::uint32_t>(j++));
        }
        if (rewrite.size() + removed.size() > kMaxMemberEdits)
            return false;
    }
    for (; j < members.size(); ++j)
        removed.push_back(static_cast<std::uint32_t>(j));
    appended = visuals.subspan(i);
    return rewrite.size() + removed.size() + appended.size() <= kMaxMemberEdits;
}

// The look of a batch, as KeyOf gives it for a face.
template <class Batch>
BatchKey KeyOfBatch(const Batch& b)
{
    return KeyOf(b.material.get(), b.texture.get(), b.translucent, b.mode, b.lit, b.smooth);
}

// `count` more vertices or indices from `first`, in the look `key` of face `look`: added to the last
// batch when it ends at `first` in that look, else in a new batch. False when no batch may be added.
template <class Batch>
bool JoinBatch(std::vector<Batch>& batches, std::uint32_t first, std::uint32_t count, const BatchKey& key,
               const FaceRecord& look)
{
    Batch* last = batches.empty() ? nullptr : &batches.back();
    if (!last || last->first + last->count != first || KeyOfBatch(*last) != key) {
        if (batches.size() >= kMaxBatches)
            return false;
        batches.push_back(Batch::For(look, first, std::get<0>(key), std::get<1>(key), std::get<2>(key)));
        last = &batches.back();
    }
    last->count += count;
    return true;
}

// Points the bound vertex array's attributes into the bound buffer, laid out as `layout` says.
template <class Layout>
void PointAttributes(QOpenGLFunctions_3_3_Core& gl, const Layout& layout)
{
    const std::uint32_t stride = layout.Stride();
    const auto attribute = [&](GLuint index, bool on, GLint size, GLenum type, bool normalised, std::uint32_t offset) {
        if (!on) {
            gl.glDisableVertexAttribArray(index);
            return;
        }
        gl.glEnableVertexAttribArray(index);
        gl.glVertexAttribPointer(index, size, type, normalised ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                 reinterpret_cast<void*>(std::uintptr_t(offset)));
    };
    attribute(0, true, 3, GL_FLOAT, false, 0);
    attribute(1, true, 4, GL_UNSIGNED_BYTE, true, kColorOffset);
    attribute(2, layout.normals, 4, GL_SHORT, true, kNormalOffset);
    attribute(3, layout.uvs, 2, GL_FLOAT, false, kNormalOffset + (layout.normals ? 8 : 0));
}

// Gives `buffer` a vertex array, a vertex buffer of `vertexBytes` and an index buffer of
// `indexBytes` (their contents undefined), and leaves the three bound.
template <class Buffer>
void ReserveIndexed(QOpenGLFunctions_3_3_Core& gl, Buffer& buffer, std::size_t vertexBytes, std::size_t indexBytes)
{
    if (!buffer.vao)
        buffer.vao = GlObject::VertexArray(gl);
    if (!buffer.vbo)
        buffer.vbo = GlObject::Buffer(gl);
    if (!buffer.ebo)
        buffer.ebo = GlObject::Buffer(gl);
    gl.glBindVertexArray(buffer.vao.Id());
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo.Id());
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.ebo.Id());
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), nullptr, GL_DYNAMIC_DRAW);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes), nullptr, GL_DYNAMIC_DRAW);
}

// Room for what a growing buffer may get later, so that it is mostly patched.
std::size_t WithRoom(std::size_t total) { return total + total / 8 + 3 * 1024; }

// The first `bytes` of the buffer bound at `target`, to be written whole: mapped where the driver
// can (no copy of ours to fill and hand over), else a scratch copy given to the buffer at the end.
class BufferFill {
public:
    BufferFill(QOpenGLFunctions_3_3_Core& gl, GLenum target, std::size_t bytes) : m_gl(gl), m_target(target)
    {
        if (!bytes)
            return;
        m_data = static_cast<std::byte*>(
            gl.glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
        if (!m_data) {
            m_scratch.resize(bytes);
            m_data = m_scratch.data();
        }
    }
    BufferFill(const BufferFill&) = delete;
    BufferFill& operator=(const BufferFill&) = delete;
    // The target must still be bound to the same buffer.
    ~BufferFill()
    {
        if (!m_scratch.empty())
            m_gl.glBufferSubData(m_target, 0, GLsizeiptr(m_scratch.size()), m_scratch.data());
        else if (m_data)
            m_gl.glUnmapBuffer(m_target);
    }
    std::byte* Data() const { return m_data; }

private:
    QOpenGLFunctions_3_3_Core& m_gl;
    GLenum m_target;
    std::byte* m_data = nullptr;
    std::vector<std::byte> m_scratch;
};

// Vertex position and colour, the layout of an indexed group.
void PutVertex(std::byte* out, const Vector& v, const std::uint8_t (&rgba)[4])
{
    std::memcpy(out, &v, 12);
    std::memcpy(out + kColorOffset, rgba, 4);
}

} // namespace

// An unlit, untextured visual of triangles in one colour (a point marker): drawn by index, each
// of its vertices shaded once, where a vertex per triangle corner would shade each several times.
struct Renderer::IndexedShape {
    BatchKey key;
    FaceRecord look; // a face whose looks the batch takes
    std::uint32_t vertices = 0, indices = 0;
    Color colour = 0;

    // False for a visual that does not fit.
    bool Of(const Visual& visual)
    {
        const Quality quality = visual.GetQuality();
        if (ModeOf(quality) != GL_TRIANGLES || (quality & LIGHT_ON))
            return false;
        const bool smooth = (quality & SHADE_MASK) != SHADE_FLAT;
        *this = {};
        const std::size_t vertexCount = visual.Vertices().size(), normalCount = visual.Normals().size();
        const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
        for (std::size_t f = 0; f < faceCount; ++f) {
            const FaceRecord face = visual.FaceAt(f);
            if (!FaceUsable(face, vertexCount, normalCount))
                continue;
            if (face.GetTexture() || Translucent(face))
                return false;
            const auto k = KeyOf(face.GetMaterial().get(), nullptr, false, GL_TRIANGLES, false, smooth);
            if (!indices) {
                key = k;
                look = face;
                colour = face.GetColor();
            } else if (k != key || face.GetColor() != colour) {
                return false;
            }
            indices += static_cast<std::uint32_t>(CornersEmitted(face.count, GL_TRIANGLES));
        }
        // Without a face it draws nothing and needs no room.
        vertices = indices ? static_cast<std::uint32_t>(vertexCount) : 0;
        return true;
    }

    // Writes the visual's vertices at `out` and its triangles' indices, counted from `base`, at
    // `index`: the triangles of each face's fan, in the order a vertex per corner has them.
    void Write(const Visual& visual, std::uint32_t base, std::byte* out, std::uint32_t* index) const
    {
        if (!indices)
            return;
        const std::uint8_t rgba[4] = {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour),
                                      std::uint8_t(colour >> 24)};
        for (const Vector& v : visual.Vertices()) {
            PutVertex(out, v, rgba);
            out += 16;
        }
        const std::size_t vertexCount = visual.Vertices().size(), normalCount = visual.Normals().size();
        const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
        for (std::size_t f = 0; f < faceCount; ++f) {
            const FaceRecord face = visual.FaceAt(f);
            if (!FaceUsable(face, vertexCount, normalCount))
                continue;
            const auto& corners = face.Corners();
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                *index++ = base + corners[0].vertex;
                *index++ = base + corners[k].vertex;
                *index++ = base + corners[k + 1].vertex;
            }
        }
    }
};

static_assert(sizeof(Vector) == 3 * sizeof(float)); // light arrays go to GL as float triples

struct Renderer::Lights {
    int dirCount = 0, pointCount = 0;
    std::array<Vector, kMaxLights> dirDirection, dirColor, pointPosition, pointColor;
    Vector ambient;
};

Renderer::Batch Renderer::Batch::For(const FaceRecord& face, std::uint32_t first, unsigned mode, bool lit, bool smooth)
{
    Batch batch;
    batch.first = first;
    batch.mode = mode;
    batch.lit = lit;
    batch.smooth = smooth;
    batch.material = face.GetMaterial();
    batch.texture = face.GetTexture();
    batch.translucent = Translucent(face);
    return batch;
}

Renderer::Renderer(GlContext& context) : m_context(context) {}

Renderer::~Renderer()
{
    // Without the context current its objects cannot be freed (they go with it): forget them.
    if (!QOpenGLContext::currentContext()) {
        for (auto& [key, mesh] : m_meshes) {
            mesh.vao.Abandon();
            mesh.vbo.Abandon();
        }
        for (auto& [key, group] : m_groups) {
            group.vao.Abandon();
            group.vbo.Abandon();
            group.ebo.Abandon();
        }
        for (auto& [key, texture] : m_textures)
            texture.texture.Abandon();
    }
}

bool Renderer::Init(QString& error)
{
    // The start-up scene is unlit and untextured; the other programs are made when first drawn.
    return ProgramFor({}, error) != nullptr;
}

Renderer::Program* Renderer::ProgramFor(const ProgramKey& key, QString& error)
{
    const auto found = m_programs.find(key);
    if (found != m_programs.end())
        return &found->second;
    Program program;
    program.program = std::make_unique<QOpenGLShaderProgram>();
    QOpenGLShaderProgram& p = *program.program;
    const QByteArray header = QStringLiteral("#version 330 core\n#define LIT %1\n#define TEXTURED %2\n"
                                             "#define INTERP %3\n#define DIRS %4\n#define POINTS %5\n"
                                             "#define SPECULAR %6\n#define INSTANCED %7\n#define ROWS %8\n"
                                             "#define MAX_CORNERS %9\n#define OPAQUE %10\n#define DOTS %11\n")
                                  .arg(int(key.lit))
                                  .arg(int(key.textured))
                                  .arg(key.smooth ? QStringLiteral("smooth") : QStringLiteral("flat"))
                                  .arg(key.dirCount)
                                  .arg(key.pointCount)
                                  .arg(int(key.specular))
                                  .arg(int(key.instanced))
                                  .arg(kChunkRows)
                                  .arg(MarkerSet::kMaxCorners)
                                  .arg(int(key.opaque))
                                  .arg(int(key.dots))
                                  .toLatin1();
    if (!p.addShaderFromSourceCode(QOpenGLShader::Vertex, header + kVertexShader)
        || !p.addShaderFromSourceCode(QOpenGLShader::Fragment, header + kFragmentShader) || !p.link()) {
        error = QStringLiteral("the renderer's shaders do not build: %1").arg(p.log());
        return nullptr;
    }
    // Names not used by a variant have no location; setting those does nothing.
    program.modelViewProj = p.uniformLocation("uModelViewProj");
    program.texture = p.uniformLocation("uTexture");
    program.camera = p.uniformLocation("uCamera");
    program.dirDirection = p.uniformLocation("uDirDirection");
    program.dirColor = p.uniformLocation("uDirColor");
    program.pointPosition = p.uniformLocation("uPointPosition");
    program.pointColor = p.uniformLocation("uPointColor");
    program.ambientOnColor = p.uniformLocation("uAmbientOnColor");
    program.add = p.uniformLocation("uAdd");
    program.specular = p.uniformLocation("uSpecular");
    program.power = p.uniformLocation("uPower");
    program.rowPlaces = p.uniformLocation("uRowPlaces");
    program.rowColors = p.uniformLocation("uRowColors");
    program.corners = p.uniformLocation("uCorners");
    program.cornerCount = p.uniformLocation("uCornerCount");
    program.firstRow = p.uniformLocation("uFirstRow");
    program.backSide = p.uniformLocation("uBackSide");
    return &m_programs.emplace(key, std::move(program)).first->second;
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

std::size_t Renderer::PlanBatches(std::span<const Visual* const> visuals, std::vector<std::size_t>& faceBatch,
                                  std::vector<Batch>& batches, Layout& layout)
{
    std::map<BatchKey, std::size_t> batchOf;
    faceBatch.reserve(std::accumulate(visuals.begin(), visuals.end(), std::size_t(0),
                                      [](std::size_t n, const Visual* v) { return n + std::size_t(v->GetFaceCount()); }));
    FaceRecord previous;
    bool havePrevious = false;
    const Visual* previousVisual = nullptr;
    for (const Visual* visual : visuals) {
        const unsigned mode = ModeOf(visual->GetQuality());
        const bool lit = (visual->GetQuality() & LIGHT_ON) != 0;
        const bool smooth = (visual->GetQuality() & SHADE_MASK) != SHADE_FLAT;
        const auto faceCount = static_cast<std::size_t>(visual->GetFaceCount());
        for (std::size_t f = 0; f < faceCount; ++f) {
            const FaceRecord face = visual->FaceAt(f);
            if (!FaceUsable(face, visual->Vertices().size(), visual->Normals().size())) {
                faceBatch.push_back(SIZE_MAX);
                continue;
            }
            // Neighbouring faces mostly look alike: skip the lookup when this one does.
            if (!faceBatch.empty() && faceBatch.back() != SIZE_MAX && havePrevious
                && previous.GetMaterial() == face.GetMaterial() && previous.GetTexture() == face.GetTexture()
                && Translucent(previous) == Translucent(face) && previousVisual == visual) {
                const std::size_t b = faceBatch.back();
                faceBatch.push_back(b);
                batches[b].count += static_cast<std::uint32_t>(CornersEmitted(face.Corners().size(), mode));
                previous = face;
                continue;
            }
            previous = face;
            havePrevious = true;
            previousVisual = visual;
            const auto key = KeyOf(face.GetMaterial().get(), face.GetTexture().get(), Translucent(face), mode, lit, smooth);
            const auto [it, added] = batchOf.try_emplace(key, batches.size());
            if (added) {
                batches.push_back(Batch::For(face, 0, mode, lit, smooth));
                layout.normals = layout.normals || lit;
                layout.uvs = layout.uvs || face.GetTexture();
            }
            faceBatch.push_back(it->second);
            batches[it->second].count += static_cast<std::uint32_t>(CornersEmitted(face.Corners().size(), mode));
        }
    }
    std::size_t total = 0;
    for (Batch& batch : batches) {
        batch.first = static_cast<std::uint32_t>(total);
        total += batch.count;
    }
    return total;
}

void Renderer::Build(GpuBuffer& buffer, std::span<const Visual* const> visuals, std::vector<std::uint32_t>* faceFirst,
                     bool roomToGrow, std::vector<GroupMember>* members)
{
    auto& gl = m_context.Gl();

    std::vector<std::size_t> faceBatch;
    std::vector<Batch> batches;
    Layout layout;
    const std::size_t total = PlanBatches(visuals, faceBatch, batches, layout);
    std::vector<std::size_t> next(batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b)
        next[b] = batches[b].first;

    if (!buffer.vao)
        buffer.vao = GlObject::VertexArray(gl);
    if (!buffer.vbo)
        buffer.vbo = GlObject::Buffer(gl);
    gl.glBindVertexArray(buffer.vao.Id());
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo.Id());
    const std::uint32_t stride = layout.Stride();
    const std::size_t capacity = roomToGrow ? WithRoom(total) : total;
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * stride), nullptr, GL_DYNAMIC_DRAW);

    // Second pass: every face's vertices at its batch's next free place, written straight
    // into the buffer's memory.
    if (faceFirst)
        faceFirst->assign(faceBatch.size(), kNone);
    std::optional<BufferFill> fill(std::in_place, gl, GL_ARRAY_BUFFER, total * stride);
    std::byte* const data = fill->Data();
    std::size_t faceIndex = 0;
    Box box;
    bool haveBox = false;
    if (members)
        members->clear();
    for (const Visual* visual : visuals) {
        const FaceWriter writer(*visual, stride, layout.normals, layout.uvs, true);
        GroupMember member{visual, visual->ChangeCount(), 0, 0, 0};
        bool first = true;
        const auto faceCount = static_cast<std::size_t>(visual->GetFaceCount());
        for (std::size_t f = 0; f < faceCount; ++f) {
            const std::size_t b = faceBatch[faceIndex++];
            if (b == SIZE_MAX)
                continue;
            if (first) {
                member.batch = static_cast<std::uint32_t>(b);
                member.first = static_cast<std::uint32_t>(next[b]);
                first = false;
            } else if (member.batch != b) {
                member.count = kNone;
            }
            if (faceFirst)
                (*faceFirst)[faceIndex - 1] = static_cast<std::uint32_t>(next[b]);
            const std::size_t end = std::size_t(writer.Write(visual->FaceAt(f), data + next[b] * stride) - data) / stride;
            if (member.count != kNone)
                member.count += static_cast<std::uint32_t>(end - next[b]);
            next[b] = end;
        }
        if (members)
            members->push_back(member);
        Box own;
        if (Succeeded(visual->GetBox(own))) {
            if (!haveBox)
                box = own;
            box.min = {std::min(box.min.x, own.min.x), std::min(box.min.y, own.min.y), std::min(box.min.z, own.min.z)};
            box.max = {std::max(box.max.x, own.max.x), std::max(box.max.y, own.max.y), std::max(box.max.z, own.max.z)};
            haveBox = true;
        }
    }
    fill.reset();

    PointAttributes(gl, layout);
    gl.glBindVertexArray(0);

    buffer.centre = haveBox ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
    buffer.batches = std::move(batches);
    buffer.layout = layout;
    buffer.used = static_cast<std::uint32_t>(total);
    buffer.capacity = static_cast<std::uint32_t>(capacity);
    ++m_bufferBuilds;
}

namespace {
// Gives each vertex of `face` the normal and colour of its corners there; false when a vertex
// already has others (with `normals` false only colours count: nothing lit is drawn). Vertices
// given theirs now are added to `named` when given.
bool AgreeAtVertices(const FaceRecord& face, const std::vector<Vector>& normalValues, bool normals,
                     std::vector<std::uint32_t>& vertexNormal, std::vector<Color>& vertexColor,
                     std::vector<std::uint32_t>* named)
{
    const Color color = face.GetColor();
    for (const FaceCorner& c : face.Corners()) {
        std::uint32_t& normal = vertexNormal[c.vertex];
        if (normal == kNone) {
            normal = c.normal;
            vertexColor[c.vertex] = color;
            if (named)
                named->push_back(c.vertex);
        } else if (vertexColor[c.vertex] != color
                   || (normals && normal != c.normal
                       && std::memcmp(&normalValues[normal], &normalValues[c.normal], sizeof(Vector)) != 0)) {
            return false;
        }
    }
    return true;
}

// Face `face`'s triangles, as the fan a vertex per corner has them, naming its vertices.
std::uint32_t* PutFan(const FaceRecord& face, std::uint32_t* out)
{
    const auto& corners = face.Corners();
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        *out++ = corners[0].vertex;
        *out++ = corners[k].vertex;
        *out++ = corners[k + 1].vertex;
    }
    return out;
}
} // namespace

// A smooth mesh's corners at a vertex mostly carry the same normal and colour (an imported mesh's
// always do): then its vertices are written once each, and its triangles name them. That is a
// sixth of the memory of a vertex per corner for a grid of quads, and each vertex is shaded once.
bool Renderer::BuildShared(GpuMesh& mesh, const Visual& visual)
{
    const Quality quality = visual.GetQuality();
    const bool lit = (quality & LIGHT_ON) != 0, smooth = (quality & SHADE_MASK) != SHADE_FLAT;
    // A lit flat face's corners carry the face's own normal, which no shared vertex can.
    if (!m_shareVertices || ModeOf(quality) != GL_TRIANGLES || (lit && !smooth))
        return false;
    // Most meshes that disagree do so at their second face: this look comes first.
    const auto& vertices = visual.Vertices();
    std::vector<std::uint32_t> vertexNormal(vertices.size(), kNone);
    std::vector<Color> vertexColor(vertices.size(), 0);
    const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
    for (std::size_t f = 0; f < faceCount; ++f) {
        const FaceRecord face = visual.FaceAt(f);
        if (FaceUsable(face, vertices.size(), visual.Normals().size())
            && !AgreeAtVertices(face, visual.Normals(), lit, vertexNormal, vertexColor, nullptr))
            return false;
    }
    const Visual* const one[] = {&visual};
    std::vector<std::size_t> faceBatch;
    std::vector<Batch> batches;
    Layout layout;
    const std::size_t indexTotal = PlanBatches(one, faceBatch, batches, layout);

    auto& gl = m_context.Gl();
    const std::uint32_t stride = layout.Stride();
    const std::size_t vertexCapacity = WithRoom(vertices.size()), indexCapacity = WithRoom(indexTotal);
    ReserveIndexed(gl, mesh, vertexCapacity * stride, indexCapacity * 4);
    {
        const FaceWriter writer(visual, stride, layout.normals, layout.uvs);
        const BufferFill fill(gl, GL_ARRAY_BUFFER, vertices.size() * stride);
        for (std::size_t v = 0; v < vertices.size(); ++v)
            writer.WriteVertex(fill.Data() + v * stride, std::uint32_t(v), vertexNormal[v], vertexColor[v]);
    }
    mesh.faceFirst.assign(faceBatch.size(), kNone);
    {
        const BufferFill fill(gl, GL_ELEMENT_ARRAY_BUFFER, indexTotal * 4);
        auto* const indices = reinterpret_cast<std::uint32_t*>(fill.Data());
        std::vector<std::uint32_t> next(batches.size());
        for (std::size_t b = 0; b < batches.size(); ++b)
            next[b] = batches[b].first;
        for (std::size_t f = 0; f < faceBatch.size(); ++f) {
            if (faceBatch[f] == SIZE_MAX)
                continue;
            std::uint32_t& at = next[faceBatch[f]];
            mesh.faceFirst[f] = at;
            at = static_cast<std::uint32_t>(PutFan(visual.FaceAt(f), indices + at) - indices);
        }
    }
    PointAttributes(gl, layout);
    gl.glBindVertexArray(0);

    mesh.indexed = true;
    mesh.batches = std::move(batches);
    mesh.layout = layout;
    mesh.used = static_cast<std::uint32_t>(vertices.size());
    mesh.capacity = static_cast<std::uint32_t>(vertexCapacity);
    mesh.indexUsed = static_cast<std::uint32_t>(indexTotal);
    mesh.indexCapacity = static_cast<std::uint32_t>(indexCapacity);
    mesh.vertexNormal = std::move(vertexNormal);
    mesh.vertexColor = std::move(vertexColor);
    Box box;
    mesh.centre = Succeeded(visual.GetBox(box)) ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
    ++m_bufferBuilds;
    ++m_sharedBuilds;
    return true;
}

bool Renderer::Patch(GpuMesh& mesh, const Visual& visual)
{
    Visual::Edits edits;
    if (!visual.EditsSince(mesh.changes, edits))
        return false;
    const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
    const std::size_t vertexCount = visual.Vertices().size(), normalCount = visual.Normals().size();
    const std::size_t known = mesh.faceFirst.size();
    // A face left out for naming a vertex that did not exist may be drawable now.
    if (faceCount < known || (mesh.undrawn && (vertexCount != mesh.vertexCount || normalCount != mesh.normalCount)))
        return false;

    // Faces to draw at the end: the new ones, and old ones that were not drawn and got corners.
    // A drawn face that got corners no longer fits its place.
    std::vector<std::uint32_t> append;
    for (const std::uint32_t f : edits.faces) {
        if (f >= known)
            break; // sorted: the rest are new faces, taken below
        if (mesh.faceFirst[f] != kNone)
            return false;
        append.push_back(f);
    }
    for (std::size_t f = known; f < faceCount; ++f)
        append.push_back(static_cast<std::uint32_t>(f));

    if (mesh.indexed && vertexCount > mesh.capacity)
        return false;

    // Faces to write again in place: the drawn ones at a moved vertex (an indexed mesh writes the
    // vertex alone).
    std::vector<std::uint32_t> rewrite;
    if (!edits.vertices.empty() && !mesh.indexed) {
        if (known - mesh.indexedFaces > kUnindexedFaces || mesh.facesAtStart.empty()) {
            // Which faces use each vertex, as offsets into one list.
            mesh.facesAtStart.assign(mesh.vertexCount + 1, 0);
            for (std::size_t f = 0; f < known; ++f)
                for (const FaceCorner& c : visual.FaceAt(f).Corners())
                    if (c.vertex < mesh.vertexCount)
                        ++mesh.facesAtStart[c.vertex + 1];
            std::partial_sum(mesh.facesAtStart.begin(), mesh.facesAtStart.end(), mesh.facesAtStart.begin());
            mesh.facesAt.resize(mesh.facesAtStart.back());
            std::vector<std::uint32_t> fill(mesh.facesAtStart.begin(), mesh.facesAtStart.end() - 1);
            for (std::size_t f = 0; f < known; ++f)
                for (const FaceCorner& c : visual.FaceAt(f).Corners())
                    if (c.vertex < mesh.vertexCount)
                        mesh.facesAt[fill[c.vertex]++] = static_cast<std::uint32_t>(f);
            mesh.indexedFaces = known;
        }
        for (const std::uint32_t v : edits.vertices) {
            if (v + 1 < mesh.facesAtStart.size())
                rewrite.insert(rewrite.end(), mesh.facesAt.begin() + mesh.facesAtStart[v],
                               mesh.facesAt.begin() + mesh.facesAtStart[v + 1]);
            for (std::size_t f = mesh.indexedFaces; f < known; ++f)
                for (const FaceCorner& c : visual.FaceAt(f).Corners())
                    if (c.vertex == v)
                        rewrite.push_back(static_cast<std::uint32_t>(f));
        }
        std::erase_if(rewrite, [&](std::uint32_t f) { return mesh.faceFirst[f] == kNone; });
        std::sort(rewrite.begin(), rewrite.end());
        rewrite.erase(std::unique(rewrite.begin(), rewrite.end()), rewrite.end());
    }

    // Plan the new faces' places before anything is changed: each goes to the end, joining
    // the last batch when it looks the same. An indexed mesh counts indices, and its new faces'
    // vertices take their normal and colour (or must have the ones they have).
    const Quality quality = visual.GetQuality();
    const unsigned mode = ModeOf(quality);
    const bool lit = (quality & LIGHT_ON) != 0;
    const bool smooth = (quality & SHADE_MASK) != SHADE_FLAT;
    std::vector<Batch> batches = mesh.batches;
    std::uint32_t used = mesh.indexed ? mesh.indexUsed : mesh.used, undrawn = mesh.undrawn;
    const std::uint32_t capacity = mesh.indexed ? mesh.indexCapacity : mesh.capacity;
    std::vector<std::uint32_t> named;
    if (mesh.indexed) {
        mesh.vertexNormal.resize(vertexCount, kNone);
        mesh.vertexColor.resize(vertexCount, 0);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placed; // face, first vertex (or index)
    for (const std::uint32_t f : append) {
        const FaceRecord face = visual.FaceAt(f);
        if (!FaceUsable(face, vertexCount, normalCount)) {
            undrawn += face.Corners().size() >= 3;
            continue;
        }
        if ((lit && !mesh.layout.normals) || (face.GetTexture() && !mesh.layout.uvs))
            return false;
        const auto count = static_cast<std::uint32_t>(CornersEmitted(face.Corners().size(), mode));
        if (count > capacity - used)
            return false;
        const auto key = KeyOf(face.GetMaterial().get(), face.GetTexture().get(), Translucent(face), mode, lit, smooth);
        if (!JoinBatch(batches, used, count, key, face))
            return false;
        if (mesh.indexed
            && !AgreeAtVertices(face, visual.Normals(), mesh.layout.normals, mesh.vertexNormal, mesh.vertexColor, &named))
            return false; // built again, its vertices' looks with it
        placed.emplace_back(f, used);
        used += count;
    }

    auto& gl = m_context.Gl();
    gl.glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo.Id());
    const std::uint32_t stride = mesh.layout.Stride();
    const FaceWriter writer(visual, stride, mesh.layout.normals, mesh.layout.uvs);
    mesh.faceFirst.resize(faceCount, kNone);
    if (mesh.indexed) {
        // The vertices moved or named by a new face, in runs of neighbours; the new faces'
        // triangles in one run at the end of the indices.
        named.insert(named.end(), edits.vertices.begin(), edits.vertices.end());
        std::erase_if(named, [&](std::uint32_t v) { return v >= vertexCount; });
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        std::vector<std::byte> data;
        for (std::size_t i = 0; i < named.size();) {
            std::size_t end = i + 1;
            while (end < named.size() && named[end] == named[end - 1] + 1)
                ++end;
            data.resize((end - i) * stride);
            for (std::size_t k = i; k < end; ++k)
                writer.WriteVertex(data.data() + (k - i) * stride, named[k], mesh.vertexNormal[named[k]],
                                   mesh.vertexColor[named[k]]);
            gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(std::size_t(named[i]) * stride), GLsizeiptr(data.size()),
                               data.data());
            i = end;
        }
        if (!placed.empty()) {
            std::vector<std::uint32_t> indices(used - placed.front().second);
            for (const auto& [f, first] : placed) {
                PutFan(visual.FaceAt(f), indices.data() + (first - placed.front().second));
                mesh.faceFirst[f] = first;
            }
            gl.glBindVertexArray(mesh.vao.Id()); // which holds the index buffer's binding
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo.Id());
            gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(std::size_t(placed.front().second) * 4),
                               GLsizeiptr(indices.size() * 4), indices.data());
            gl.glBindVertexArray(0);
        }
    } else {
        // Write: runs of neighbouring faces in one call each.
        std::vector<std::byte> data;
        std::uint32_t runFirst = 0, runEnd = 0;
        const auto flush = [&] {
            if (!data.empty())
                gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(std::size_t(runFirst) * stride), GLsizeiptr(data.size()),
                                   data.data());
            data.clear();
        };
        const auto write = [&](std::uint32_t f, std::uint32_t first) {
            const FaceRecord face = visual.FaceAt(f);
            if (first != runEnd || data.empty()) {
                flush();
                runFirst = first;
            }
            const auto count = static_cast<std::uint32_t>(CornersEmitted(face.Corners().size(), mode));
            const std::size_t at = data.size();
            data.resize(at + std::size_t(count) * stride);
            writer.Write(face, data.data() + at);
            runEnd = first + count;
        };
        for (const std::uint32_t f : rewrite)
            write(f, mesh.faceFirst[f]);
        for (const auto& [f, first] : placed) {
            write(f, first);
            mesh.faceFirst[f] = first;
        }
        flush();
    }

    mesh.batches = std::move(batches);
    if (mesh.indexed) {
        mesh.indexUsed = used;
        mesh.used = static_cast<std::uint32_t>(vertexCount);
    } else {
        mesh.used = used;
    }
    mesh.undrawn = undrawn;
    mesh.vertexCount = vertexCount;
    mesh.normalCount = normalCount;
    Box box;
    mesh.centre = Succeeded(visual.GetBox(box)) ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
    ++m_bufferBuilds;
    ++m_bufferPatches;
    return true;
}

const Renderer::GpuBuffer& Renderer::MeshFor(const std::shared_ptr<Visual>& visual)
{
    if (const MarkerSet* set = visual->AsMarkerSet())
        return MarkersFor(visual, *set);
    GpuMesh& mesh = m_meshes[visual.get()];
    const bool same = mesh.owner.lock() == visual;
    if (!same || mesh.changes != visual->ChangeCount()) {
        if (!same || !Patch(mesh, *visual)) {
            if (!BuildShared(mesh, *visual)) {
                const Visual* one[] = {visual.get()};
                Build(mesh, one, &mesh.faceFirst, true);
                mesh.indexed = false;
                mesh.vertexNormal = {};
                mesh.vertexColor = {};
            }
            mesh.undrawn = 0;
            for (std::size_t f = 0; f < mesh.faceFirst.size(); ++f)
                mesh.undrawn += mesh.faceFirst[f] == kNone && visual->FaceAt(f).count >= 3;
            mesh.vertexCount = visual->Vertices().size();
            mesh.normalCount = visual->Normals().size();
            mesh.facesAtStart.clear();
            mesh.facesAt.clear();
            mesh.indexedFaces = 0;
        }
        mesh.owner = visual;
        mesh.changes = visual->ChangeCount();
    }
    return mesh;
}

namespace {

// A marker row as the draw reads it: its place and shown (w) as four floats in one buffer, its
// colour as four bytes (red first) in another.
constexpr std::size_t kPlaceBytes = 16, kColorBytes = 4;

void PutPlace(std::byte* out, const MarkerSet& set, std::uint32_t row)
{
    const Vector& p = set.Places()[row];
    const float place[4] = {p.x, p.y, p.z, set.Shown(row) ? 1.0f : 0.0f};
    std::memcpy(out, place, kPlaceBytes);
}

void PutColor(std::byte* out, const MarkerSet& set, std::uint32_t row)
{
    const Color c = set.RowColors()[row];
    const std::uint8_t rgba[4] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)};
    std::memcpy(out, rgba, kColorBytes);
}

} // namespace

const Renderer::GpuMarkers& Renderer::MarkersFor(const std::shared_ptr<Visual>& visual, const MarkerSet& set)
{
    GpuMarkers& markers = m_markerSets[visual.get()];
    const bool same = markers.owner.lock() == visual;
    if (same && markers.changes == visual->ChangeCount())
        return markers;
    std::vector<std::uint32_t> rows;
    // A few rows edited: those rows written in place.
    if (same && set.RowEditsSince(markers.changes, rows) && rows.size() <= set.RowCount() / 8 + 64) {
        auto& gl = m_context.Gl();
        const std::uint32_t window = RowWindow();
        std::byte place[kPlaceBytes], color[kColorBytes];
        for (const std::uint32_t r : rows) {
            PutPlace(place, set, r);
            PutColor(color, set, r);
            const auto& in = markers.windows[r / window];
            const std::size_t at = r % window;
            gl.glBindBuffer(GL_TEXTURE_BUFFER, in.places.Id());
            gl.glBufferSubData(GL_TEXTURE_BUFFER, GLintptr(at * kPlaceBytes), kPlaceBytes, place);
            gl.glBindBuffer(GL_TEXTURE_BUFFER, in.colors.Id());
            gl.glBufferSubData(GL_TEXTURE_BUFFER, GLintptr(at * kColorBytes), kColorBytes, color);
        }
        gl.glBindBuffer(GL_TEXTURE_BUFFER, 0);
        Box box;
        const bool boxed = Succeeded(set.GetBox(box));
        markers.centre = boxed ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
        ++m_bufferPatches;
    } else {
        BuildMarkers(markers, set);
    }
    markers.owner = visual;
    markers.changes = visual->ChangeCount();
    return markers;
}

void Renderer::BuildMarkers(GpuMarkers& markers, const MarkerSet& set)
{
    auto& gl = m_context.Gl();
    if (!markers.vao) {
        markers.vao = GlObject::VertexArray(gl);
        markers.ebo = GlObject::Buffer(gl);
    }
    // The rows, window by window; a window's buffers are made larger only when its rows outgrow them.
    const std::uint32_t rowCount = set.RowCount(), window = RowWindow();
    markers.windows.resize((rowCount + window - 1) / window);
    for (std::size_t k = 0; k < markers.windows.size(); ++k) {
        auto& in = markers.windows[k];
        const auto first = static_cast<std::uint32_t>(k * window);
        const std::uint32_t rows = std::min(window, rowCount - first);
        const bool grow = !in.places || rows > in.capacity;
        if (!in.places) {
            in.places = GlObject::Buffer(gl);
            in.colors = GlObject::Buffer(gl);
            in.placeTexture = GlObject::Texture(gl);
            in.colorTexture = GlObject::Texture(gl);
        }
        if (grow)
            in.capacity = static_cast<std::uint32_t>(std::min<std::size_t>(window, WithRoom(rows)));
        const auto fill = [&](const GlObject& buffer, const GlObject& texture, GLenum format, std::size_t rowBytes,
                              void (*put)(std::byte*, const MarkerSet&, std::uint32_t)) {
            gl.glBindBuffer(GL_TEXTURE_BUFFER, buffer.Id());
            if (grow)
                gl.glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(in.capacity * rowBytes), nullptr, GL_DYNAMIC_DRAW);
            {
                BufferFill out(gl, GL_TEXTURE_BUFFER, rows * rowBytes);
                for (std::uint32_t r = 0; r < rows; ++r)
                    put(out.Data() + r * rowBytes, set, first + r);
            }
            if (grow) {
                gl.glBindTexture(GL_TEXTURE_BUFFER, texture.Id());
                gl.glTexBuffer(GL_TEXTURE_BUFFER, format, buffer.Id());
                gl.glBindTexture(GL_TEXTURE_BUFFER, 0);
            }
        };
        fill(in.places, in.placeTexture, GL_RGBA32F, kPlaceBytes, &PutPlace);
        fill(in.colors, in.colorTexture, GL_RGBA8, kColorBytes, &PutColor);
    }
    gl.glBindBuffer(GL_TEXTURE_BUFFER, 0);

    // The index range of a chunk of rows: each row's corners numbered on from the last row's,
    // the shape's triangles as given, then those seen from outside again on their own.
    const auto& corners = set.Corners();
    const auto cornerCount = static_cast<std::uint32_t>(corners.size());
    const auto& triangles = set.Triangles();
    const auto& outside = set.SeenFromOutside();
    std::vector<std::uint32_t> indices;
    indices.reserve(kChunkRows * (triangles.size() + outside.size()) * 3);
    for (std::uint32_t r = 0; r < kChunkRows; ++r)
        for (const auto& t : triangles)
            indices.insert(indices.end(), {r * cornerCount + t[0], r * cornerCount + t[1], r * cornerCount + t[2]});
    for (std::uint32_t r = 0; r < kChunkRows; ++r)
        for (const std::uint32_t t : outside)
            for (const std::uint32_t c : triangles[t])
                indices.push_back(r * cornerCount + c);
    gl.glBindVertexArray(markers.vao.Id());
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, markers.ebo.Id());
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                    GL_STATIC_DRAW);
    gl.glBindVertexArray(0);
    markers.corners = corners;

    // Unlit and flat, as point markers are drawn, in the set's material. Counts are a chunk's.
    Batch batch;
    batch.mode = GL_TRIANGLES;
    batch.count = rowCount ? static_cast<std::uint32_t>(kChunkRows * triangles.size() * 3) : 0; // no rows: nothing to draw
    batch.material = set.GetMaterial();
    markers.batches.assign(1, batch);
    markers.outside = batch;
    markers.outside.first = static_cast<std::uint32_t>(kChunkRows * triangles.size() * 3);
    markers.outside.count = rowCount ? static_cast<std::uint32_t>(kChunkRows * outside.size() * 3) : 0;
    markers.dots = batch;
    markers.dots.mode = GL_POINTS;
    markers.dots.count = rowCount ? 1 : 0;
    Vector low = corners.front(), high = corners.front();
    for (const Vector& c : corners) {
        low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
    }
    markers.extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    markers.indexed = true;
    markers.instances = rowCount;
    markers.used = 0;
    markers.capacity = 0;
    Box box;
    markers.centre = Succeeded(set.GetBox(box)) ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
    ++m_bufferBuilds;
}

std::uint32_t Renderer::RowWindow()
{
    if (!m_rowWindow) {
        GLint texels = 0;
        m_context.Gl().glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
        const auto most = std::uint32_t(std::max(texels, 0));
        const std::uint32_t rows = m_rowWindowAsked ? std::min(m_rowWindowAsked, most) : most;
        m_rowWindow = std::max(kChunkRows, rows / kChunkRows * kChunkRows);
    }
    return m_rowWindow;
}

void Renderer::SetShareVertices(bool share)
{
    m_shareVertices = share;
    m_meshes.clear(); // drawn the other way from now on
}

void Renderer::SetRowWindow(std::uint32_t rows)
{
    m_rowWindowAsked = rows;
    m_rowWindow = 0;
    m_markerSets.clear(); // laid out for the old window
}

void Renderer::DrawRows(const GpuMarkers& markers, const Batch& batch, const Program& program)
{
    auto& gl = m_context.Gl();
    gl.glUniform1i(program.rowPlaces, kRowPlacesUnit);
    gl.glUniform1i(program.rowColors, kRowColorsUnit);
    gl.glUniform3fv(program.corners, GLsizei(markers.corners.size()), &markers.corners[0].x);
    gl.glUniform1i(program.cornerCount, GLint(markers.corners.size()));
    const std::uint32_t perRow = batch.count / kChunkRows, window = RowWindow();
    const auto* first = reinterpret_cast<void*>(std::uintptr_t(batch.first) * 4);
    for (std::size_t k = 0; k < markers.windows.size(); ++k) {
        const auto start = static_cast<std::uint32_t>(k * window);
        const std::uint32_t rows = std::min(window, markers.instances - start);
        BindRowWindow(markers, k);
        // Whole chunks, then what is left over.
        const std::uint32_t chunks = rows / kChunkRows, rest = rows % kChunkRows;
        if (chunks) {
            gl.glUniform1i(program.firstRow, 0);
            gl.glDrawElementsInstanced(batch.mode, GLsizei(batch.count), GL_UNSIGNED_INT, first, GLsizei(chunks));
        }
        if (rest) {
            gl.glUniform1i(program.firstRow, GLint(chunks * kChunkRows));
            gl.glDrawElementsInstanced(batch.mode, GLsizei(rest * perRow), GL_UNSIGNED_INT, first, 1);
        }
    }
}

void Renderer::BindRowWindow(const GpuMarkers& markers, std::size_t window)
{
    auto& gl = m_context.Gl();
    gl.glActiveTexture(GL_TEXTURE0 + kRowPlacesUnit);
    gl.glBindTexture(GL_TEXTURE_BUFFER, markers.windows[window].placeTexture.Id());
    gl.glActiveTexture(GL_TEXTURE0 + kRowColorsUnit);
    gl.glBindTexture(GL_TEXTURE_BUFFER, markers.windows[window].colorTexture.Id());
    gl.glActiveTexture(GL_TEXTURE0);
}

void Renderer::DrawDots(const GpuMarkers& markers, const Program& program)
{
    auto& gl = m_context.Gl();
    gl.glUniform1i(program.rowPlaces, kRowPlacesUnit);
    gl.glUniform1i(program.rowColors, kRowColorsUnit);
    gl.glBindVertexArray(markers.dotVao.Id());
    for (std::size_t k = 0; k < markers.dotRanges.size() && k < markers.windows.size(); ++k) {
        const auto [first, count] = markers.dotRanges[k];
        if (!count)
            continue;
        BindRowWindow(markers, k);
        gl.glDrawArrays(GL_POINTS, GLint(first), GLsizei(count));
    }
}

void Renderer::PickDots(GpuMarkers& markers, const MarkerSet& set, const Matrix& world, const Matrix& view)
{
    // Each shown row's pixel and depth as the projection gives them (see Viewport), the nearest
    // kept; rows beyond the front or back plane or off the viewport are left out.
    const int width = m_viewWidth, height = m_viewHeight;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    m_dotDepth.assign(pixels, INFINITY);
    m_dotRow.resize(pixels);
    const Matrix toCamera = MatrixMultiply(world, view);
    const auto& m = toCamera.m;
    const auto& places = set.Places();
    const float cx = float(width) / 2.0f, cy = float(height) / 2.0f, scale = m_pixelScale;
    const float front = m_frontDistance, back = m_backDistance;
    const std::uint32_t rowCount = set.RowCount();
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        if (!set.Shown(r))
            continue;
        const Vector& p = places[r];
        const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        if (!(z > front && z < back))
            continue;
        const float x = cx + (p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0]) / z * scale;
        const float y = cy - (p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1]) / z * scale;
        if (!(x >= 0.0f && x < float(width) && y >= 0.0f && y < float(height)))
            continue;
        const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
        if (z <= m_dotDepth[at]) { // the later of equals, as the depth test keeps it
            m_dotDepth[at] = z;
            m_dotRow[at] = r;
        }
    }
    m_dotPicked.clear();
    for (std::size_t i = 0; i < pixels; ++i)
        if (m_dotDepth[i] != INFINITY)
            m_dotPicked.push_back(m_dotRow[i]);
    std::sort(m_dotPicked.begin(), m_dotPicked.end()); // in row order, window by window
    // Row numbers within their window, and each window's range.
    const std::uint32_t window = RowWindow();
    markers.dotRanges.assign(markers.windows.size(), {0, 0});
    for (std::size_t i = 0; i < m_dotPicked.size(); ++i) {
        auto& range = markers.dotRanges[m_dotPicked[i] / window];
        if (!range.second)
            range.first = static_cast<std::uint32_t>(i);
        ++range.second;
        m_dotPicked[i] %= window;
    }
    auto& gl = m_context.Gl();
    if (!markers.dotVao) {
        markers.dotVao = GlObject::VertexArray(gl);
        markers.dotRows = GlObject::Buffer(gl);
        gl.glBindVertexArray(markers.dotVao.Id());
        gl.glBindBuffer(GL_ARRAY_BUFFER, markers.dotRows.Id());
        gl.glEnableVertexAttribArray(4);
        gl.glVertexAttribIPointer(4, 1, GL_INT, 0, nullptr);
        gl.glBindVertexArray(0);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, markers.dotRows.Id());
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_dotPicked.size() * sizeof(std::uint32_t)),
                    m_dotPicked.empty() ? nullptr : m_dotPicked.data(), GL_STREAM_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

float Renderer::DotSize(const GpuMarkers& markers, const MarkerSet& set, const Matrix& world, const Matrix& view) const
{
    Box box;
    if (!markers.dots.count || !(m_pixelScale > 0.0f) || !Succeeded(set.GetBox(box)))
        return 0;
    // The outline of the box on the screen, in pixels at depth 1 scaled, and its nearest depth.
    float nearest = INFINITY, left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (int i = 0; i < 8; ++i) {
        const Vector corner{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
        const Vector c = TransformPoint(TransformPoint(corner, world), view);
        if (!(c.z > m_frontDistance))
            return 0; // the front plane cuts the set or it lies behind: shapes up close
        const float x = c.x / c.z * m_pixelScale, y = c.y / c.z * m_pixelScale;
        nearest = std::min(nearest, c.z);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const float shapePixels = markers.extent * m_pixelScale / nearest;
    if (shapePixels <= kDotMarkerPixels)
        return 1;
    const double pixels = double(std::max(right - left, 1.0f)) * double(std::max(bottom - top, 1.0f));
    if (double(set.RowCount()) >= kDotRowsPerPixel * pixels)
        return shapePixels >= 2.0f ? 2.0f : 1.0f;
    return 0;
}

const Renderer::GpuBuffer& Renderer::GroupFor(const Frame& frame, std::span<const Visual* const> visuals)
{
    FrameGroup& group = m_groups[&frame];
    const auto owner = std::static_pointer_cast<const Frame>(frame.shared_from_this());
    if (group.owner.lock() == owner && (group.indexed ? PatchIndexed(group, visuals) : PatchGroup(group, visuals)))
        return group;
    std::vector<IndexedShape> shapes(visuals.size());
    bool indexed = true;
    for (std::size_t i = 0; i < visuals.size() && indexed; ++i)
        indexed = shapes[i].Of(*visuals[i]);
    if (indexed) {
        BuildIndexed(group, visuals, shapes);
    } else {
        group.indexed = false;
        group.ebo.Reset();
        Build(group, visuals, nullptr, true, &group.members);
    }
    group.owner = owner;
    group.dead = 0;
    return group;
}

void Renderer::BuildIndexed(FrameGroup& group, std::span<const Visual* const> visuals, std::span<const IndexedShape> shapes)
{
    auto& gl = m_context.Gl();
    // Members of one look share a batch, the batches in the order their looks first come, as
    // a group of a vertex per corner has them.
    std::map<BatchKey, std::size_t> batchOf;
    std::vector<Batch> batches;
    std::vector<std::uint32_t> memberBatch(visuals.size(), 0);
    std::size_t vertexTotal = 0;
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        const IndexedShape& shape = shapes[i];
        vertexTotal += shape.vertices;
        if (!shape.indices)
            continue;
        const auto [it, added] = batchOf.try_emplace(shape.key, batches.size());
        if (added) {
            const auto& k = shape.key;
            batches.push_back(Batch::For(shape.look, 0, std::get<0>(k), std::get<1>(k), std::get<2>(k)));
        }
        memberBatch[i] = static_cast<std::uint32_t>(it->second);
        batches[it->second].count += shape.indices;
    }
    std::size_t indexTotal = 0;
    std::vector<std::uint32_t> next(batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b) {
        batches[b].first = next[b] = static_cast<std::uint32_t>(indexTotal);
        indexTotal += batches[b].count;
    }

    constexpr std::uint32_t kStride = 16;
    const std::size_t vertexCapacity = WithRoom(vertexTotal), indexCapacity = WithRoom(indexTotal);
    ReserveIndexed(gl, group, vertexCapacity * kStride, indexCapacity * 4);

    // Written straight into the buffers' memory: at a million markers a copy of ours would be
    // 160 MB to fill and hand over.
    std::optional<BufferFill> vertices(std::in_place, gl, GL_ARRAY_BUFFER, vertexTotal * kStride);
    std::optional<BufferFill> indexFill(std::in_place, gl, GL_ELEMENT_ARRAY_BUFFER, indexTotal * 4);
    auto* const indices = reinterpret_cast<std::uint32_t*>(indexFill->Data());
    group.members.clear();
    group.members.reserve(visuals.size());
    Box box;
    bool haveBox = false;
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < visuals.size(); ++i) {
        const Visual& visual = *visuals[i];
        const IndexedShape& shape = shapes[i];
        GroupMember member{&visual, visual.ChangeCount(), used, shape.vertices, memberBatch[i]};
        if (shape.indices) {
            member.indexFirst = next[member.batch];
            member.indexCount = shape.indices;
            next[member.batch] += shape.indices;
            shape.Write(visual, used, vertices->Data() + std::size_t(used) * kStride, indices + member.indexFirst);
        }
        used += shape.vertices;
        group.members.push_back(member);
        Box own;
        if (Succeeded(visual.GetBox(own))) {
            if (!haveBox)
                box = own;
            box.min = {std::min(box.min.x, own.min.x), std::min(box.min.y, own.min.y), std::min(box.min.z, own.min.z)};
            box.max = {std::max(box.max.x, own.max.x), std::max(box.max.y, own.max.y), std::max(box.max.z, own.max.z)};
            haveBox = true;
        }
    }
    vertices.reset();
    indexFill.reset();
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, reinterpret_cast<void*>(std::uintptr_t(kColorOffset)));
    gl.glDisableVertexAttribArray(2);
    gl.glDisableVertexAttribArray(3);
    gl.glBindVertexArray(0);

    group.indexed = true;
    group.centre = haveBox ? VectorScale(VectorAdd(box.min, box.max), 0.5f) : Vector{};
    group.batches = std::move(batches);
    group.layout = {};
    group.used = used;
    group.capacity = static_cast<std::uint32_t>(vertexCapacity);
    group.indexUsed = static_cast<std::uint32_t>(indexTotal);
    group.indexCapacity = static_cast<std::uint32_t>(indexCapacity);
    ++m_bufferBuilds;
}

namespace {

// A removed member's vertices of a patched group all go to one point: its triangles draw nothing,
// and every other member keeps its place and its order.
template <class Member>
void EmptyRemovedMembers(QOpenGLFunctions_3_3_Core& gl, const std::vector<Member>& members,
                         const std::vector<std::uint32_t>& removed, std::size_t stride, std::vector<std::byte>& scratch)
{
    for (const std::uint32_t m : removed) {
        if (!members[m].count)
            continue;
        scratch.assign(std::size_t(members[m].count) * stride, std::byte{0});
        gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(std::size_t(members[m].first) * stride),
                           GLsizeiptr(scratch.size()), scratch.data());
    }
}

// The member list after a patch: the removed ones (indices in ascending order) left out, the others
// in their order, the added ones after them.
template <class Member>
void ReplaceMembers(std::vector<Member>& members, const std::vector<std::uint32_t>& removed,
                    const std::vector<Member>& added)
{
    std::size_t r = 0, out = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (r < removed.size() && removed[r] == m) {
            ++r;
            continue;
        }
        members[out++] = members[m];
    }
    members.resize(out);
    members.insert(members.end(), added.begin(), added.end());
}

} // namespace

bool Renderer::PatchIndexed(FrameGroup& group, std::span<const Visual* const> visuals)
{
    auto& members = group.members;
    std::vector<std::uint32_t> rewrite, removed;
    std::span<const Visual* const> appended;
    if (!MemberEdits(members, visuals, rewrite, removed, appended))
        return false;
    if (rewrite.empty() && removed.empty() && appended.empty())
        return true;
    // Plan everything before anything is written: a changed member keeps its room and look.
    std::vector<IndexedShape> rewritten(rewrite.size());
    for (std::size_t r = 0; r < rewrite.size(); ++r) {
        const GroupMember& member = members[rewrite[r]];
        IndexedShape& shape = rewritten[r];
        if (!shape.Of(*member.visual) || shape.vertices != member.count || shape.indices != member.indexCount
            || (shape.indices && KeyOfBatch(group.batches[member.batch]) != shape.key))
            return false;
    }
    std::uint32_t dead = group.dead;
    for (const std::uint32_t m : removed)
        dead += members[m].count;
    std::vector<Batch> batches = group.batches;
    std::uint32_t used = group.used, indexUsed = group.indexUsed;
    std::vector<GroupMember> added;
    std::vector<IndexedShape> addedShapes(appended.size());
    for (std::size_t a = 0; a < appended.size(); ++a) {
        const Visual* visual = appended[a];
        IndexedShape& shape = addedShapes[a];
        if (!shape.Of(*visual) || shape.vertices > group.capacity - used || shape.indices > group.indexCapacity - indexUsed)
            return false;
        GroupMember member{visual, visual->ChangeCount(), used, shape.vertices, 0};
        if (shape.indices) {
            if (!JoinBatch(batches, indexUsed, shape.indices, shape.key, shape.look))
                return false;
            member.batch = static_cast<std::uint32_t>(batches.size() - 1);
            member.indexFirst = indexUsed;
            member.indexCount = shape.indices;
            indexUsed += shape.indices;
        }
        used += shape.vertices;
        added.push_back(member);
    }
    // Too much of the buffer empty: a new build packs it.
    if (dead > used / 2 + 1024)
        return false;

    // The group's own vertex array holds its index buffer binding.
    auto& gl = m_context.Gl();
    gl.glBindVertexArray(group.vao.Id());
    gl.glBindBuffer(GL_ARRAY_BUFFER, group.vbo.Id());
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, group.ebo.Id());
    constexpr std::uint32_t kStride = 16;
    std::vector<std::byte> vertices;
    std::vector<std::uint32_t> indices;
    const auto writeMember = [&](const GroupMember& member, const IndexedShape& shape) {
        if (!shape.indices)
            return;
        vertices.resize(std::size_t(shape.vertices) * kStride);
        indices.resize(shape.indices);
        shape.Write(*member.visual, member.first, vertices.data(), indices.data());
        gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(std::size_t(member.first) * kStride), GLsizeiptr(vertices.size()),
                           vertices.data());
        gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(std::size_t(member.indexFirst) * 4),
                           GLsizeiptr(indices.size() * 4), indices.data());
    };
    for (std::size_t r = 0; r < rewrite.size(); ++r) {
        members[rewrite[r]].changes = members[rewrite[r]].visual->ChangeCount();
        writeMember(members[rewrite[r]], rewritten[r]);
    }
    EmptyRemovedMembers(gl, members, removed, kStride, vertices);
    for (std::size_t a = 0; a < added.size(); ++a)
        writeMember(added[a], addedShapes[a]);
    gl.glBindVertexArray(0);

    ReplaceMembers(members, removed, added);
    group.batches = std::move(batches);
    group.used = used;
    group.indexUsed = indexUsed;
    group.dead = dead;
    ++m_bufferBuilds;
    ++m_bufferPatches;
    return true;
}

bool Renderer::PatchGroup(FrameGroup& group, std::span<const Visual* const> visuals)
{
    auto& members = group.members;
    std::vector<std::uint32_t> rewrite, removed;
    std::span<const Visual* const> appended;
    if (!MemberEdits(members, visuals, rewrite, removed, appended))
        return false;
    if (rewrite.empty() && removed.empty() && appended.empty())
        return true;

    const std::uint32_t stride = group.layout.Stride();
    // What a visual's faces need in this buffer: one batch key, or nothing when they need more
    // than one or a layout the buffer does not have.
    struct Need {
        BatchKey key;
        std::uint32_t count = 0;
        FaceRecord look; // a face whose looks the batch takes
        bool found = false;
    };
    const auto needOf = [&](const Visual& visual, Need& need) {
        const Quality quality = visual.GetQuality();
        const unsigned mode = ModeOf(quality);
        const bool lit = (quality & LIGHT_ON) != 0;
        const bool smooth = (quality & SHADE_MASK) != SHADE_FLAT;
        need = {};
        const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
        for (std::size_t f = 0; f < faceCount; ++f) {
            const FaceRecord face = visual.FaceAt(f);
            if (!FaceUsable(face, visual.Vertices().size(), visual.Normals().size()))
                continue;
            const auto key = KeyOf(face.GetMaterial().get(), face.GetTexture().get(), Translucent(face), mode, lit, smooth);
            if (!need.found) {
                need.key = key;
                need.look = face;
                need.found = true;
            } else if (key != need.key) {
                return false;
            }
            if ((lit && !group.layout.normals) || (face.GetTexture() && !group.layout.uvs))
                return false;
            need.count += static_cast<std::uint32_t>(CornersEmitted(face.count, mode));
        }
        return true;
    };
    // Plan everything before anything is written.
    for (const std::uint32_t m : rewrite) {
        Need need;
        const GroupMember& member = members[m];
        if (member.count == kNone || !needOf(*member.visual, need) || need.count != member.count)
            return false;
        if (need.count && KeyOfBatch(group.batches[member.batch]) != need.key)
            return false;
    }
    std::uint32_t dead = group.dead;
    for (const std::uint32_t m : removed) {
        const GroupMember& member = members[m];
        if (member.count == kNone || (member.count && group.batches[member.batch].mode != GL_TRIANGLES))
            return false;
        dead += member.count;
    }
    std::vector<Batch> batches = group.batches;
    std::uint32_t used = group.used;
    std::vector<GroupMember> added;
    for (const Visual* visual : appended) {
        Need need;
        if (!needOf(*visual, need))
            return false;
        GroupMember member{visual, visual->ChangeCount(), used, need.count, 0};
        if (need.count) {
            if (need.count > group.capacity - used)
                return false;
            if (!JoinBatch(batches, used, need.count, need.key, need.look))
                return false;
            member.batch = static_cast<std::uint32_t>(batches.size() - 1);
            used += need.count;
        }
        added.push_back(member);
    }
    // Too much of the buffer empty: a new build packs it.
    if (dead > used / 2 + 1024)
        return false;

    auto& gl = m_context.Gl();
    gl.glBindBuffer(GL_ARRAY_BUFFER, group.vbo.Id());
    std::vector<std::byte> data;
    const auto writeMember = [&](const GroupMember& member) {
        if (!member.count)
            return;
        const Visual& visual = *member.visual;
        const FaceWriter writer(visual, stride, group.layout.normals, group.layout.uvs);
        data.resize(std::size_t(member.count) * stride);
        std::byte* out = data.data();
        const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
        for (std::size_t f = 0; f < faceCount; ++f)
            if (const FaceRecord face = visual.FaceAt(f); FaceUsable(face, visual.Vertices().size(), visual.Normals().size()))
                out = writer.Write(face, out);
        gl.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(std::size_t(member.first) * stride), GLsizeiptr(data.size()),
                           data.data());
    };
    for (const std::uint32_t m : rewrite) {
        members[m].changes = members[m].visual->ChangeCount();
        writeMember(members[m]);
    }
    // A deleted member's triangles collapse to a point: nothing of them is drawn, and every
    // other member keeps its place and its order.
    EmptyRemovedMembers(gl, members, removed, stride, data);
    for (const GroupMember& member : added)
        writeMember(member);

    ReplaceMembers(members, removed, added);
    group.batches = std::move(batches);
    group.used = used;
    group.dead = dead;
    ++m_bufferBuilds;
    ++m_bufferPatches;
    return true;
}

unsigned Renderer::TextureFor(const std::shared_ptr<Texture>& texture)
{
    auto& gl = m_context.Gl();
    GpuTexture& entry = m_textures[texture.get()];
    if (entry.owner.lock() != texture || entry.changes != texture->ChangeCount()) {
        if (!entry.texture)
            entry.texture = GlObject::Texture(gl);
        const QImage& image = texture->Image();
        gl.glBindTexture(GL_TEXTURE_2D, entry.texture.Id());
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
    return entry.texture.Id();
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
                // Towards the light, as the shader wants it.
                lights.dirDirection[lights.dirCount] = VectorScale(VectorNormalize({world.m[2][0], world.m[2][1], world.m[2][2]}), -1.0f);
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
    if (visual.AsMarkerSet())
        return false; // drawn from rows of its own
    if (visual.GetFaceCount() > 64 || visual.GetVertexCount() > 256)
        return false;
    const auto faceCount = static_cast<std::size_t>(visual.GetFaceCount());
    for (std::size_t f = 0; f < faceCount; ++f)
        if (Translucent(visual.FaceAt(f)))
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

void Renderer::AddVisualItems(const std::shared_ptr<Visual>& visual, const Matrix& world, const Matrix& view,
                              std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent)
{
    const MarkerSet* set = visual->AsMarkerSet();
    if (!set) {
        AddItems(MeshFor(visual), world, view, opaque, translucent);
        return;
    }
    const GpuMarkers& markers = MarkersFor(visual, *set);
    if (const float size = DotSize(markers, *set, world, view)) {
        PickDots(m_markerSets[visual.get()], *set, world, view);
        const float depth = TransformPoint(TransformPoint(markers.centre, world), view).z;
        opaque.push_back({&markers, &markers.dots, world, depth, size});
        ++m_dotSets;
        return;
    }
    if (!markers.outside.count) {
        AddItems(markers, world, view, opaque, translucent);
        return;
    }
    // The front plane in the set's coordinates (world = local * world matrix, rows are vectors).
    const float n[3] = {m_frontNormal.x, m_frontNormal.y, m_frontNormal.z};
    float local[3];
    float offset = m_frontOffset;
    for (int i = 0; i < 3; ++i) {
        local[i] = world.m[i][0] * n[0] + world.m[i][1] * n[1] + world.m[i][2] * n[2];
        offset -= world.m[3][i] * n[i];
    }
    Vector normal{local[0], local[1], local[2]};
    const float length = std::sqrt(VectorDotProduct(normal, normal));
    // A copy that the front plane cuts, or that holds the eye, shows its inward side: then the
    // whole shape is drawn. The margin covers the rounding of the clip.
    bool whole = !(length > 0.0f);
    if (!whole) {
        normal = VectorScale(normal, 1.0f / length);
        offset /= length;
        const float margin = 0.01f * m_frontDistance / length + 1e-5f * std::fabs(offset);
        whole = set->AnyRowNearPlane(normal, offset, margin);
    }
    if (whole) {
        AddItems(markers, world, view, opaque, translucent);
        return;
    }
    const float depth = TransformPoint(TransformPoint(markers.centre, world), view).z;
    opaque.push_back({&markers, &markers.outside, world, depth});
}

void Renderer::Collect(const Frame& frame, const Matrix& parentWorld, const Matrix& view,
                       std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent)
{
    const Matrix world = MatrixMultiply(frame.GetTransform(), parentWorld);
    const auto& visuals = frame.GetVisuals();
    const auto known = m_groups.find(&frame);
    if (known != m_groups.end() && known->second.current && known->second.seen == frame.VisualChanges()
        && known->second.owner.lock().get() == &frame) {
        // Nothing in the frame changed since its batch was drawn: the same buffers again, without
        // a look at each of its visuals (a frame may hold a million markers).
        const FrameGroup& group = known->second;
        for (const std::uint32_t i : group.others)
            AddVisualItems(visuals[i], world, view, opaque, translucent);
        AddItems(group, world, view, opaque, translucent);
    } else {
        std::vector<const std::shared_ptr<Visual>*> small;
        std::vector<std::uint32_t> others;
        // A member of this frame's batch that has not changed is still small and opaque: its
        // faces need no second look.
        const std::vector<GroupMember>* members = known != m_groups.end() ? &known->second.members : nullptr;
        std::size_t cursor = 0;
        small.reserve(visuals.size());
        for (std::size_t i = 0; i < visuals.size(); ++i) {
            const auto& visual = visuals[i];
            bool mergeable = false;
            if (members) {
                while (cursor < members->size() && (*members)[cursor].visual != visual.get()
                       && cursor + 1 < members->size() && (*members)[cursor + 1].visual == visual.get())
                    ++cursor; // the one before was deleted
                if (cursor < members->size() && (*members)[cursor].visual == visual.get()) {
                    mergeable = (*members)[cursor].changes == visual->ChangeCount() || Mergeable(*visual);
                    ++cursor;
                } else {
                    mergeable = Mergeable(*visual);
                }
            } else {
                mergeable = Mergeable(*visual);
            }
            if (mergeable) {
                small.push_back(&visual);
            } else {
                others.push_back(static_cast<std::uint32_t>(i));
                AddVisualItems(visual, world, view, opaque, translucent);
            }
        }
        if (small.size() == 1) {
            AddItems(MeshFor(*small.front()), world, view, opaque, translucent);
        } else if (small.size() > 1) {
            std::vector<const Visual*> smallVisuals;
            smallVisuals.reserve(small.size());
            for (const auto* visual : small)
                smallVisuals.push_back(visual->get());
            AddItems(GroupFor(frame, smallVisuals), world, view, opaque, translucent);
        }
        if (small.size() > 1 || known != m_groups.end()) {
            FrameGroup& group = m_groups[&frame];
            group.current = small.size() > 1;
            group.seen = frame.VisualChanges();
            group.others = std::move(others);
        }
    }
    for (const auto& child : frame.GetChildren())
        Collect(*child, world, view, opaque, translucent);
}

void Renderer::Draw(const DrawItem& item, const Program*& current, const Lights& lights)
{
    auto& gl = m_context.Gl();
    const Batch& batch = *item.batch;
    ProgramKey key;
    key.lit = batch.lit;
    key.smooth = batch.lit && batch.smooth;
    key.textured = batch.texture != nullptr;
    key.instanced = item.buffer->instances > 0;
    key.dots = key.instanced && batch.mode == GL_POINTS;
    key.opaque = !batch.translucent;
    if (batch.lit) {
        key.dirCount = lights.dirCount;
        key.pointCount = lights.pointCount;
        key.specular = Shines(batch.material.get()) && lights.dirCount + lights.pointCount > 0;
    }
    QString error;
    Program* program = ProgramFor(key, error);
    if (!program) {
        qWarning("%s", qPrintable(error));
        return;
    }
    if (current != program) {
        program->program->bind();
        current = program;
        if (program->textureFrame != m_frame) {
            gl.glUniform1i(program->texture, 0);
            program->textureFrame = m_frame;
        }
    }
    gl.glUniform1i(program->backSide, m_backPass ? 1 : 0);
    const float* model = Gl(item.world);
    const auto modelViewProj = Multiply(m_viewProj.data(), model);
    gl.glUniformMatrix4fv(program->modelViewProj, 1, GL_FALSE, modelViewProj.data());

    if (batch.lit) {
        if (program->frame != m_frame || std::memcmp(&program->world, &item.world, sizeof(Matrix)) != 0)
            SetLightUniforms(*program, lights, item.world);
        const Material* material = batch.material.get();
        const ColorRGB none;
        const ColorRGB emissive = material ? material->GetEmissive() : none;
        const ColorRGB specular = material ? material->GetSpecular() : none;
        const bool ownAmbient = material && material->HasAmbient();
        const ColorRGB ambient = ownAmbient ? material->GetAmbient() : none;
        const Vector& a = lights.ambient;
        const Vector onColor = ownAmbient ? Vector{} : a;
        gl.glUniform3f(program->ambientOnColor, onColor.x, onColor.y, onColor.z);
        gl.glUniform3f(program->add, a.x * ambient.r + emissive.r, a.y * ambient.g + emissive.g,
                       a.z * ambient.b + emissive.b);
        gl.glUniform3f(program->specular, specular.r, specular.g, specular.b);
        const float power = material ? material->GetPower() : 0.0f;
        gl.glUniform1f(program->power, power);
    }

    if (batch.texture) {
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, TextureFor(batch.texture));
    }
    if (batch.mode == GL_TRIANGLES)
        gl.glEnable(GL_CULL_FACE);
    else
        gl.glDisable(GL_CULL_FACE);
    gl.glBindVertexArray(item.buffer->vao.Id());
    if (batch.mode == GL_POINTS)
        gl.glPointSize(item.pointSize);
    if (key.dots)
        DrawDots(static_cast<const GpuMarkers&>(*item.buffer), *program); // only marker sets have rows
    else if (item.buffer->instances)
        DrawRows(static_cast<const GpuMarkers&>(*item.buffer), batch, *program);
    else if (item.buffer->indexed)
        gl.glDrawElements(batch.mode, GLsizei(batch.count), GL_UNSIGNED_INT,
                          reinterpret_cast<void*>(std::uintptr_t(batch.first) * 4));
    else
        gl.glDrawArrays(batch.mode, GLint(batch.first), GLsizei(batch.count));
    ++m_draws;
}

void Renderer::SetLightUniforms(Program& program, const Lights& lights, const Matrix& world)
{
    auto& gl = m_context.Gl();
    program.frame = m_frame;
    program.world = world;
    // Into the drawn buffer's coordinates: directions turned back by the world matrix's
    // rotation, points moved and turned back.
    const auto turnBack = [&](const Vector& v) {
        return Vector{world.m[0][0] * v.x + world.m[0][1] * v.y + world.m[0][2] * v.z,
                      world.m[1][0] * v.x + world.m[1][1] * v.y + world.m[1][2] * v.z,
                      world.m[2][0] * v.x + world.m[2][1] * v.y + world.m[2][2] * v.z};
    };
    const auto pointBack = [&](const Vector& p) {
        return turnBack({p.x - world.m[3][0], p.y - world.m[3][1], p.z - world.m[3][2]});
    };
    std::array<Vector, kMaxLights> directions, positions;
    for (int i = 0; i < lights.dirCount; ++i)
        directions[std::size_t(i)] = turnBack(lights.dirDirection[std::size_t(i)]);
    for (int i = 0; i < lights.pointCount; ++i)
        positions[std::size_t(i)] = pointBack(lights.pointPosition[std::size_t(i)]);
    const Vector eye = pointBack(m_eye);
    gl.glUniform3f(program.camera, eye.x, eye.y, eye.z);
    gl.glUniform3fv(program.dirDirection, lights.dirCount, &directions[0].x);
    gl.glUniform3fv(program.dirColor, lights.dirCount, &lights.dirColor[0].x);
    gl.glUniform3fv(program.pointPosition, lights.pointCount, &positions[0].x);
    gl.glUniform3fv(program.pointColor, lights.pointCount, &lights.pointColor[0].x);
}

Result Renderer::Render(const Viewport& viewport, const Frame& root)
{
    auto& gl = m_context.Gl();
    const auto camera = viewport.GetCamera();
    const Matrix view = RigidInverse(camera->GetWorldTransform());

    Lights lights;
    CollectLights(*camera->GetScene(), Matrix{}, lights);

    const Matrix cameraWorld = camera->GetWorldTransform();
    m_eye = {cameraWorld.m[3][0], cameraWorld.m[3][1], cameraWorld.m[3][2]};
    m_frontNormal = VectorNormalize({cameraWorld.m[2][0], cameraWorld.m[2][1], cameraWorld.m[2][2]});
    m_frontDistance = viewport.GetFront();
    m_frontOffset = VectorDotProduct(m_frontNormal, m_eye) + m_frontDistance;

    float projection[16];
    viewport.ProjectionMatrixGL(projection);
    m_pixelScale = projection[0] * float(viewport.GetWidth()) / 2.0f;
    m_viewWidth = viewport.GetWidth();
    m_viewHeight = viewport.GetHeight();
    m_backDistance = viewport.GetBack();

    std::vector<DrawItem> opaque, translucent;
    const auto parent = root.GetParent();
    Collect(root, parent ? parent->GetWorldTransform() : Matrix{}, view, opaque, translucent);

    const int deviceHeight = viewport.GetDevice()->GetHeight();
    gl.glViewport(viewport.GetX(), deviceHeight - viewport.GetY() - viewport.GetHeight(), viewport.GetWidth(),
                  viewport.GetHeight());

    m_viewProj = Multiply(projection, Gl(view));
    ++m_frame;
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
        Draw(item, current, lights);
    // The backs of the opaque faces, behind what is drawn already: only where nothing lies at
    // or before them, so the back of a face drawn both ways round gives way to its other front.
    // Marker rows are closed shapes whose backs never show.
    if (viewport.GetDevice()->BackSidesDimmed()) {
        m_backPass = true;
        gl.glCullFace(GL_FRONT);
        gl.glDepthFunc(GL_LESS);
        for (const DrawItem& item : opaque)
            if (item.batch->mode == GL_TRIANGLES && item.buffer->instances == 0)
                Draw(item, current, lights);
        gl.glCullFace(GL_BACK);
        gl.glDepthFunc(GL_LEQUAL);
        m_backPass = false;
    }

    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glDepthMask(GL_FALSE);
    for (const DrawItem& item : translucent)
        Draw(item, current, lights);

    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBindVertexArray(0);
    if (current)
        current->program->release();
    m_lastDraws = m_draws;
    m_draws = 0;
    m_lastDotSets = m_dotSets;
    m_dotSets = 0;
    Evict();
    return OK;
}

namespace {
// Removes the entries whose objects are gone; their GL objects free themselves.
template <typename Map>
void EraseExpired(Map& map)
{
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.owner.expired()) {
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace

void Renderer::Evict()
{
    EraseExpired(m_meshes);
    EraseExpired(m_groups);
    EraseExpired(m_markerSets);
    EraseExpired(m_textures);
}

} // namespace rm
