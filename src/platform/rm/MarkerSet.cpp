/*
 * Stores many copies of one small shape as rows of a place, a colour and a shown flag, kept in
 * three parallel lists. Create checks the shape and works out its box and the triangles seen from
 * outside. Single-row edits go through RowEdited, which logs the edit with its change stamp for
 * RowEditsSince and adds the row to the loose list. Anything else goes through RowsChanged, which
 * restarts the log and marks the tree stale. The box tree is built lazily by EnsureTree;
 * AnyRowNearPlane and RowsNearRay walk it with an explicit stack and then check the loose rows one
 * by one.
 */
#include "platform/rm/MarkerSet.h"

#include "platform/rm/RayCast.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rm {
namespace {

// A node with at most this many rows becomes a leaf, so each leaf lists between 1 and 8 rows.
constexpr std::uint32_t kLeafRows = 8;
// Node boxes are grown a little more than the exact test grows a row's box: a superset.
constexpr float kRowNodeGrowth = 1e-3f;
// Row edits listed for the renderer, and rows tested outside the tree, before it all starts over.
constexpr std::size_t kMaxRowEdits = 4096;
constexpr std::size_t kMaxLoose = 1024;

// Gives the smallest box that holds both boxes. Create grows the shape box by passing each corner
// in as a box of one point.
Box RowsAround(const Box& a, const Box& b)
{
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

// The lowest and highest of dot(normal, p) over the box's corners.
std::pair<float, float> SpanAlong(const Box& box, const Vector& normal)
{
    // On each axis, the smaller product comes from the box's min when the normal component is
    // non-negative, and from its max otherwise. Example: normal (1, -1, 0) over the box
    // (0,0,0)-(2,3,1) gives x (0, 2), y (-3, 0) and z (0, 0). The span is -3 to 2, which is x - y
    // at the corners (0,3) and (2,0).
    const auto along = [](float n, float lo, float hi) { return n >= 0 ? std::pair{n * lo, n * hi} : std::pair{n * hi, n * lo}; };
    const auto [x0, x1] = along(normal.x, box.min.x, box.max.x);
    const auto [y0, y1] = along(normal.y, box.min.y, box.max.y);
    const auto [z0, z1] = along(normal.z, box.min.z, box.max.z);
    return {x0 + y0 + z0, x1 + y1 + z1};
}

// See MarkerSet::SeenFromOutside. Front faces are clockwise seen from their front, so a
// triangle (a, b, c) faces along (b - a) x (c - a).
std::vector<std::uint32_t> TrianglesSeenFromOutside(std::span<const Vector> corners,
                                                    std::span<const MarkerSet::Triangle> triangles)
{
    std::vector<std::uint32_t> outward;
    std::vector<bool> isOutward(triangles.size(), false);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto& [a, b, c] = triangles[t];
        const Vector& pa = corners[a];
        const Vector normal = VectorCrossProduct(VectorSubtract(corners[b], pa), VectorSubtract(corners[c], pa));
        const float length = std::sqrt(VectorDotProduct(normal, normal));
        // Written as a negation so that a NaN length is refused as well as a zero one.
        if (!(length > 0.0f))
            return {}; // a triangle without a side
        // Outward: every corner of the shape lies behind the triangle's plane, and one clearly so.
        float deepest = 0.0f;
        bool behind = true;
        for (const Vector& p : corners) {
            // The signed distance of corner p from the triangle's plane; it is positive in front
            // of the triangle.
            const float d = VectorDotProduct(normal, VectorSubtract(p, pa)) / length;
            behind = behind && d <= 1e-6f;
            deepest = std::min(deepest, d);
        }
        // A flat shape has all its corners on every triangle's plane, so none of its triangles
        // counts as outward. Any triangles it has then fail the turned-round test below, and the
        // result is empty.
        if (behind && deepest < -1e-6f) {
            isOutward[t] = true;
            outward.push_back(static_cast<std::uint32_t>(t));
        }
    }
    // The outward triangles close: each of their edges is met once the other way round.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (const std::uint32_t t : outward)
        for (int k = 0; k < 3; ++k)
            ++edges[{triangles[t][k], triangles[t][(k + 1) % 3]}];
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // An edge used twice in the same direction, or with no partner running the other way,
        // means the outward triangles do not close.
        if (count != 1 || back == edges.end() || back->second != 1)
            return {};
    }
    // Every other triangle is an outward one turned round.
    const auto sameCycle = [](const MarkerSet::Triangle& x, const MarkerSet::Triangle& y) {
        for (int k = 0; k < 3; ++k)
            if (x[0] == y[k] && x[1] == y[(k + 1) % 3] && x[2] == y[(k + 2) % 3])
                return true;
        return false;
    };
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (isOutward[t])
            continue;
        // Swapping the last two corners reverses the winding. The turned triangle therefore
        // matches an outward one only when it is that triangle seen from the other side.
        const MarkerSet::Triangle turned{triangles[t][0], triangles[t][2], triangles[t][1]};
        if (std::none_of(outward.begin(), outward.end(), [&](std::uint32_t o) { return sameCycle(triangles[o], turned); }))
            return {};
    }
    return outward;
}

} // namespace

