// The OpenGL renderer behind Viewport::Clear and Viewport::Render. It keeps one vertex buffer
// per visual (rebuilt only when the visual's change counter moved) and one texture object per
// texture, and frees those whose objects are gone.
#pragma once

#include "platform/rm/Types.h"

#include <QString>
#include <cstdint>
#include <memory>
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
        std::shared_ptr<Material> material;
        std::shared_ptr<Texture> texture;
        bool translucent = false;
    };
    struct GpuMesh {
        std::weak_ptr<const Visual> owner;
        std::uint64_t changes = 0;
        unsigned vao = 0, vbo = 0;
        unsigned mode = 0; // GL primitive
        std::vector<Batch> batches;
        Vector centre;     // of the bounding box, in the visual's coordinates
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        std::uint64_t changes = 0;
        unsigned id = 0;
    };
    struct DrawItem {
        const GpuMesh* mesh = nullptr;
        const Batch* batch = nullptr;
        Matrix world;
        bool lit = false;
        float depth = 0; // camera-space z of the visual's centre
    };
    struct Lights;
    struct Program {
        std::unique_ptr<QOpenGLShaderProgram> program;
        int model = -1, view = -1, proj = -1, textured = -1, texture = -1;
        int camera = -1, ambient = -1, dirCount = -1, dirDirection = -1, dirColor = -1;
        int pointCount = -1, pointPosition = -1, pointColor = -1;
        int hasMatAmbient = -1, matAmbient = -1, emissive = -1, specular = -1, power = -1;
    };

    GpuMesh& MeshFor(const std::shared_ptr<Visual>& visual);
    void Build(GpuMesh& mesh, const Visual& visual);
    unsigned TextureFor(const std::shared_ptr<Texture>& texture);
    void Collect(const Frame& frame, const Matrix& parentWorld, const Matrix& view,
                 std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent);
    void CollectLights(const Frame& frame, const Matrix& parentWorld, Lights& lights) const;
    void Draw(const DrawItem& item, const Program*& current);
    void SetFrameUniforms(const Program& program, const float* projection, const Matrix& view, const Vector& eye,
                          const Lights& lights);
    void Evict();

    GlContext& m_context;
    Program m_unlit, m_lit;
    std::unordered_map<const Visual*, GpuMesh> m_meshes;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    std::uint64_t m_bufferBuilds = 0;
};

} // namespace rm
