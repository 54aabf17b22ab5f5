/*
 * Builds mesh geometry from vertices, texture coordinates kept one per vertex, normals, and faces
 * whose corners name a vertex and a normal. Faces are held in one of two forms. In the packed
 * form, face f's corners are m_packedCorners from m_packedStart[f] up to m_packedStart[f + 1]. In
 * the other form they are Face objects in m_faces. Methods that need Face objects call Unpack
 * first. AddFaces, TakeGeometry, InsertFace, InsertVertex, EraseVertex and SetFaceCorners work on
 * the packed form in place while m_packedStart is non-empty. Each method that changes the geometry
 * ends with Touch, TouchAppended or TouchVertex. Copy and CreateMesh fill a new object through
 * CopyInto.
 */
#include "platform/rm/MeshBuilder.h"

#include "platform/rm/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rm {

std::shared_ptr<MeshBuilder> MeshBuilder::Create() { return std::make_shared<MeshBuilder>(); }

Result MeshBuilder::AddFaces(std::span<const Vector> vertices, std::span<const Vector> normals,
                             std::span<const std::uint32_t> faceData,
                             std::vector<std::shared_ptr<Face>>* created)
{
    // Face data is a face's corner count followed by that many vertex indices, or vertex and
    // normal index pairs when normals are given, and so on, ending with a 0. Example without
    // normals: {3, 0,1,2, 4, 0,2,3,1, 0} gives a triangle and a quad.
    const bool withNormals = !normals.empty();
    const std::size_t step = withNormals ? 2 : 1;

    // Check the whole face data before anything is added.
    std::size_t pos = 0;
    std::size_t faceCount = 0;
    for (;;) {
        if (pos >= faceData.size())
            return ERR_BADVALUE; // no closing 0
        const std::uint32_t n = faceData[pos++];
        if (n == 0)
            break;
        // A face needs at least 3 corners and enough entries left for all of them. Any failure
        // returns before anything is added, so a refusal leaves the builder as it was.
        if (n < 3 || (faceData.size() - pos) / step < n)
            return ERR_BADVALUE;
        for (std::uint32_t k = 0; k < n; ++k, pos += step) {
            if (faceData[pos] >= vertices.size())
                return ERR_BADVALUE;
            if (withNormals && faceData[pos + 1] >= normals.size())
                return ERR_BADVALUE;
        }
        ++faceCount;
    }

    const auto vertexBase = static_cast<std::uint32_t>(m_vertices.size());
    const auto normalBase = static_cast<std::uint32_t>(m_normals.size());
    // A builder's first geometry: no holder can have a copy worth patching, so the change need
    // not be listed (a million point markers would each keep a list of one).
    const bool first = vertexBase == 0 && normalBase == 0 && GetFaceCount() == 0;
    m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
    m_texCoords.resize(m_vertices.size());
    if (withNormals)
        m_normals.insert(m_normals.end(), normals.begin(), normals.end());
    else
        m_normals.resize(m_normals.size() + vertices.size()); // zero normals, one per vertex

    // Packing is only used when there are faces, the caller wants no Face objects, and no Face
    // objects exist yet, so the two forms are never mixed.
    if (faceCount && !created && m_faces.empty()) {
        // Packed: no face objects until someone asks for them.
        m_packedStart.reserve((m_packedStart.empty() ? 1 : m_packedStart.size()) + faceCount);
        if (m_packedStart.empty())
            m_packedStart.push_back(0);
        // The corner entries are what remains after one count per face and the closing 0. In the
        // example above that is 10 - 2 - 1 = 7 corners, 3 + 4.
        m_packedCorners.reserve(m_packedCorners.size() + (faceData.size() - faceCount - 1) / step);
        pos = 0;
        for (;;) {
            const std::uint32_t n = faceData[pos++];
            if (n == 0)
                break;
            for (std::uint32_t k = 0; k < n; ++k, pos += step) {
                const std::uint32_t v = faceData[pos];
                const std::uint32_t nn = withNormals ? faceData[pos + 1] : v;
                m_packedCorners.push_back({vertexBase + v, normalBase + nn});
            }
            m_packedStart.push_back(static_cast<std::uint32_t>(m_packedCorners.size()));
        }
        if (first)
            Touch();
        else
            TouchAppended();
        return OK;
    }
    Unpack();
    m_faces.reserve(m_faces.size() + faceCount);
    // The new faces share one block of memory.
    const auto block = std::make_shared<std::vector<Face>>(faceCount);
    pos = 0;
    for (std::size_t made = 0;; ++made) {
        const std::uint32_t n = faceData[pos++];
        if (n == 0)
            break;
        std::shared_ptr<Face> face(block, &(*block)[made]);
        face->m_corners.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k, pos += step) {
            const std::uint32_t v = faceData[pos];
            const std::uint32_t nn = withNormals ? faceData[pos + 1] : v;
            face->m_corners.push_back({vertexBase + v, normalBase + nn});
        }
        // New Face objects take the builder's current colour, material and texture.
        face->m_color = m_color;
        face->m_material = m_material;
        face->m_texture = m_texture;
        AdoptFace(face);
        if (created)
            created->push_back(face);
    }
    TouchAppended();
    return OK;
}

