// Snapping: where a snapped click or drag step puts its point. Under the pointer, in this order:
//   1. an existing point whose marker is within kSnapReachPixels of the pointer (the nearest on
//      the screen, the nearer to the camera of equals), at the point's exact coordinates;
//   2. else the midpoint of an edge of a final-mesh face within the same reach;
//   3. else the nearest crossing of the grid picture's lines, extended over the grid plane.
// Positions are read from the model (ModelStore::point), the edges from the final mesh's faces
// (vertex i is point i); marker meshes and names play no part.
//
// A mouse move asks for the target too (the view marks it, the status area names it), so the
// answer is found through an index of the screen: every point and edge midpoint is projected
// once and put into a bucket of the view's pixels, and a question looks only at the buckets
// around the pointer. SnapFinder keeps the index while the camera, the viewport, the point count
// and the final mesh stay as they were (the final mesh's change count follows every move of a
// point, since vertex i is point i).
#pragma once

#include "geometry/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSceneView;
struct ModelStore;

namespace rm {
class Frame;
class MeshBuilder;
class Viewport;
class Visual;
} // namespace rm

constexpr float kSnapReachPixels = 10.0f;

// How world points fall on the view's pixels: the camera's world-to-camera transform and the
// viewport's perspective (as rm::Viewport::Transform computes it).
struct SnapProjection {
    float rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}; // camera = rows * (world, 1)
    float scale = 1.0f;                 // front / field * half the smaller side, in pixels
    float centreX = 0.0f, centreY = 0.0f;
    float front = 1.0f;                 // nothing nearer than the front plane is on the screen
    float width = 0.0f, height = 0.0f;  // the viewport's area: (0, 0) to (width, height) from its corner
    float left = 0.0f, top = 0.0f;

    // The pixel position of world point p and its distance along the camera's axis; false for a
    // point before the front plane.
    bool ToScreen(Vector p, float& x, float& y, float& depth) const;
    // The viewport's projection through its camera as it is now; nothing without a camera.
    static std::optional<SnapProjection> Of(const rm::Viewport& viewport);
    bool operator==(const SnapProjection&) const = default;
};

// The grid picture's lines on the grid plane, in world coordinates: the crossing of its first
// row and column, and the steps from one line to the next along a row and down a column.
struct SnapGrid {
    Vector origin{};
    Vector across{};
    Vector down{};
    // The crossing nearest to P (a point of the plane).
    Vector NearestCrossing(Vector p) const;
    // The render host's grid as it is placed now; nothing before the scene is built.
    static std::optional<SnapGrid> Of(const CSceneView& view);
};

enum class SnapKind { None, Point, EdgeMidpoint, Grid };

struct SnapTarget {
    SnapKind kind = SnapKind::None;
    std::uint32_t point = 0;                     // Point: its number
    std::uint32_t edgeFrom = 0, edgeTo = 0;      // EdgeMidpoint: the edge's ends, edgeFrom < edgeTo
    Vector position{};                           // where a snapped point goes
    // What the status area says: "point 12", "edge 3-7", "grid", "" for none.
    std::string Describe() const;
    bool operator==(const SnapTarget&) const = default;
};

// The points and edge midpoints of a model on the screen of one projection, bucketed by pixel.
class SnapIndex {
public:
    // `mesh` (the final mesh; may be null) gives the edges: the sides of its faces, whose corner
    // vertices are point numbers; corners naming no point are passed over.
    void Build(const SnapProjection& projection, const ModelStore& model, const rm::Visual* mesh);
    // The point or else edge-midpoint target within reach of pixel position (x, y), else the
    // grid crossing nearest to `onPlane` (the grid plane's point under the pointer), else none.
    // The model built from must be as it was (SnapFinder builds again when it is not).
    SnapTarget Find(float x, float y, const std::optional<SnapGrid>& grid, std::optional<Vector> onPlane) const;

private:
    struct Item {
        float x, y, depth;
        std::uint32_t from, to; // a point: from == to
    };
    void Bucket(std::vector<Item>& items, std::vector<Item>& sorted, std::vector<std::uint32_t>& starts) const;
    int Cell(float x, float y) const;
    std::optional<Item> Nearest(const std::vector<Item>& items, const std::vector<std::uint32_t>& starts, float x,
                                float y) const;

    SnapProjection m_projection;
    const ModelStore* m_model = nullptr; // the model built from: the winner's position is read there
    int m_columns = 0, m_rows = 0;
    std::vector<Item> m_points, m_edges;              // sorted by cell
    std::vector<std::uint32_t> m_pointStarts, m_edgeStarts; // first item of each cell, and the end
    std::vector<Item> m_scratch; // the items before bucketing; kept, as the others, between builds
};

// The whole rule in one call, for a projection, the model's points, the final mesh's faces and
// the grid (each question builds the index afresh; SnapFinder keeps it).
SnapTarget FindSnapTarget(const SnapProjection& projection, const ModelStore& model, const rm::Visual* mesh,
                          const std::optional<SnapGrid>& grid, float x, float y, std::optional<Vector> onPlane);

// The target under the pointer in the render host's view, with the index kept between questions,
// and the mark that shows it in the view.
class SnapFinder {
public:
    SnapFinder();
    ~SnapFinder();
    SnapFinder(const SnapFinder&) = delete;
    SnapFinder& operator=(const SnapFinder&) = delete;

    // The target at view position (x, y); `onPlane` is GridPlanePoint(view, x, y).
    SnapTarget Find(const CSceneView& view, const ModelStore& model, int x, int y, std::optional<Vector> onPlane);
    // Marks `target` in the view (a ring of small diamonds around its position in a colour of
    // its own), or takes the mark away for none.
    void Mark(CSceneView& view, const SnapTarget& target);
    // Whether the mark is shown now, and where.
    bool MarkShown() const;

private:
    struct Key {
        SnapProjection projection;
        std::uint32_t points = 0;
        const void* mesh = nullptr;
        std::uint64_t meshChanges = 0;
        int faces = 0;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> m_key;
    SnapIndex m_index;
    std::shared_ptr<rm::Frame> m_markFrame;    // a child of the scene root holding the mark
    std::shared_ptr<rm::MeshBuilder> m_mark;
    bool m_markShown = false;
};
