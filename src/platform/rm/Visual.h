// Visual: what a frame shows. Mesh builders and meshes share this base, which holds the
// geometry (vertices, normals, texture coordinates, faces) and the looks applied to all faces.
// The renderer and the picker read visuals through it; the change counter tells the renderer
// when its GPU buffers of this visual are out of date.
#pragma once

#include "platform/rm/Face.h"
#include "platform/rm/Material.h"
#include "platform/rm/Object.h"
#include "platform/rm/Texture.h"
#include "platform/rm/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rm {

struct TexCoord {
    float u = 0, v = 0;
};

class Visual : public Object {
public:
    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    int GetNormalCount() const { return static_cast<int>(m_normals.size()); }
    int GetFaceCount() const { return static_cast<int>(m_faces.size()); }
    const std::vector<Vector>& Vertices() const { return m_vertices; }
    const std::vector<Vector>& Normals() const { return m_normals; }
    const std::vector<TexCoord>& TexCoords() const { return m_texCoords; } // one per vertex
    const std::vector<std::shared_ptr<Face>>& Faces() const { return m_faces; }

    // Render quality (see Types.h); new visuals start with RENDER_GOURAUD.
    Result SetQuality(Quality quality);
    Quality GetQuality() const { return m_quality; }

    // Colour, material and texture of every face, and of faces added later by AddFaces.
    Result SetColor(Color color);
    Result SetColorRGB(float r, float g, float b); // alpha 255
    Color GetColor() const { return m_color; }
    Result SetMaterial(std::shared_ptr<Material> material);
    std::shared_ptr<Material> GetMaterial() const { return m_material; }
    Result SetTexture(std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture() const { return m_texture; }

    // Bounding box of all vertices; ERR_BADVALUE (and a zero box) when there are none. Kept
    // until the next change, so asking again is cheap (picking asks for every visual).
    Result GetBox(Box& box) const;

    // Grows on every change of geometry or looks, including changes made through a face. The
    // values are drawn from one process-wide sequence, so no two visuals ever share one.
    std::uint64_t ChangeCount() const { return m_changes; }

    // The small edits made since change count `since`, for holders of copies (GPU buffers) that
    // would rather patch than copy everything again. Vertices, normals and faces added at the end
    // show only in the counts. False when anything else changed since then, or too much to list:
    // the copy must then be made again.
    struct Edits {
        std::vector<std::uint32_t> vertices; // moved, or their texture coordinates changed
        std::vector<std::uint32_t> faces;    // corners added to an existing face
    };
    bool EditsSince(std::uint64_t since, Edits& edits) const;

protected:
    Visual() : m_changes(NextStamp()), m_editsFrom(m_changes) {}
    // Any change: holders of copies must copy everything again.
    void Touch();
    // Changes that EditsSince can list.
    void TouchVertex(std::uint32_t index) { Log(EditKind::Vertex, index); }
    void TouchAppended() { Log(EditKind::Appended, 0); }
    void TouchFace(const Face& face);
    // Takes the face into this visual (it must belong to no other).
    void AdoptFace(const std::shared_ptr<Face>& face);
    void ReleaseFaces();

    std::vector<Vector> m_vertices;
    std::vector<Vector> m_normals;
    std::vector<TexCoord> m_texCoords;
    std::vector<std::shared_ptr<Face>> m_faces;
    Quality m_quality = RENDER_GOURAUD;
    Color m_color = 0xFFFFFFFF;
    std::shared_ptr<Material> m_material;
    std::shared_ptr<Texture> m_texture;

private:
    friend class Face;
    enum class EditKind : std::uint8_t { Vertex, Appended, Face };
    struct Edit {
        std::uint64_t stamp;
        EditKind kind;
        std::uint32_t index;
    };
    static std::uint64_t NextStamp();
    void Log(EditKind kind, std::uint32_t index);

    std::uint64_t m_changes;
    // m_edits lists every change after stamp m_editsFrom.
    std::uint64_t m_editsFrom;
    std::vector<Edit> m_edits;
    mutable std::uint64_t m_boxStamp = 0;
    mutable Box m_box;
};

} // namespace rm