Result MeshBuilder::TakeGeometry(std::vector<Vector>&& vertices, std::vector<TexCoord>&& coords,
                                 std::vector<Vector>&& normals, std::vector<FaceCorner>&& corners,
                                 std::vector<std::uint32_t>&& starts)
{
    // Geometry can only be taken into a builder with no vertices, normals or faces.
    if (!m_vertices.empty() || !m_normals.empty() || GetFaceCount() != 0)
        return ERR_BADVALUE;
    if (!coords.empty() && coords.size() != vertices.size())
        return ERR_BADVALUE;
    // The starts are 32-bit, so the corner count must fit. A start list must run from 0 to the
    // corner count; with no starts there can be no corners.
    if (corners.size() > UINT32_MAX || (starts.empty() ? !corners.empty() : starts.front() != 0 || starts.back() != corners.size()))
        return ERR_BADVALUE;
    // The order is checked before subtracting, so an unsigned difference cannot wrap. Each face
    // needs at least 3 corners.
    for (std::size_t f = 0; f + 1 < starts.size(); ++f)
        if (starts[f + 1] < starts[f] || starts[f + 1] - starts[f] < 3)
            return ERR_BADVALUE;
    const std::size_t vertexCount = vertices.size(), normalCount = normals.size();
    for (const FaceCorner& c : corners)
        if (c.vertex >= vertexCount || c.normal >= normalCount)
            return ERR_BADVALUE;

    m_vertices = std::move(vertices);
    m_normals = std::move(normals);
    m_texCoords = std::move(coords);
    m_texCoords.resize(m_vertices.size());
    // A start list of {0} alone means no faces. It is not kept, so an empty m_packedStart keeps
    // meaning that no packed faces exist.
    if (starts.size() > 1) {
        m_packedCorners = std::move(corners);
        m_packedStart = std::move(starts);
    }
    Touch();
    return OK;
}

int MeshBuilder::AddVertex(float x, float y, float z)
{
    m_vertices.push_back({x, y, z});
    // Adds a default texture coordinate so that there is still one per vertex. The return value is
    // the new vertex's index.
    m_texCoords.push_back({});
    TouchAppended();
    return static_cast<int>(m_vertices.size()) - 1;
}

int MeshBuilder::AddNormal(float x, float y, float z)
{
    m_normals.push_back({x, y, z});
    TouchAppended();
    return static_cast<int>(m_normals.size()) - 1;
}

