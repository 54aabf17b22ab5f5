// MarkerSet: many copies of one small shape (a point marker), each at its own place, in its own
// colour, held as the rows of one visual. A million markers as a million mesh objects cost about
// a kilobyte and seven heap blocks each, and their making and freeing was most of an open; as
// rows they cost 20 bytes, are drawn with one instanced draw and picked through a box tree.
//
// The set has no vertices or faces of its own (code that reads those sees an empty visual);
// the renderer and the ray cast know it by AsMarkerSet(). Row r's corners are Place(r) plus the
// shape's corners, added in that order, so that they are the very floats a mesh made of them
// would hold. A hidden row is neither drawn nor picked and keeps its place in the numbering.
#pragma once

#include "platform/rm/Visual.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rm {

class MarkerSet : public Visual {
public:
    using Triangle = std::array<std::uint32_t, 3>;
    // The renderer keeps the shape's corners where every vertex can read them.
    static constexpr int kMaxCorners = 64;
    // The shape: corners around a row's place (1 to kMaxCorners), and triangles naming corners
    // (front faces clockwise, as a mesh's). Null when a triangle names a corner that is not there.
    static std::shared_ptr<MarkerSet> Create(std::span<const Vector> corners, std::span<const Triangle> triangles);

    const MarkerSet* AsMarkerSet() const override { return this; }
    Result GetBox(Box& box) const override;

    const std::vector<Vector>& Corners() const { return m_corners; }
    const std::vector<Triangle>& Triangles() const { return m_triangles; }
    // The triangles an eye outside a copy of the shape can see, when the shape is a closed
    // convex surface facing out whose other triangles are only that surface turned inwards
    // (seen from inside alone); empty otherwise. From outside, the inward side lies behind the
    // outward one everywhere, so a copy drawn with depth test looks the same without it.
    const std::vector<std::uint32_t>& SeenFromOutside() const { return m_seenFromOutside; }

    // The rows: place, colour (0xAARRGGBB) and whether it is drawn, one entry each per row.
    struct Rows {
        std::vector<Vector> places;
        std::vector<Color> colors;
        std::vector<std::uint8_t> shown;
        std::size_t Bytes() const { return places.size() * (sizeof(Vector) + sizeof(Color) + 1); }
    };
    std::uint32_t RowCount() const { return static_cast<std::uint32_t>(m_rows.places.size()); }
    const Rows& GetRows() const { return m_rows; }
    const std::vector<Vector>& Places() const { return m_rows.places; }
    const std::vector<Color>& RowColors() const { return m_rows.colors; }
    bool Shown(std::uint32_t row) const { return row < m_rows.shown.size() && m_rows.shown[row] != 0; }

    // Every row replaced: one per place, all shown in `color`.
    Result SetRows(std::vector<Vector> places, Color color);
    // Every row replaced by `rows` (ERR_BADVALUE, and nothing changed, when its lists differ in length).
    Result SetRows(Rows rows);
    // ERR_BADVALUE for a row that is not there.
    Result SetPlace(std::uint32_t row, const Vector& place);
    Result SetRowColor(std::uint32_t row, Color color);
    Result SetShown(std::uint32_t row, bool shown);
    // The rows after `row` move down one.
    Result EraseRow(std::uint32_t row);
    // A row at `row` (at most the count); the rows from `row` on move up one.
    Result InsertRow(std::uint32_t row, const Vector& place, Color color, bool shown);

    // What changed since change count `since`: false when the rows were replaced, added or
    // erased since then (or too many were edited to list): everything must be read again.
    // Otherwise `rows` receives the rows edited since, each once, ascending.
    bool RowEditsSince(std::uint64_t since, std::vector<std::uint32_t>& rows) const;

    // Rows whose boxes the ray (in the set's coordinates, unit direction) may meet between tMin
    // and tMax, ascending: a superset, for the caller to test exactly. Hidden rows are left out.
    void RowsNearRay(const Vector& origin, const Vector& direction, float tMin, float tMax,
                     std::vector<std::uint32_t>& rows) const;
    // The box of row r's corners.
    Box RowBox(std::uint32_t row) const;
    // Whether some shown row's box reaches within `margin` of the plane dot(normal, p) = offset
    // (coordinates of the set).
    bool AnyRowNearPlane(const Vector& normal, float offset, float margin) const;

    MarkerSet() = default; // for make_shared; use Create

private:
    struct Node {
        Box box;
        std::uint32_t first = 0, count = 0; // rows m_treeRows[first, first + count) of a leaf
        std::uint32_t left = 0, right = 0;  // children of an inner node (count 0)
    };
    void RowsChanged();                // anything but an edit of single rows
    void RowEdited(std::uint32_t row); // its place, colour or visibility
    std::uint32_t BuildTree(std::uint32_t first, std::uint32_t count) const;
    void EnsureTree() const;

    std::vector<Vector> m_corners;
    std::vector<Triangle> m_triangles;
    std::vector<std::uint32_t> m_seenFromOutside;
    Box m_shapeBox;
    Rows m_rows;

    // Row edits after change count m_rowsFrom, in order.
    std::uint64_t m_rowsFrom = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_rowEdits;

    // The box tree over rows as they were when it was built; rows moved or shown since are
    // tested one by one (`m_loose`) until there are enough of them to build it again.
    mutable std::vector<Node> m_nodes;
    mutable std::vector<std::uint32_t> m_treeRows;
    mutable std::vector<std::uint32_t> m_loose;
    mutable bool m_treeStale = true;
    mutable std::uint64_t m_boxStamp = 0;
    mutable Box m_box;
    mutable bool m_haveBox = false;
};

} // namespace rm
