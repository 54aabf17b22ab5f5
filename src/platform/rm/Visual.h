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

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rm {

class Frame;
class MarkerSet;

struct TexCoord {
    float u = 0, v = 0;
};

// One face as the renderer and the picker read it, whether the visual keeps it as a Face object
// or packed (see Visual). Valid until the visual next changes.
struct FaceRecord {
    const FaceCorner* corners = nullptr;
    std::uint32_t count = 0;
    Color color = 0;
    const std::shared_ptr<Material>* material = nullptr;
    const std::shared_ptr<Texture>* texture = nullptr;

    std::span<const FaceCorner> Corners() const { return {corners, count}; }
    Color GetColor() const { return color; }
    const std::shared_ptr<Material>& GetMaterial() const { return *material; }
    const std::shared_ptr<Texture>& GetTexture() const { return *texture; }
};

class Visual : public Object {
public:
    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    int GetNormalCount() const { return static_cast<int>(m_normals.size()); }
    int GetFaceCount() const
    {
        return static_cast<int>(m_packedStart.empty() ? m_faces.size() : m_packedStart.size() - 1);
    }
    const std::vector<Vector>& Vertices() const { return m_vertices; }
    const std::vector<Vector>& Normals() const { return m_normals; }
    const std::vector<TexCoord>& TexCoords() const { return m_texCoords; } // one per vertex
    // The faces as objects. Faces added with MeshBuilder::AddFaces are kept packed (their corners
    // in one array, their looks the visual's: a point marker's eight faces cost no objects) until
    // something asks for them as objects here, or through GetFace.
    const std::vector<std::shared_ptr<Face>>& Faces() const
    {
        if (!m_packedStart.empty())
            Unpack();
        return m_faces;
    }
    // Face f (below GetFaceCount()) without making face objects.
    FaceRecord FaceAt(std::size_t f) const
    {
        if (!m_packedStart.empty()) {
            const std::uint32_t first = m_packedStart[f];
            return {m_packedCorners.data() + first, m_packedStart[f + 1] - first, m_color, &m_material, &m_texture};
        }
        const Face& face = *m_faces[f];
        return {face.Corners().data(), static_cast<std::uint32_t>(face.Corners().size()), face.GetColor(),
                &face.GetMaterial(), &face.GetTexture()};
    }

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
    virtual Result GetBox(Box& box) const;

    // The visual as a set of marker rows (see MarkerSet), or null for a mesh.
    virtual const MarkerSet* AsMarkerSet() const { return nullptr; }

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
    // Packed faces become face objects (the visual's looks, its corners), in the same order.
    void Unpack() const;
    // Gives the empty visual `into` this one's geometry, faces (copies), name, quality and looks.
    void CopyInto(Visual& into) const;

    std::vector<Vector> m_vertices;
    std::vector<Vector> m_normals;
    std::vector<TexCoord> m_texCoords;
    mutable std::vector<std::shared_ptr<Face>> m_faces;
    // Packed faces: face f's corners are m_packedCorners[m_packedStart[f] .. m_packedStart[f + 1]).
    // m_packedStart is empty while the faces are objects; the two never hold faces at once.
    mutable std::vector<FaceCorner> m_packedCorners;
    mutable std::vector<std::uint32_t> m_packedStart;
    Quality m_quality = RENDER_GOURAUD;
    Color m_color = 0xFFFFFFFF;
    std::shared_ptr<Material> m_material;
    std::shared_ptr<Texture> m_texture;

private:
    friend class Face;
    friend class Frame;
    // The frames whose visual lists hold this visual (mostly one).
    bool HeldBy(const Frame* frame) const
    {
        return m_holder == frame
            || (!m_moreHolders.empty() && std::find(m_moreHolders.begin(), m_moreHolders.end(), frame) != m_moreHolders.end());
    }
    void AddHolder(const Frame* frame);
    void ForgetHolder(const Frame* frame);
    void TellHolders() const; // of a change of geometry or looks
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
    const Frame* m_holder = nullptr;
    std::vector<const Frame*> m_moreHolders;
    mutable std::uint64_t m_boxStamp = 0;
    mutable Box m_box;
};

} // namespace rm