Result MeshBuilder::AddFace(const std::shared_ptr<Face>& face)
{
    if (!face)
        return ERR_BADOBJECT;
    // A face owned by a builder already, this one included, is refused with ERR_FACEUSED. The
    // face's corners must name vertices and normals that exist here.
    if (face->GetOwner())
        return ERR_FACEUSED;
    for (const FaceCorner& c : face->m_corners)
        if (c.vertex >= m_vertices.size() || c.normal >= m_normals.size())
            return ERR_BADVALUE;
    Unpack();
    AdoptFace(face);
    TouchAppended();
    return OK;
}

std::shared_ptr<Face> MeshBuilder::CreateFace()
{
    Unpack();
    auto face = Face::Create();
    AdoptFace(face);
    TouchAppended();
    return face;
}

Result MeshBuilder::DeleteFace(const std::shared_ptr<Face>& face)
{
    // Unpacks even when the face turns out not to be here. Clearing the owner lets the face be
    // added to a builder again.
    Unpack();
    const auto it = std::find(m_faces.begin(), m_faces.end(), face);
    if (!face || it == m_faces.end())
        return ERR_NOTFOUND;
    face->m_owner.reset();
    m_faces.erase(it);
    // Touch and not TouchAppended, because the faces after the erased one move down.
    Touch();
    return OK;
}

std::shared_ptr<Face> MeshBuilder::GetFace(int index) const
{
    // The index is checked before Unpack, so a bad index leaves the packed form as it is.
    if (index < 0 || index >= GetFaceCount())
        return nullptr;
    Unpack();
    return m_faces[index];
}

Result MeshBuilder::Empty()
{
    ReleaseFaces();
    m_vertices.clear();
    m_normals.clear();
    m_texCoords.clear();
    Touch();
    return OK;
}

Result MeshBuilder::GetVertex(int index, Vector& vertex) const
{
    if (index < 0 || index >= GetVertexCount())
        return ERR_BADVALUE;
    vertex = m_vertices[index];
    return OK;
}

Result MeshBuilder::SetVertex(int index, float x, float y, float z)
{
    if (index < 0 || index >= GetVertexCount())
        return ERR_BADVALUE;
    m_vertices[index] = {x, y, z};
    // Reports the change for this one vertex, where SetNormal below reports a change to the whole
    // builder.
    TouchVertex(static_cast<std::uint32_t>(index));
    return OK;
}

Result MeshBuilder::GetNormal(int index, Vector& normal) const
{
    if (index < 0 || index >= GetNormalCount())
        return ERR_BADVALUE;
    normal = m_normals[index];
    return OK;
}

Result MeshBuilder::SetNormal(int index, float x, float y, float z)
{
    if (index < 0 || index >= GetNormalCount())
        return ERR_BADVALUE;
    m_normals[index] = {x, y, z};
    Touch();
    return OK;
}

Result MeshBuilder::GetTextureCoordinates(int index, float& u, float& v) const
{
    if (index < 0 || index >= GetVertexCount())
        return ERR_BADVALUE;
    u = m_texCoords[index].u;
    v = m_texCoords[index].v;
    return OK;
}

Result MeshBuilder::SetTextureCoordinates(int index, float u, float v)
{
    if (index < 0 || index >= GetVertexCount())
        return ERR_BADVALUE;
    m_texCoords[index] = {u, v};
    TouchVertex(static_cast<std::uint32_t>(index));
    return OK;
}

Result MeshBuilder::SetTextureCoordinates(std::span<const TexCoord> coords)
{
    // Needs exactly one coordinate per vertex.
    if (coords.size() != m_vertices.size())
        return ERR_BADVALUE;
    m_texCoords.assign(coords.begin(), coords.end());
    Touch();
    return OK;
}

namespace {

// Whether every corner names a vertex and a normal that exist.
bool CornersInRange(std::span<const FaceCorner> corners, std::size_t vertices, std::size_t normals)
{
    // Gives true for no corners.
    return std::all_of(corners.begin(), corners.end(),
                       [&](const FaceCorner& c) { return c.vertex < vertices && c.normal < normals; });
}

} // namespace

