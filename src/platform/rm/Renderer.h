// The OpenGL renderer behind Viewport::Clear and Viewport::Render. It keeps one vertex buffer
// per visual (rebuilt only when the visual's change counter moved) and one texture object per
// texture, and frees those whose objects are gone.
#pragma once

#include "platform/rm/Types.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class QOpenGLShaderProgram;

namespace rm {

class Frame;
class GlContext;
class Material;
class Texture;
class Viewport;
class Visual;

class Renderer {
public:
    explicit Renderer(GlContext& context);
    ~Renderer();
    bool Init(QString& error);

    // Both expect the viewport's device to be bound as the target.
    Result Clear(const Viewport& viewport, std::uint32_t flags);
    Result Render(const Viewport& viewport, const Frame& root);

    // Number of vertex buffers built so far (tests check that unchanged meshes are not rebuilt).
    std::uint64_t BufferBuilds() const { return m_bufferBuilds; }

private:
    struct Batch {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        unsigned mode = 0; // GL primitive
        bool lit = false;
        std::shared_ptr<Material> material;
        std::shared_ptr<Texture> texture;
        bool translucent = false;
    };
    struct GpuBuffer {
        unsigned vao = 0, vbo = 0;
        std::vector<Batch> batches;
        Vector centre; // of the bounding box, in the frame's coordinates
    };
    // One visual's buffer.
    struct GpuMesh : GpuBuffer {
        std::weak_ptr<const Visual> owner;
        std::uint64_t changes = 0;
    };
    // The small visuals of one frame in one buffer, valid while their change stamps match.
    struct FrameGroup : GpuBuffer {
        std::weak_ptr<const Frame> owner;
        std::vector<std::uint64_t> signature;
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        std::uint64_t changes = 0;
        unsigned id = 0;
    };
    struct DrawItem {
        const GpuBuffer* buffer = nullptr;
        const Batch* batch = nullptr;
        Matrix world;
        float depth = 0; // camera-space z of the buffer's centre
    };
    struct Lights;
    struct Program {
        std::unique_ptr<QOpenGLShaderProgram> program;
        int model = -1, view = -1, proj = -1, textured = -1, texture = -1;
        int camera = -1, ambient = -1, dirCount = -1, dirDirection = -1, dirColor = -1;
        int pointCount = -1, pointPosition = -1, pointColor = -1;
        int hasMatAmbient = -1, matAmbient = -1, emissive = -1, specular = -1, power = -1;
    };

    const GpuBuffer& MeshFor(const std::shared_ptr<Visual>& visual);
    const GpuBuffer& GroupFor(const Frame& frame, std::span<const Visual* const> visuals);
    void Build(GpuBuffer& buffer, std::span<const Visual* const> visuals);
    void AddItems(const GpuBuffer& buffer, const Matrix& world, const Matrix& view, std::vector<DrawItem>& opaque,
                  std::vector<DrawItem>& translucent);
    unsigned TextureFor(const std::shared_ptr<Texture>& texture);
    void Collect(const Frame& frame, const Matrix& parentWorld, const Matrix& view,
                 std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent);
    void CollectLights(const Frame& frame, const Matrix& parentWorld, Lights& lights) const;
    void Draw(const DrawItem& item, const Program*& current);
    void SetFrameUniforms(const Program& program, const float* projection, const Matrix& view, const Vector& eye,
                          const Lights& lights);
    void FreeBuffer(GpuBuffer& buffer);
    void Evict();

    GlContext& m_context;
    Program m_unlit, m_lit;
    std::unordered_map<const Visual*, GpuMesh> m_meshes;
    std::unordered_map<const Frame*, FrameGroup> m_groups;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    std::uint64_t m_bufferBuilds = 0;
};

} // namespace rm
