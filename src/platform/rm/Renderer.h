// The OpenGL renderer behind Viewport::Clear and Viewport::Render. It keeps one vertex buffer
// per visual (patched in place after small edits, rebuilt after any other change) and one
// texture object per texture, and frees those whose objects are gone.
#pragma once

#include "platform/rm/GlObject.h"
#include "platform/rm/Types.h"

#include <QString>
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class QOpenGLShaderProgram;

namespace rm {

struct FaceRecord;
class Frame;
class GlContext;
class MarkerSet;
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

    // Vertex buffers written so far, whole or in part (tests check that unchanged meshes are
    // not written again), and how many of those writes patched a buffer in place.
    std::uint64_t BufferBuilds() const { return m_bufferBuilds; }
    std::uint64_t BufferPatches() const { return m_bufferPatches; }
    // Of the builds, those of meshes drawn from their vertices by index (see SetShareVertices).
    std::uint64_t SharedBuilds() const { return m_sharedBuilds; }
    // Draw calls of the last frame, and the frames rendered so far.
    std::uint64_t LastFrameDraws() const { return m_lastDraws; }
    // Marker sets the last frame drew as dots, a point per row (see DotSize).
    std::uint64_t LastFrameDotSets() const { return m_lastDotSets; }
    std::uint64_t FramesRendered() const { return m_frame; }
    // Marker rows are read from buffer textures, each holding as many rows as GL allows; a lower
    // count (whole chunks of rows; 0 for the most) makes a set span several. Marker buffers
    // are built again.
    void SetRowWindow(std::uint32_t rows);
    // Whether a mesh whose corners agree at every vertex is drawn from its vertices by index (the
    // default) or with a vertex per corner as other meshes are; tests compare the two.
    void SetShareVertices(bool share);