Result MeshBuilder::RemoveVerticesFrom(std::size_t firstVertex, std::size_t firstNormal)
{
    // Cuts the lists back to the given lengths. Example: with 10 vertices, firstVertex 8 is
    // refused while any face names vertex 8 or 9, and nothing is changed.
    if (firstVertex > m_vertices.size() || firstNormal > m_normals.size())
        return ERR_BADVALUE;
    for (std::size_t f = 0, n = static_cast<std::size_t>(GetFaceCount()); f < n; ++f)
        if (!CornersInRange(FaceAt(f).Corners(), firstVertex, firstNormal))
            return ERR_BADVALUE;
    m_vertices.resize(firstVertex);
    m_texCoords.resize(firstVertex);
    m_normals.resize(firstNormal);
    Touch();
    return OK;
}

Result MeshBuilder::EraseVertex(std::uint32_t vertex, bool withNormal, std::vector<std::uint32_t>* removedFaces)
{
    // With withNormal, normals must be one per vertex, so that the normal at the same index can be
    // erased too.
    if (vertex >= m_vertices.size() || (withNormal && m_normals.size() != m_vertices.size()))
        return ERR_BADVALUE;
    // Indices above the erased vertex move down one. Faces naming the erased vertex are dropped,
    // and their indices from before the erase are added to removedFaces in ascending order.
    const auto lowered = [vertex](std::uint32_t i) { return i > vertex ? i - 1 : i; };
    const auto renumber = [&](FaceCorner& c) {
        if (withNormal)
            c.normal = c.normal == vertex ? lowered(c.vertex) : lowered(c.normal);
        c.vertex = lowered(c.vertex);
    };
    const auto names = [vertex](std::span<const FaceCorner> corners) {
        return std::any_of(corners.begin(), corners.end(), [vertex](const FaceCorner& c) { return c.vertex == vertex; });
    };
    if (!m_packedStart.empty()) {
        // Kept faces slide down over the removed ones, in place.
        const std::size_t faces = m_packedStart.size() - 1;
        std::size_t out = 0;
        std::size_t kept = 0;
        // Starts are read into first and end before the loop overwrites them. The write position
        // kept never passes the face being read, and out never passes k. Example: starts
        // {0,3,6,10} with the middle face dropped becomes {0,3,7}.
        std::uint32_t first = m_packedStart[0];
        for (std::size_t f = 0; f < faces; ++f) {
            const std::uint32_t end = m_packedStart[f + 1];
            // One pass: the corners are copied down renumbered, and taken back if one names it.
            const std::size_t faceStart = out;
            bool namesIt = false;
            for (std::uint32_t k = first; k < end; ++k) {
                FaceCorner c = m_packedCorners[k];
                namesIt |= c.vertex == vertex;
                renumber(c);
                m_packedCorners[out++] = c;
            }
            if (namesIt) {
                out = faceStart;
                if (removedFaces)
                    removedFaces->push_back(static_cast<std::uint32_t>(f));
            } else {
                m_packedStart[++kept] = static_cast<std::uint32_t>(out);
            }
            first = end;
        }
        m_packedCorners.resize(out);
        m_packedStart.resize(kept + 1);
        // With no faces left, both lists are emptied, so the builder reads as having no packed
        // faces.
        if (kept == 0) {
            m_packedCorners.clear();
            m_packedStart.clear();
        }
    } else {
        std::size_t kept = 0;
        for (std::size_t f = 0; f < m_faces.size(); ++f) {
            const std::shared_ptr<Face>& face = m_faces[f];
            if (names({face->m_corners.data(), face->m_corners.size()})) {
                if (removedFaces)
                    removedFaces->push_back(static_cast<std::uint32_t>(f));
                // Dropped faces lose their owner and can be added to a builder again.
                face->m_owner.reset();
                continue;
            }
            for (FaceCorner& c : face->m_corners)
                renumber(c);
            m_faces[kept++] = face;
        }
        m_faces.resize(kept);
    }
    m_vertices.erase(m_vertices.begin() + vertex);
    m_texCoords.erase(m_texCoords.begin() + vertex);
    if (withNormal)
        m_normals.erase(m_normals.begin() + vertex);
    Touch();
    return OK;
}

