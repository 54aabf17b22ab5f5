/*
 * Builds a bounding-volume tree over a frame's visuals and answers ray queries with candidate
 * visuals in list order. The constructor reads each box once. Build sorts the items into leaves of
 * at most kLeafSize and gives each node the union of its items' boxes, and a sorted lookup maps a
 * visual back to its item. Deleted refits at once, while Changed only records and Query's CatchUp
 * refits those visuals first. Added visuals never enter the tree and are appended to every answer.
 * Once a pending list exceeds kMaxPending, m_stale stays set and Usable reports false.
 */
#include "platform/rm/VisualIndex.h"

#include "platform/rm/RayCast.h"
#include "platform/rm/Visual.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rm {
namespace {

constexpr std::uint32_t kLeafSize = 4;
// A node's box is grown, with some give at the far end, by more than the exact test grows a
// visual's box, so that nothing the exact test would keep is passed over here.
constexpr float kNodeGrowth = 1e-3f;
// Beyond these many pending additions or changes the index is built again.
constexpr std::size_t kMaxPending = 8192;

Box Union(const Box& a, const Box& b)
{
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

float Axis(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }


} // namespace

VisualIndex::VisualIndex(const std::vector<std::shared_ptr<Visual>>& visuals)
{
    m_items.reserve(visuals.size());
    for (const auto& visual : visuals) {
        Item item;
        item.visual = visual.get();
        // When GetBox fails, the item keeps its list place but never adds to a node box or to an
        // answer.
        item.hasBox = Succeeded(visual->GetBox(item.box));
        m_items.push_back(item);
    }
    // Slot i starts at list position i; Build then permutes m_items and m_order together.
    m_order.resize(m_items.size());
    for (std::uint32_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    // About n/4 leaves and as many inner nodes: 1000 visuals reserve 502.
    m_nodes.reserve(2 * m_items.size() / kLeafSize + 2);
    if (!m_items.empty())
        Build(0, static_cast<std::uint32_t>(m_items.size()), UINT32_MAX);
    // Built only after Build, which moves items between slots, and sorted by pointer so that Find
    // can binary-search it.
    m_lookup.reserve(m_items.size());
    for (std::uint32_t i = 0; i < m_items.size(); ++i)
        m_lookup.emplace_back(m_items[i].visual, i);
    std::sort(m_lookup.begin(), m_lookup.end());
}

std::uint32_t VisualIndex::Build(std::uint32_t first, std::uint32_t count, std::uint32_t parent)
{
    const auto at = static_cast<std::uint32_t>(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes[at].parent = parent;
    // Each item records its leaf so that Deleted and CatchUp can refit from there.
    if (count <= kLeafSize) {
        m_nodes[at].first = first;
        m_nodes[at].count = count;
        for (std::uint32_t i = first; i < first + count; ++i)
            m_items[i].leaf = at;
        Refit(at);
        return at;
    }
    // Split at the median of the box centres along the longest side.
    Box bounds{};
    // With no boxed item in the range, bounds stays the zero box and the axis falls to x.
    bool any = false;
    for (std::uint32_t i = first; i < first + count; ++i)
        if (m_items[i].hasBox) {
            bounds = any ? Union(bounds, m_items[i].box) : m_items[i].box;
            any = true;
        }
    const Vector size = VectorSubtract(bounds.max, bounds.min);
    // Longest side, with ties going to x and then y: a size of (2, 5, 5) picks y.
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
    // Nine items split 4 and 5; ten split 5 and 5.
    const std::uint32_t half = count / 2;
    // Items and their list positions move together.
    std::vector<std::uint32_t> picks(count);
    for (std::uint32_t k = 0; k < count; ++k)
        picks[k] = first + k;
    // Min plus max is twice the centre and orders items the same way; boxless items sort at 0.
    const auto centre = [&](std::uint32_t i) {
        const Item& item = m_items[i];
        return item.hasBox ? Axis(item.box.min, axis) + Axis(item.box.max, axis) : 0.0f;
    };
    std::nth_element(picks.begin(), picks.begin() + half, picks.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return centre(a) < centre(b); });
    std::vector<Item> items(count);
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        items[k] = m_items[picks[k]];
        order[k] = m_order[picks[k]];
    }
    std::copy(items.begin(), items.end(), m_items.begin() + first);
    std::copy(order.begin(), order.end(), m_order.begin() + first);
    const std::uint32_t left = Build(first, half, at);
    const std::uint32_t right = Build(first + half, count - half, at);
    m_nodes[at].left = left;
    m_nodes[at].right = right;
    // References are taken only now, because the children's emplace_back calls may reallocate
    // m_nodes.
    Node& node = m_nodes[at];
    const Node &l = m_nodes[left], &r = m_nodes[right];
    node.empty = l.empty && r.empty;
    node.box = l.empty ? r.box : r.empty ? l.box : Union(l.box, r.box);
    return at;
}

void VisualIndex::Refit(std::uint32_t at)
{
    for (std::uint32_t n = at; n != UINT32_MAX; n = m_nodes[n].parent) {
        Node& node = m_nodes[n];
        const Box before = node.box;
        const bool wasEmpty = node.empty;
        // A leaf with no live boxed item turns empty and keeps its old box, which queries skip.
        node.empty = true;
        if (node.count) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                const Item& item = m_items[i];
                if (!item.live || !item.hasBox)
                    continue;
                node.box = node.empty ? item.box : Union(node.box, item.box);
                node.empty = false;
            }
        } else {
            const Node &l = m_nodes[node.left], &r = m_nodes[node.right];
            node.empty = l.empty && r.empty;
            node.box = l.empty ? r.box : r.empty ? l.box : Union(l.box, r.box);
        }
        // The start node always passes its result on; from its parent up, a node whose flag and
        // box bytes came out the same ends the walk.
        if (n != at && wasEmpty == node.empty && std::memcmp(&before, &node.box, sizeof(Box)) == 0)
            break; // nothing above changes either
    }
}