std::shared_ptr<MarkerSet> MarkerSet::Create(std::span<const Vector> corners, std::span<const Triangle> triangles)
{
    // Refuses an empty shape, which also keeps corners.front() below valid, and a shape with more
    // corners than the renderer can hold.
    if (corners.empty() || corners.size() > kMaxCorners)
        return nullptr;
    for (const Triangle& t : triangles)
        for (const std::uint32_t c : t)
            if (c >= corners.size())
                return nullptr;
    auto set = std::make_shared<MarkerSet>();
    set->m_corners.assign(corners.begin(), corners.end());
    set->m_triangles.assign(triangles.begin(), triangles.end());
    set->m_seenFromOutside = TrianglesSeenFromOutside(corners, triangles);
    set->m_shapeBox = {corners.front(), corners.front()};
    for (const Vector& c : corners)
        set->m_shapeBox = RowsAround(set->m_shapeBox, {c, c});
    // Starting the log at the creation stamp makes RowEditsSince answer true, with nothing listed,
    // for any count from here on.
    set->m_rowsFrom = set->ChangeCount();
    return set;
}

// Has no bounds check, so row must be below RowCount. It adds the shape box to the place corner by
// corner.
Box MarkerSet::RowBox(std::uint32_t row) const
{
    const Vector& p = m_rows.places[row];
    // Rounding is monotonic, so the extreme corners after the addition are the extreme ones before.
    return {{p.x + m_shapeBox.min.x, p.y + m_shapeBox.min.y, p.z + m_shapeBox.min.z},
            {p.x + m_shapeBox.max.x, p.y + m_shapeBox.max.y, p.z + m_shapeBox.max.z}};
}

Result MarkerSet::GetBox(Box& box) const
{
    // Cached on the change count, so the box is only recomputed after some change. Hidden rows add
    // nothing to it.
    if (m_boxStamp != ChangeCount()) {
        m_haveBox = false;
        for (std::uint32_t r = 0; r < RowCount(); ++r) {
            if (!m_rows.shown[r])
                continue;
            m_box = m_haveBox ? RowsAround(m_box, RowBox(r)) : RowBox(r);
            m_haveBox = true;
        }
        m_boxStamp = ChangeCount();
    }
    box = m_haveBox ? m_box : Box{};
    // With no rows, or with every row hidden, this gives an empty Box and ERR_BADVALUE.
    return m_haveBox ? OK : ERR_BADVALUE;
}

void MarkerSet::RowsChanged()
{
    // Touch comes first, so that m_rowsFrom is the stamp of this very change. Any caller whose
    // count is older then gets false from RowEditsSince.
    Touch();
    m_rowsFrom = ChangeCount();
    m_rowEdits.clear();
    m_loose.clear();
    m_treeStale = true;
}

void MarkerSet::RowEdited(std::uint32_t row)
{
    // Each edit is stamped with the count after its own Touch, so the stamps in m_rowEdits ascend.
    // Example: on the 4097th edit the log is full. It restarts at that edit's stamp and does not
    // list it. A caller at an older count then gets false, and one at this stamp gets nothing.
    Touch();
    if (m_rowEdits.size() >= kMaxRowEdits) {
        m_rowsFrom = ChangeCount();
        m_rowEdits.clear();
    } else {
        m_rowEdits.emplace_back(ChangeCount(), row);
    }
    // Loose rows are only kept while the tree is current. A stale tree is rebuilt from every shown
    // row anyway. A row that was hidden at build time and is shown now is not in any leaf, so it
    // is found through this list.
    if (!m_treeStale) {
        if (m_loose.size() >= kMaxLoose)
            m_treeStale = true;
        else
            m_loose.push_back(row);
    }
}