Result MeshBuilder::InsertVertex(std::uint32_t at, const Vector& position, TexCoord uv, const Vector* normal)
{
    if (at > m_vertices.size() || (normal && m_normals.size() != m_vertices.size()))
        return ERR_BADVALUE;
    // Indices at or above `at` move up one. Example: with at 2, vertex 2 becomes 3 and vertex 1
    // stays. With a normal given, normal indices shift the same way.
    const auto raise = [at, normal](FaceCorner& c) {
        if (c.vertex >= at)
            ++c.vertex;
        if (normal && c.normal >= at)
            ++c.normal;
    };
    if (!m_packedStart.empty()) {
        for (FaceCorner& c : m_packedCorners)
            raise(c);
    } else {
        for (const auto& face : m_faces)
            for (FaceCorner& c : face->m_corners)
                raise(c);
    }
    m_vertices.insert(m_vertices.begin() + at, position);
    m_texCoords.insert(m_texCoords.begin() + at, uv);
    if (normal)
        m_normals.insert(m_normals.begin() + at, *normal);
    Touch();
    return OK;
}

Result MeshBuilder::InsertFace(std::uint32_t at, std::span<const FaceCorner> corners, Color color,
                               std::shared_ptr<Material> material, std::shared_ptr<Texture> texture)
{
    if (at > static_cast<std::uint32_t>(GetFaceCount()) || corners.size() < 3
        || !CornersInRange(corners, m_vertices.size(), m_normals.size()))
        return ERR_BADVALUE;
    // Packed faces all look as the builder does; a face that looks otherwise needs its object.
    const bool looksAsBuilder = color == m_color && material == m_material && texture == m_texture;
    // Example with packed starts {0,3,7} and 4 corners inserted at face 1: first is 3, and the
    // corners go to 3..7. The starts become {0,3,7,7}, and the later start is raised by 4, giving
    // {0,3,7,11}.
    if (!m_packedStart.empty() && looksAsBuilder) {
        const std::uint32_t first = m_packedStart[at];
        const auto n = static_cast<std::uint32_t>(corners.size());
        m_packedCorners.insert(m_packedCorners.begin() + first, corners.begin(), corners.end());
        m_packedStart.insert(m_packedStart.begin() + at + 1, first + n);
        for (std::size_t f = at + 2; f < m_packedStart.size(); ++f)
            m_packedStart[f] += n;
    } else {
        Unpack();
        auto face = Face::Create();
        face->m_corners.reserve(corners.size());
        for (const FaceCorner& c : corners)
            face->m_corners.push_back(c);
        face->m_color = color;
        face->m_material = std::move(material);
        face->m_texture = std::move(texture);
        face->m_owner = SharedAs<Visual>();
        m_faces.insert(m_faces.begin() + at, std::move(face));
    }
    Touch();
    return OK;
}

Result MeshBuilder::SetFaceCorners(std::uint32_t face, std::span<const FaceCorner> corners)
{
    // The face keeps its number of corners; only the vertex and normal each corner names change.
    if (face >= static_cast<std::uint32_t>(GetFaceCount()) || FaceAt(face).count != corners.size()
        || !CornersInRange(corners, m_vertices.size(), m_normals.size()))
        return ERR_BADVALUE;
    FaceCorner* into = m_packedStart.empty() ? m_faces[face]->m_corners.begin() : m_packedCorners.data() + m_packedStart[face];
    std::copy(corners.begin(), corners.end(), into);
    Touch();
    return OK;
}

Result MeshBuilder::Scale(float sx, float sy, float sz)
{
    // Scale and Translate move only the vertices; normals are left as they are.
    for (Vector& v : m_vertices)
        v = {v.x * sx, v.y * sy, v.z * sz};
    Touch();
    return OK;
}