// Returns nullptr for a visual that was not in the build or is already deleted, so later additions
// are never found.
VisualIndex::Item* VisualIndex::Find(const Visual* visual)
{
    const auto it = std::lower_bound(m_lookup.begin(), m_lookup.end(), std::pair<const Visual*, std::uint32_t>(visual, 0));
    if (it == m_lookup.end() || it->first != visual)
        return nullptr;
    Item& item = m_items[it->second];
    return item.live ? &item : nullptr;
}

void VisualIndex::Added(const Visual* visual)
{
    m_added.push_back(visual);
    m_stale = m_stale || m_added.size() > kMaxPending;
}

void VisualIndex::Deleted(const Visual* visual)
{
    // An indexed visual is only marked dead; a pending change for it stays queued, and Find skips
    // it in CatchUp.
    if (Item* item = Find(visual)) {
        item->live = false;
        Refit(item->leaf);
        return;
    }
    // Otherwise it can only be a pending addition, and it leaves both lists.
    std::erase(m_added, visual);
    std::erase(m_changed, visual);
}

void VisualIndex::Changed(const Visual* visual)
{
    // Only a repeat of the last entry is dropped here; CatchUp removes the other duplicates.
    if (!m_changed.empty() && m_changed.back() == visual)
        return;
    m_changed.push_back(visual);
    m_stale = m_stale || m_changed.size() > kMaxPending;
}

void VisualIndex::CatchUp()
{
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    for (const Visual* visual : m_changed)
        if (Item* item = Find(visual)) { // those added since the build are read at every query
            item->hasBox = Succeeded(visual->GetBox(item->box));
            Refit(item->leaf);
        }
    m_changed.clear();
}

void VisualIndex::Query(const Vector& origin, const Vector& direction, float tMin, float tMax,
                        std::vector<const Visual*>& out)
{
    out.clear();
    CatchUp();
    std::vector<std::uint32_t> found; // items
    if (!m_nodes.empty()) {
        // Depth first: an empty node, or one whose grown box the ray misses between tMin and tMax,
        // is pruned along with its subtree.
        std::vector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const Node& node = m_nodes[stack.back()];
            stack.pop_back();
            if (node.empty || !RayMeetsBox(origin, direction, node.box, tMin, tMax, kNodeGrowth, kNodeGrowth))
                continue;
            if (node.count) {
                for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
                    if (m_items[i].live && m_items[i].hasBox)
                        found.push_back(i);
            } else {
                stack.push_back(node.right);
                stack.push_back(node.left);
            }
        }
    }
    // Restores the frame's order: slots holding list positions 7, 2 and 5 come out as 2, 5, 7.
    std::sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) { return m_order[a] < m_order[b]; });
    for (const std::uint32_t i : found)
        out.push_back(m_items[i].visual);
    // Added visuals follow, untested, in the order Added received them.
    out.insert(out.end(), m_added.begin(), m_added.end());
}

} // namespace rm
