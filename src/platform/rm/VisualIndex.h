// VisualIndex: a bounding-volume tree over the boxes of one frame's visuals, so that a ray cast
// through a frame of a million point markers looks at the few the ray passes near instead of
// every one. It answers with a superset of the visuals whose boxes the ray meets, in the
// frame's list order; the caller tests each exactly, as it tests visuals of small frames.
//
// The frame tells it of every added, deleted and changed visual; changes are worked in at the
// next query (boxes refitted, added visuals kept aside), and it is built again when too many
// have piled up.
#pragma once

#include "platform/rm/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rm {

class Visual;

class VisualIndex {
public:
    // Indexes `visuals` (a frame's list, in its order).
    explicit VisualIndex(const std::vector<std::shared_ptr<Visual>>& visuals);

    void Added(const Visual* visual);
    void Deleted(const Visual* visual);
    void Changed(const Visual* visual);
    // False when so much changed that building a new index is cheaper than catching up.
    bool Usable() const { return !m_stale; }

    // The visuals whose boxes the ray (local origin and unit direction) may meet between
    // tMin and tMax, in list order.
    void Query(const Vector& origin, const Vector& direction, float tMin, float tMax,
               std::vector<const Visual*>& out);

private:
    struct Item {
        const Visual* visual = nullptr;
        Box box;
        std::uint32_t leaf = 0;
        bool live = true, hasBox = false;
    };
    struct Node {
        Box box;
        std::uint32_t first = 0, count = 0; // items of a leaf; for an inner node count 0
        std::uint32_t left = 0, right = 0;
        std::uint32_t parent = UINT32_MAX;
        bool empty = true;                  // no item below has a box
    };
    std::uint32_t Build(std::uint32_t first, std::uint32_t count, std::uint32_t parent);
    void Refit(std::uint32_t node);
    Item* Find(const Visual* visual);
    void CatchUp();

    std::vector<Item> m_items;                 // in tree order; list order is `m_order`
    std::vector<std::uint32_t> m_order;        // list position of each item
    std::vector<std::pair<const Visual*, std::uint32_t>> m_lookup; // sorted by visual
    std::vector<Node> m_nodes;
    std::vector<const Visual*> m_added;        // after every indexed one, in list order
    std::vector<const Visual*> m_changed;
    bool m_stale = false;
};

} // namespace rm