    // A marker set whose rows are denser than the pixels they cover is drawn as points, in the
    // rows' colours, depth-tested: of the shown rows that fall on one pixel only the nearest (the
    // last of equals, as the depth test would keep it) is drawn, so the draw's cost follows the
    // pixels, not the rows (what the rows add is one pass over their places). That is so when the shape's largest side, seen at the nearest corner of
    // the set's box, is at most kDotMarkerPixels, or when the rows number at least
    // kDotRowsPerPixel per pixel of the box's outline on the screen (a set the front plane
    // reaches is always drawn as shapes). The points are 2 pixels wide where the shapes are at
    // least that wide, else 1.
    static constexpr float kDotMarkerPixels = 1.0f;
    static constexpr float kDotRowsPerPixel = 1.0f;

private:
    struct Batch {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        unsigned mode = 0; // GL primitive
        bool lit = false;
        bool smooth = false; // light interpolated across the face (gouraud) or one per face
        std::shared_ptr<Material> material;
        std::shared_ptr<Texture> texture;
        bool translucent = false;
        // An empty batch starting at `first` for faces that look like `face`.
        static Batch For(const FaceRecord& face, std::uint32_t first, unsigned mode, bool lit, bool smooth);
    };
    // Which attributes a buffer's vertices carry: normals only when something in it is lit,
    // texture coordinates only when something is textured.
    struct Layout {
        bool normals = false, uvs = false;
        std::uint32_t Stride() const { return 16 + (normals ? 8 : 0) + (uvs ? 8 : 0); }
    };
    struct GpuBuffer {
        GlObject vao, vbo;
        // Indexed buffers draw their batches from `ebo`: batch ranges count indices, not vertices.
        GlObject ebo;
        bool indexed = false;
        std::vector<Batch> batches;
        Layout layout;
        std::uint32_t used = 0, capacity = 0;           // in vertices
        std::uint32_t indexUsed = 0, indexCapacity = 0; // in indices, of an indexed buffer
        Vector centre; // of the bounding box, in the frame's coordinates
        // A marker set's rows, each a copy of the shape (see DrawRows); 0 for other buffers.
        std::uint32_t instances = 0;
    };
    // A marker set: a chunk of rows' triangles in `ebo` (no vertex buffer: the vertex shader reads
    // the rows by number), the rows' places and colours in two buffers read as buffer textures.
    struct GpuMarkers : GpuBuffer {
        // Rows [k * rowWindow, (k + 1) * rowWindow) are window k's (most often there is one).
        struct Window {
            GlObject places, colors, placeTexture, colorTexture;
            std::uint32_t capacity = 0; // in rows
        };
        std::vector<Window> windows;
        std::vector<Vector> corners;
        float extent = 0; // the largest side of the shape's box
        // Points for sets denser than the screen (count 1 while there are rows): this frame's
        // rows nearest on their pixels, by window, as row numbers within the window.
        Batch dots;
        GlObject dotVao, dotRows;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> dotRanges; // first and count, a window each
        // The triangles seen from outside the shape alone (MarkerSet::SeenFromOutside), drawn
        // when no copy reaches the front plane; count 0 when the shape has no such part.
        Batch outside;
        std::weak_ptr<const Visual> owner;
        std::uint64_t changes = 0;
    };
    // One visual's buffer, with what a patch needs: where each face's vertices start, and which
    // faces use each vertex (made on the first moved vertex).
    struct GpuMesh : GpuBuffer {
        std::weak_ptr<const Visual> owner;
        std::uint64_t changes = 0;
        std::vector<std::uint32_t> faceFirst; // kNone for faces not drawn
        std::uint32_t undrawn = 0;            // faces not drawn because they are not usable
        std::size_t vertexCount = 0, normalCount = 0;
        std::vector<std::uint32_t> facesAtStart, facesAt; // vertex v: facesAt[facesAtStart[v] ..]
        std::size_t indexedFaces = 0;                     // faces covered by that index
        // An indexed mesh (see BuildShared) holds each vertex once, with the normal and colour
        // all its corners give it (kNone and 0 for a vertex no face names yet).
        std::vector<std::uint32_t> vertexNormal;
        std::vector<Color> vertexColor;
    };
    // Where one visual's vertices lie in a shared buffer: `count` from `first`, all in batch
    // `batch`; count kNone when its faces went to more than one batch.
    struct GroupMember {
        const Visual* visual = nullptr;
        std::uint64_t changes = 0;
        std::uint32_t first = 0, count = 0, batch = 0;
        std::uint32_t indexFirst = 0, indexCount = 0; // in an indexed group: its triangles' indices
    };
    // The small visuals of one frame (point markers) in one buffer. A changed, added or deleted
    // member is written in place: a deleted one leaves empty triangles behind until the next build.
    // When every member is unlit, untextured triangles of one colour the group is indexed: each
    // member's vertices are in it once, and its triangles name them.
    struct FrameGroup : GpuBuffer {
        std::weak_ptr<const Frame> owner;
        std::vector<GroupMember> members; // in the frame's order
        std::uint32_t dead = 0;           // vertices of deleted members
        // The frame's change count when the group was last drawn (while `current`), and where
        // its visuals that are drawn from buffers of their own are in its list.
        bool current = false;
        std::uint64_t seen = 0;
        std::vector<std::uint32_t> others;
    };
    struct IndexedShape;
    struct GpuTexture {
        std::weak_ptr<const Texture> owner;
        std::uint64_t changes = 0;
        GlObject texture;
    };
    struct DrawItem {
        const GpuBuffer* buffer = nullptr;
        const Batch* batch = nullptr;
        Matrix world;
        float depth = 0; // camera-space z of the buffer's centre
        float pointSize = 1; // of a GL_POINTS batch, in pixels
    };
    struct Lights;
    // Shader programs are made for what a batch needs and how many lights of each kind the
    // scene has, so that software renderers run no branch or loop they do not need.
    struct ProgramKey {
        bool lit = false, smooth = false, textured = false;
        int dirCount = 0, pointCount = 0;
        bool specular = false; // the material has a highlight
        bool instanced = false; // copies placed by rows (marker sets)
        bool opaque = false;    // drawn without blending: no alpha goes to the fragment stage
        bool dots = false;      // a point per row (instanced too)
        friend auto operator<=>(const ProgramKey&, const ProgramKey&) = default;
    };
    struct Program {
        std::unique_ptr<QOpenGLShaderProgram> program;
        // The frame and the world matrix whose lights it holds, the frame it was told its
        // texture unit in.
        std::uint64_t frame = 0, textureFrame = 0;
        Matrix world;
        int modelViewProj = -1, texture = -1;
        int camera = -1, dirDirection = -1, dirColor = -1;
        int pointPosition = -1, pointColor = -1;
        int ambientOnColor = -1, add = -1, specular = -1, power = -1;
        int rowPlaces = -1, rowColors = -1, corners = -1, cornerCount = -1, firstRow = -1;
        int backSide = -1;
    };