Result MeshBuilder::Translate(float tx, float ty, float tz)
{
    for (Vector& v : m_vertices)
        v = {v.x + tx, v.y + ty, v.z + tz};
    Touch();
    return OK;
}

namespace {
Vector UnitOr(const Vector& v, const Vector& fallback)
{
    // A sum of almost zero length falls back to (0, 0, 1). This covers a vertex no face uses, or
    // face normals that cancel out.
    return VectorModulus(v) > 1e-12f ? VectorNormalize(v) : fallback;
}
} // namespace

Result MeshBuilder::GenerateNormals(float creaseAngle, bool useCreaseAngle)
{
    Unpack();
    const std::size_t vertexCount = m_vertices.size();
    std::vector<Vector> faceNormals(m_faces.size());
    std::vector<std::vector<std::uint32_t>> facesAt(vertexCount);
    for (std::size_t f = 0; f < m_faces.size(); ++f) {
        faceNormals[f] = m_faces[f]->GetNormal();
        for (const FaceCorner& c : m_faces[f]->m_corners)
            if (c.vertex < vertexCount)
                facesAt[c.vertex].push_back(static_cast<std::uint32_t>(f));
    }
    // A face naming a vertex more than once counts only once toward that vertex.
    for (auto& list : facesAt) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    const Vector fallback{0, 0, 1};

    std::vector<Vector> normals;
    if (!useCreaseAngle) {
        // One smooth normal per vertex, at the vertex's own index.
        normals.resize(vertexCount);
        for (std::size_t v = 0; v < vertexCount; ++v) {
            Vector sum;
            for (std::uint32_t f : facesAt[v])
                sum = VectorAdd(sum, faceNormals[f]);
            normals[v] = UnitOr(sum, fallback);
        }
        // Each corner's normal index becomes its vertex index, so there are as many normals as
        // vertices.
        for (const auto& face : m_faces)
            for (FaceCorner& c : face->m_corners)
                c.normal = c.vertex;
    } else {
        // The slack keeps faces that lie exactly at the crease angle on the smooth side. Example:
        // a crease angle of pi/2 gives about -0.00001, so faces at right angles to the corner's
        // face are still averaged in.
        const float minCos = std::cos(creaseAngle) - 1e-5f;
        // Normals of one vertex that came out equal are shared.
        std::vector<std::vector<std::uint32_t>> normalsAt(vertexCount);
        for (std::size_t f = 0; f < m_faces.size(); ++f) {
            for (FaceCorner& c : m_faces[f]->m_corners) {
                if (c.vertex >= vertexCount)
                    continue;
                Vector sum;
                for (std::uint32_t g : facesAt[c.vertex])
                    if (VectorDotProduct(faceNormals[g], faceNormals[f]) >= minCos)
                        sum = VectorAdd(sum, faceNormals[g]);
                const Vector n = UnitOr(sum, fallback);
                // Normals at one vertex that agree to within 1e-6 on every component share one
                // index, so a smooth vertex ends up with a single normal.
                auto& known = normalsAt[c.vertex];
                const auto same = std::find_if(known.begin(), known.end(), [&](std::uint32_t i) {
                    const Vector d = VectorSubtract(normals[i], n);
                    return std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f;
                });
                if (same != known.end()) {
                    c.normal = *same;
                } else {
                    c.normal = static_cast<std::uint32_t>(normals.size());
                    known.push_back(c.normal);
                    normals.push_back(n);
                }
            }
        }
    }
    // The old normals are replaced entirely by the generated ones.
    m_normals = std::move(normals);
    Touch();
    return OK;
}

std::shared_ptr<MeshBuilder> MeshBuilder::Copy() const
{
    auto copy = Create();
    CopyInto(*copy);
    return copy;
}

std::shared_ptr<Mesh> MeshBuilder::CreateMesh() const
{
    auto mesh = Mesh::Create();
    // The mesh gets a copy of the builder's geometry, which later changes to the builder do not
    // affect.
    CopyInto(*mesh);
    return mesh;
}

} // namespace rm