// Cannot fail. An empty list leaves the set with no rows.
Result MarkerSet::SetRows(std::vector<Vector> places, Color color)
{
    m_rows.places = std::move(places);
    m_rows.colors.assign(m_rows.places.size(), color);
    m_rows.shown.assign(m_rows.places.size(), 1);
    RowsChanged();
    return OK;
}

Result MarkerSet::SetRows(Rows rows)
{
    // The lengths are checked before the move, so a refusal leaves the current rows as they were.
    if (rows.colors.size() != rows.places.size() || rows.shown.size() != rows.places.size())
        return ERR_BADVALUE;
    m_rows = std::move(rows);
    RowsChanged();
    return OK;
}

Result MarkerSet::SetPlace(std::uint32_t row, const Vector& place)
{
    if (row >= RowCount())
        return ERR_BADVALUE;
    m_rows.places[row] = place;
    RowEdited(row);
    return OK;
}

Result MarkerSet::SetRowColor(std::uint32_t row, Color color)
{
    if (row >= RowCount())
        return ERR_BADVALUE;
    m_rows.colors[row] = color;
    RowEdited(row);
    return OK;
}

Result MarkerSet::SetShown(std::uint32_t row, bool shown)
{
    if (row >= RowCount())
        return ERR_BADVALUE;
    m_rows.shown[row] = shown ? 1 : 0;
    RowEdited(row);
    return OK;
}

Result MarkerSet::EraseRow(std::uint32_t row)
{
    if (row >= RowCount())
        return ERR_BADVALUE;
    // Erasing renumbers the later rows, which makes the listed edits and the tree's row indices
    // wrong. That is why it is a full change and not an edit.
    m_rows.places.erase(m_rows.places.begin() + row);
    m_rows.colors.erase(m_rows.colors.begin() + row);
    m_rows.shown.erase(m_rows.shown.begin() + row);
    RowsChanged();
    return OK;
}

Result MarkerSet::InsertRow(std::uint32_t row, const Vector& place, Color color, bool shown)
{
    if (row > RowCount())
        return ERR_BADVALUE;
    m_rows.places.insert(m_rows.places.begin() + row, place);
    m_rows.colors.insert(m_rows.colors.begin() + row, color);
    m_rows.shown.insert(m_rows.shown.begin() + row, shown ? 1 : 0);
    RowsChanged();
    return OK;
}

bool MarkerSet::RowEditsSince(std::uint64_t since, std::vector<std::uint32_t>& rows) const
{
    rows.clear();
    // Example: m_rowsFrom 10 and edits (11, row 5), (12, row 3), (13, row 5). With since 11 the
    // answer is [3, 5]; with since 9 it is false.
    if (since < m_rowsFrom)
        return false;
    for (const auto& [stamp, row] : m_rowEdits)
        if (stamp > since)
            rows.push_back(row);
    // A row edited several times is logged once per edit, so the list is sorted and then made
    // unique.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return true;
}

