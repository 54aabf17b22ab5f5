// Picking and point placement: mouse positions in the 3D view become points on the grid plane,
// point markers in the scene and members of the pending group, or picks of existing markers.
// The main window's mouse handlers call these; mirroring and the copy tools use AddPoint.
#pragma once

#include "geometry/Geometry.h"
#include "model/GrowableArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class CClipTexture;
class IEditStatusSink;
class CSceneView;
class QLabel;
class QWidget;
struct ModelStore;

namespace rm {
class MarkerSet;
class Object;
class Material;
class MeshBuilder;
struct Vector;
}

// The "Mouse Position" readouts X, Y and Z; any of them may be missing.
struct MouseReadouts {
    QLabel* x = nullptr;
    QLabel* y = nullptr;
    QLabel* z = nullptr;

    void Show(Vector p) const;
};

// The world point of the grid plane under view position (x, y): the ray from the camera through
// the pixel meets the plane of grid vertices 0, 8 and 80. Nothing while the scene is not built.
std::optional<Vector> GridPlanePoint(const CSceneView& view, int x, int y);
// The same, shown in the readouts.
std::optional<Vector> GridPointUnderMouse(const CSceneView& view, int x, int y, const MouseReadouts& readouts);

// The point marker around P: a small double-sided tetrahedron in the given colour, with a white
// ambient and emissive material. Not named and not in the scene yet. Markers made in one go may
// share one `material` (MarkerMaterial()); without one the marker gets its own.
std::shared_ptr<rm::MeshBuilder> CreatePointMarker(Vector p, std::uint8_t red, std::uint8_t green,
                                                   std::uint8_t blue,
                                                   const std::shared_ptr<rm::Material>& material = nullptr);
// The markers' material.
std::shared_ptr<rm::Material> MarkerMaterial();

// The markers of many points at once (an opened or imported model) as the rows of one visual:
// row i marks point i, looks as CreatePointMarker's marker at places[i] would, and is picked as
// it would be. Not in the scene yet.
std::shared_ptr<rm::MarkerSet> CreateMarkerRows(std::vector<rm::Vector> places, std::uint8_t red,
                                                std::uint8_t green, std::uint8_t blue);
// The marker frame's rows; null when it has none.
std::shared_ptr<rm::MarkerSet> MarkerRows(const CSceneView& view);
// Point i's marker made a mesh of its own when it is still a shown row: the mesh named i, in the
// row's colour, hung in the marker frame, and the row hidden. The edits that work on one
// marker's mesh (a pick, a flash, the selection) take it; null when row i is not shown.
std::shared_ptr<rm::MeshBuilder> LiftMarkerRow(CSceneView& view, std::uint32_t index);

// Makes `marker` the marker of point `index`: the mesh keeps the number with it (its name, the
// number in decimal, is for the scene's readers; nothing reads a point from a name).
void MarkAsPoint(rm::Object& marker, std::uint32_t index);
// The point a marker mesh marks, or nothing for any other visual.
std::optional<std::uint32_t> MarkedPointOf(const rm::Object& visual);

// What placing and picking change: the render host's scene and the model.
struct PlacementTarget {
    CSceneView& view;
    ModelStore& model;
    CClipTexture& pointColour;
    // Told when the user is to hear that the model is full (the main window shows the message
    // through the modal seam); nothing is told without one.
    IEditStatusSink* status = nullptr;
    bool toldFull = false;    // set when the user was told
};

enum class [[nodiscard]] PlaceResult {
    Ignored,  // the button is up or the view spacing stops drawing
    TooClose, // refused by the spacing rule
    Placed,
    Full,     // no index (or memory) for another point or pending member; nothing added
};

// Adds point P placed at `mouse` without any test: its marker in the point colour goes into the
// scene root, P into the model's placed points and the final mesh (vertex i is point i), and a new
// member into the pending group. Full (and the user told) when there is no room.
PlaceResult AddPoint(PlacementTarget& target, Vector p, Point2 mouse);

// A point of a click or drag step: only while the button is down and the view spacing is above
// zero; with a positive point spacing, only when P is at least one spacing away from the last
// placed point on some axis. Renders one frame whenever it was let through.
PlaceResult PlacePoint(PlacementTarget& target, bool buttonDown, Vector p, Point2 mouse);

struct [[nodiscard]] PickResult {
    bool selected = false; // a marker (or another named mesh) was picked
    std::int32_t point = 0;
    bool added = false;    // the point joined the pending group
};

// Select-mode pick at view position (x, y): the nearest mesh hit by the ray from the camera
// becomes the selected marker and its name's number the selected point, which joins the pending
// group at (x, y). Unnamed meshes and the grid and selection meshes select nothing. Renders
// nothing.
PickResult PickPoint(PlacementTarget& target, int x, int y);

// One step of the copy drag: the selection mesh follows the grid point G by the world distance
// from `lastDrag` to G, staying in its frame's coordinates; `lastDrag` becomes G. Nothing while
// the view spacing is zero or below or there is no selection mesh.
void DragSelectionMesh(CSceneView& view, Vector& lastDrag, Vector g);