    const GpuBuffer& MeshFor(const std::shared_ptr<Visual>& visual);
    const GpuMarkers& MarkersFor(const std::shared_ptr<Visual>& visual, const MarkerSet& set);
    void BuildMarkers(GpuMarkers& markers, const MarkerSet& set);
    void DrawRows(const GpuMarkers& markers, const Batch& batch, const Program& program);
    void DrawDots(const GpuMarkers& markers, const Program& program);
    void BindRowWindow(const GpuMarkers& markers, std::size_t window);
    // The point size a marker set is drawn with as dots where it is now, 0 to draw its shapes.
    float DotSize(const GpuMarkers& markers, const MarkerSet& set, const Matrix& world, const Matrix& view) const;
    // The rows nearest on their pixels into `markers`' dot buffer.
    void PickDots(GpuMarkers& markers, const MarkerSet& set, const Matrix& world, const Matrix& view);
    const GpuBuffer& GroupFor(const Frame& frame, std::span<const Visual* const> visuals);
    // `faceFirst`, when given, receives where each face's vertices start; with `roomToGrow`
    // the buffer has room for faces added later, so that a growing mesh is mostly patched.
    // `members`, when given, receives where each visual's vertices went.
    void Build(GpuBuffer& buffer, std::span<const Visual* const> visuals, std::vector<std::uint32_t>* faceFirst,
               bool roomToGrow, std::vector<GroupMember>* members = nullptr);
    // Which batch each face goes to (SIZE_MAX: not drawn), the batches with their counts of
    // corners drawn, one after another from 0, and the attributes they need. Returns the corners
    // of all batches.
    static std::size_t PlanBatches(std::span<const Visual* const> visuals, std::vector<std::size_t>& faceBatch,
                                   std::vector<Batch>& batches, Layout& layout);
    // One visual's triangles naming its vertices, each written once; false, with nothing
    // written, for a visual whose corners at one vertex differ in normal or colour.
    bool BuildShared(GpuMesh& mesh, const Visual& visual);
    bool Patch(GpuMesh& mesh, const Visual& visual);
    bool PatchGroup(FrameGroup& group, std::span<const Visual* const> visuals);
    void BuildIndexed(FrameGroup& group, std::span<const Visual* const> visuals, std::span<const IndexedShape> shapes);
    bool PatchIndexed(FrameGroup& group, std::span<const Visual* const> visuals);
    void AddItems(const GpuBuffer& buffer, const Matrix& world, const Matrix& view, std::vector<DrawItem>& opaque,
                  std::vector<DrawItem>& translucent);
    // A visual's buffer and its items (a marker set's batch chosen for where the eye is).
    void AddVisualItems(const std::shared_ptr<Visual>& visual, const Matrix& world, const Matrix& view,
                        std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent);
    unsigned TextureFor(const std::shared_ptr<Texture>& texture);
    void Collect(const Frame& frame, const Matrix& parentWorld, const Matrix& view,
                 std::vector<DrawItem>& opaque, std::vector<DrawItem>& translucent);
    void CollectLights(const Frame& frame, const Matrix& parentWorld, Lights& lights) const;
    Program* ProgramFor(const ProgramKey& key, QString& error);
    void Draw(const DrawItem& item, const Program*& current, const Lights& lights);
    void SetLightUniforms(Program& program, const Lights& lights, const Matrix& world);
    void Evict();

    GlContext& m_context;
    std::map<ProgramKey, Program> m_programs;
    // This frame's camera, for the uniforms of the programs it binds.
    std::uint64_t m_frame = 0;
    std::array<float, 16> m_viewProj{};
    Vector m_eye;
    std::uint32_t RowWindow();
    std::uint32_t m_rowWindow = 0;      // rows one pair of buffer textures holds, once asked
    std::uint32_t m_rowWindowAsked = 0; // SetRowWindow's count
    bool m_shareVertices = true;
    // The front plane of this frame's camera in world coordinates: dot(m_frontNormal, p) = m_frontOffset.
    Vector m_frontNormal;
    float m_frontOffset = 0, m_frontDistance = 0;
    // Pixels per unit of camera-space x or y at depth 1, the viewport's size and back plane.
    float m_pixelScale = 0;
    int m_viewWidth = 0, m_viewHeight = 0;
    float m_backDistance = 0;
    // PickDots' nearest depth and row per pixel, kept between frames.
    std::vector<float> m_dotDepth;
    std::vector<std::uint32_t> m_dotRow, m_dotPicked;
    std::unordered_map<const Visual*, GpuMesh> m_meshes;
    std::unordered_map<const Frame*, FrameGroup> m_groups;
    std::unordered_map<const Visual*, GpuMarkers> m_markerSets;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    std::uint64_t m_bufferBuilds = 0, m_bufferPatches = 0, m_sharedBuilds = 0;
    std::uint64_t m_draws = 0, m_lastDraws = 0;
    bool m_backPass = false; // drawing the backs of the opaque faces (Device::BackSidesDimmed)
    std::uint64_t m_dotSets = 0, m_lastDotSets = 0;
};

} // namespace rm
