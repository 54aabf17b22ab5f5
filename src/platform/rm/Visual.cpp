/*
 * Keeps a visual's change stamps, its log of small edits and the frames that hold it, and turns
 * packed faces into face objects on demand. Every change draws a fresh stamp from one process-wide
 * counter and notifies the holders. Touch empties the log, so EditsSince refuses older stamps,
 * while Log appends entries that EditsSince can list. GetBox caches its result against the current
 * stamp.
 */
#include "platform/rm/Visual.h"

#include "platform/rm/Frame.h"

#include <algorithm>
#include <atomic>

namespace rm {

std::uint64_t Visual::NextStamp()
{
    static std::atomic<std::uint64_t> stamp{0};
    // Pre-increment makes the first stamp 1, so m_boxStamp's initial 0 never matches a visual's
    // stamp.
    return ++stamp;
}

namespace {
// Beyond this many small edits a holder copies everything again anyway.
constexpr std::size_t kMaxEdits = 256;
} // namespace

void Visual::Touch()
{
    m_changes = NextStamp();
    m_editsFrom = m_changes;
    m_edits.clear();
    TellHolders();
}

void Visual::TellHolders() const
{
    if (m_holder)
        m_holder->NoteVisualChanged(this);
    for (const Frame* frame : m_moreHolders)
        frame->NoteVisualChanged(this);
}

void Visual::Log(EditKind kind, std::uint32_t index)
{
    // Once 256 entries are logged, the next edit wipes the log and counts as a full change.
    if (m_edits.size() >= kMaxEdits) {
        Touch();
        return;
    }
    m_changes = NextStamp();
    // Stamps increase along m_edits, which the binary search in EditsSince relies on.
    m_edits.push_back({m_changes, kind, index});
    TellHolders();
}

void Visual::TouchFace(const Face& face)
{
    // Corners are added to the newest faces while they are being built: look there only.
    const std::size_t n = m_faces.size();
    // Checks only the last 64 faces. A face outside them, or an empty face list, costs a full
    // Touch.
    for (std::size_t back = 1; back <= std::min<std::size_t>(n, 64); ++back)
        if (m_faces[n - back].get() == &face) {
            Log(EditKind::Face, static_cast<std::uint32_t>(n - back));
            return;
        }
    Touch();
}

bool Visual::EditsSince(std::uint64_t since, Edits& edits) const
{
    edits = {};
    if (since < m_editsFrom || since > m_changes)
        return false;
    // Skips the edits stamped at or before since. For example, entries 11 vertex 3, 12 vertex 3
    // and 13 face 0, with since 11, give vertices {3} and faces {0}. Appended entries are passed
    // over.
    const auto first = std::upper_bound(m_edits.begin(), m_edits.end(), since,
                                        [](std::uint64_t s, const Edit& e) { return s < e.stamp; });
    for (auto it = first; it != m_edits.end(); ++it) {
        if (it->kind == EditKind::Vertex)
            edits.vertices.push_back(it->index);
        else if (it->kind == EditKind::Face)
            edits.faces.push_back(it->index);
    }
    for (auto* list : {&edits.vertices, &edits.faces}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return true;
}

Result Visual::SetQuality(Quality quality)
{
    // Setting the same quality again changes no stamp.
    if (quality != m_quality) {
        m_quality = quality;
        Touch();
    }
    return OK;
}

Result Visual::SetColor(Color color)
{
    m_color = color;
    // Packed faces read the visual's colour through FaceAt, so only face objects need the new
    // value.
    for (const auto& face : m_faces)
        face->m_color = color;
    Touch();
    return OK;
}

Result Visual::SetColorRGB(float r, float g, float b) { return SetColor(CreateColorRGB(r, g, b)); }

Result Visual::SetMaterial(std::shared_ptr<Material> material)
{
    m_material = std::move(material);
    for (const auto& face : m_faces)
        face->m_material = m_material;
    Touch();
    return OK;
}

Result Visual::SetTexture(std::shared_ptr<Texture> texture)
{
    m_texture = std::move(texture);
    for (const auto& face : m_faces)
        face->m_texture = m_texture;
    Touch();
    return OK;
}

Result Visual::GetBox(Box& box) const
{
    if (m_vertices.empty()) {
        box = {};
        return ERR_BADVALUE;
    }
    if (m_boxStamp != m_changes) {
        m_box.min = m_box.max = m_vertices.front();
        for (const Vector& v : m_vertices) {
            m_box.min = {std::min(m_box.min.x, v.x), std::min(m_box.min.y, v.y), std::min(m_box.min.z, v.z)};
            m_box.max = {std::max(m_box.max.x, v.x), std::max(m_box.max.y, v.y), std::max(m_box.max.z, v.z)};
        }
        m_boxStamp = m_changes;
    }
    box = m_box;
    return OK;
}

void Visual::AddHolder(const Frame* frame)
{
    if (!m_holder)
        m_holder = frame;
    else
        m_moreHolders.push_back(frame);
}

void Visual::ForgetHolder(const Frame* frame)
{
    // Removing the main holder promotes the last extra one, so m_holder is null only when no
    // holders remain.
    if (m_holder == frame) {
        m_holder = nullptr;
        if (!m_moreHolders.empty()) {
            m_holder = m_moreHolders.back();
            m_moreHolders.pop_back();
        }
        return;
    }
    std::erase(m_moreHolders, frame);
}

void Visual::AdoptFace(const std::shared_ptr<Face>& face)
{
    face->m_owner = SharedAs<Visual>();
    m_faces.push_back(face);
}

void Visual::ReleaseFaces()
{
    for (const auto& face : m_faces)
        face->m_owner.reset();
    m_faces.clear();
    m_packedCorners.clear();
    m_packedStart.clear();
}

void Visual::Unpack() const
{
    if (m_packedStart.empty())
        return;
    const std::size_t n = m_packedStart.size() - 1;
    const std::weak_ptr<Visual> owner = std::const_pointer_cast<Visual>(SharedAs<Visual>());
    // All faces share one allocation. Each shared_ptr uses the aliasing constructor, so the block
    // lives until the last face pointer is gone. For example, m_packedStart {0, 3, 7} gives faces
    // with corners 0..2 and 3..6.
    const auto block = std::make_shared<std::vector<Face>>(n); // one block for all
    m_faces.reserve(n);
    for (std::size_t f = 0; f < n; ++f) {
        Face& face = (*block)[f];
        face.m_corners.reserve(m_packedStart[f + 1] - m_packedStart[f]);
        for (std::uint32_t k = m_packedStart[f]; k < m_packedStart[f + 1]; ++k)
            face.m_corners.push_back(m_packedCorners[k]);
        face.m_color = m_color;
        face.m_material = m_material;
        face.m_texture = m_texture;
        face.m_owner = owner;
        m_faces.emplace_back(block, &face);
    }
    // Swapping with empty vectors also frees their capacity. An empty m_packedStart now marks the
    // faces as objects. The stamp is left unchanged.
    std::vector<FaceCorner>().swap(m_packedCorners);
    std::vector<std::uint32_t>().swap(m_packedStart);
}

void Visual::CopyInto(Visual& into) const
{
    into.m_vertices = m_vertices;
    into.m_normals = m_normals;
    into.m_texCoords = m_texCoords;
    into.m_quality = m_quality;
    into.m_color = m_color;
    into.m_material = m_material;
    into.m_texture = m_texture;
    into.SetName(GetName());
    // Only one of the packed arrays and m_faces holds faces, so copying both keeps the source's
    // form.
    into.m_packedCorners = m_packedCorners;
    into.m_packedStart = m_packedStart;
    for (const auto& face : m_faces) {
        auto copy = Face::Create();
        copy->m_corners = face->m_corners;
        copy->m_color = face->m_color;
        copy->m_material = face->m_material;
        copy->m_texture = face->m_texture;
        into.AdoptFace(copy);
    }
    // Gives `into` a fresh stamp and notifies its holders. The holder list and the edit log are
    // not copied.
    into.Touch();
}

} // namespace rm