std::uint32_t MarkerSet::BuildTree(std::uint32_t first, std::uint32_t count) const
{
    // The node is appended before its children, so a parent always has a lower index than its
    // children and the root is node 0. The recursion can reallocate m_nodes, so the node is filled
    // in through its index at the end and not through a reference.
    const auto at = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.emplace_back();
    Box box = RowBox(m_treeRows[first]);
    for (std::uint32_t k = first + 1; k < first + count; ++k)
        box = RowsAround(box, RowBox(m_treeRows[k]));
    // Leaf boxes are taken at the rows' places at build time. Rows moved since then are covered by
    // m_loose.
    if (count <= kLeafRows) {
        m_nodes[at] = {box, first, count, 0, 0};
        return at;
    }
    // Split at the median along the longest side.
    const Vector size{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    // When sides are equal in length, x is preferred, then y.
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
    const auto key = [&](std::uint32_t r) {
        const Vector& p = m_rows.places[r];
        return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
    };
    const std::uint32_t half = count / 2;
    // Puts the row with the half-th smallest key at first + half, with no larger key before it and
    // no smaller one after it. Example: 20 rows split into 10 and 10, and each of those into two
    // leaves of 5.
    std::nth_element(m_treeRows.begin() + first, m_treeRows.begin() + first + half, m_treeRows.begin() + first + count,
                     [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    const std::uint32_t left = BuildTree(first, half);
    const std::uint32_t right = BuildTree(first + half, count - half);
    m_nodes[at] = {box, 0, 0, left, right};
    return at;
}

void MarkerSet::EnsureTree() const
{
    if (!m_treeStale)
        return;
    m_nodes.clear();
    m_treeRows.clear();
    m_loose.clear();
    // Only rows shown at build time go into the tree.
    for (std::uint32_t r = 0; r < RowCount(); ++r)
        if (m_rows.shown[r])
            m_treeRows.push_back(r);
    if (!m_treeRows.empty()) {
        m_nodes.reserve(2 * (m_treeRows.size() / kLeafRows + 1));
        BuildTree(0, static_cast<std::uint32_t>(m_treeRows.size()));
    }
    m_treeStale = false;
}

bool MarkerSet::AnyRowNearPlane(const Vector& normal, float offset, float margin) const
{
    // Checks whether the box's span along the normal overlaps the band from offset - margin to
    // offset + margin.
    const auto near = [&](const Box& box) {
        const auto [low, high] = SpanAlong(box, normal);
        return low <= offset + margin && high >= offset - margin;
    };
    // Most often the plane passes clear of all the rows; that needs no tree (which would take
    // a while to build for a million rows on the first frame after they were set).
    Box all;
    // Rejects cheaply using the cached box of all shown rows. When no row is shown, GetBox fails
    // and the answer is false.
    if (Failed(GetBox(all)) || !near(all))
        return false;
    EnsureTree();
    std::vector<std::uint32_t> stack;
    if (!m_nodes.empty())
        stack.push_back(0);
    while (!stack.empty()) {
        const Node& node = m_nodes[stack.back()];
        stack.pop_back();
        if (!near(node.box))
            continue;
        // Inner nodes have count 0. Right is pushed before left, so the left child is popped
        // first.
        if (!node.count) {
            stack.push_back(node.right);
            stack.push_back(node.left);
            continue;
        }
        for (std::uint32_t k = node.first; k < node.first + node.count; ++k)
            if (m_rows.shown[m_treeRows[k]] && near(RowBox(m_treeRows[k])))
                return true;
    }
    // Rows edited since the tree was built are looked at where they are now.
    return std::any_of(m_loose.begin(), m_loose.end(),
                       [&](std::uint32_t r) { return r < RowCount() && m_rows.shown[r] && near(RowBox(r)); });
}

void MarkerSet::RowsNearRay(const Vector& origin, const Vector& direction, float tMin, float tMax,
                            std::vector<std::uint32_t>& rows) const
{
    rows.clear();
    EnsureTree();
    if (!m_nodes.empty()) {
        std::vector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const Node& node = m_nodes[stack.back()];
            stack.pop_back();
            // Node boxes are tested grown by kRowNodeGrowth, so no row the caller's exact test
            // would find is missed.
            if (!RayMeetsBox(origin, direction, node.box, tMin, tMax, kRowNodeGrowth, kRowNodeGrowth))
                continue;
            if (node.count) {
                // Takes the whole leaf without testing each row, because the result is a superset
                // for the caller to test exactly.
                rows.insert(rows.end(), m_treeRows.begin() + node.first, m_treeRows.begin() + node.first + node.count);
            } else {
                stack.push_back(node.right);
                stack.push_back(node.left);
            }
        }
    }
    // Rows edited since the tree was built are looked at where they are now.
    for (const std::uint32_t r : m_loose)
        if (r < RowCount() && RayMeetsBox(origin, direction, RowBox(r), tMin, tMax, kRowNodeGrowth, kRowNodeGrowth))
            rows.push_back(r);
    // A row can be both in a leaf and in m_loose, or in m_loose more than once. Hidden rows are
    // removed last, since a leaf still lists rows hidden after the build.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](std::uint32_t r) { return !m_rows.shown[r]; });
}

} // namespace rm
