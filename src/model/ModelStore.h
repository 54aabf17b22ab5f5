// The model of the main window as one value: the placed points, the pending group, the point and
// group stores, the material table, the per-face materials and the choices of the material page.
// Every container grows as needed. The edit controller is its only writer; pages and dialogs read
// it through CEditController::Model(). It copies as a value (the edit history keeps copies).
#pragma once

#include "geometry/Geometry.h"
#include "model/MaterialRecord.h"
#include "model/MeshImage.h"
#include "model/ClipTexture.h"
#include "model/GroupStore.h"
#include "model/PointStore.h"
#include "model/StartValues.h"
#include "platform/rm/MeshBuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum EditMode : std::int32_t {
    kEditSelect = 1,
    kEditDraw = 2,
    kEditCopyDrag = 3,
};

enum Sidedness : std::int32_t {
    kSidednessUnset = 0,
    kTwoSided = 1,
    kOneSided = 2,
};

struct ColourF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// The front and back choices of the material page as one value, for the edits that keep, restore
// or forget them (the history, a new model). What MaterialChoice{} holds is no choice: no
// material, colour or texture on either side.
struct MaterialChoice {
    ColourF frontColour;
    ColourF backColour;
    std::int32_t sidedness = kSidednessUnset;
    std::string frontTextureName;
    std::string backTextureName;
    // Rows of the material table; -1 = none.
    std::int32_t frontMaterialIndex = -1;
    std::int32_t backMaterialIndex = -1;
};

// The material page's choices are the MaterialChoice part of the model.
struct ModelStore : MaterialChoice {
    // Point indices are 32-bit and the final mesh numbers its vertices with an int: the one limit
    // on the number of points and pending members (besides memory).
    static constexpr std::uint32_t kMaxPoints = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    static constexpr std::uint32_t kMaxPending = kMaxPoints;
    static constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

    // The pending group: point indices and the view positions they were placed or picked at.
    std::vector<std::uint32_t> pendingPoints;
    std::vector<Point2> pendingMouse;
    std::uint32_t groupCount = 0;
    // Minimum per-axis step between dragged points.
    float pointSpacing = start::kPointSpacing;
    std::int32_t spacingSliderPos = start::kSpacingSliderPos;
    // Reference point of the spacing rule.
    Vector lastPlaced{};
    // The points, each once: point i is slot i of the store (vertex i of the final mesh, at the
    // same place). Its count tells the committed points (the points list) from the placed ones
    // after them; pointCount() is the index the next point gets. Written through the functions
    // below, which keep the two counts and the slots in step.
    CQTZXYZARRAY pointStore;
    CQTZGROUPSTORE groupStore;
    // Any value not below groupCount means no group.
    std::uint32_t selectedGroup = kNoGroup;
    std::int32_t selectedPoint = 0;
    // Their sum is the render quality of the group box.
    std::array<std::int32_t, 3> renderQualityParts{};
    // The materials of the model; they count as loaded when there is at least one.
    std::vector<MaterialRecord> materials;
    // Material index of face f of the final mesh at entry f.
    CQTZULONGARRAY faceMaterials;
    std::int32_t editMode = kEditDraw;
    // The point marker picked last in select mode.
    std::shared_ptr<rm::MeshBuilder> selectedMarker;
    // 1 after Sym X, 0 after Sym Y.
    std::uint8_t symmetryAxis = 0;
    // The meshes kept beside the model, in the scene root's coordinates as the final mesh: the
    // frames and meshes of an opened .x file, then one scene per Set To Frame. Each is shared
    // and never changed, so copies of the model (the history's) share them.
    KeptScenes kept;

    ModelStore();

    std::uint32_t pointCount() const { return m_points; }
    std::uint32_t pendingCount() const { return static_cast<std::uint32_t>(pendingPoints.size()); }
    void clearPending();
    // Keeps the first n pending members.
    void truncatePending(std::uint32_t n);
    // Point `index` (below pointCount()).
    Vector point(std::uint32_t index) const { return pointStore.point(index); }
    // Moves point `index`.
    void movePoint(std::uint32_t index, Vector p);
    // Point pointCount() at p, not committed; false, and nothing changed, without memory.
    bool appendPoint(Vector p);
    // The points become `n` points at the origin, the first `committed` of them committed (for
    // movePoint to place); false, and nothing changed, without memory.
    bool resetPoints(std::uint32_t n, std::uint32_t committed);
    // The points become exactly these, all committed.
    bool setPoints(std::span<const Vector> points);
    // Keeps the first n points (the committed ones among them stay committed).
    void truncatePoints(std::uint32_t n);
    // Takes point `index` out: the later points move down one (a committed point leaves the
    // committed count one lower).
    void erasePoint(std::uint32_t index);
    // Puts a point back at `index` (at most pointCount()), committed when `committed`; the later
    // points move up one. False, and nothing changed, without memory.
    bool insertPoint(std::uint32_t index, Vector p, bool committed);
    // The point store was replaced whole (an open): its committed points are all the points.
    void adoptStoreAsPoints() { m_points = static_cast<std::uint32_t>(std::max(0, pointStore.count)); }
    // Commits the placed points below `upTo`; returns how many.
    std::uint32_t commitPoints(std::uint32_t upTo);

    // The values dialog initialisation gives (the stores are left as they are).
    void setDialogStartValues();

    bool hasKeptMeshes() const;
    // The box of everything the model holds (its points and the kept meshes' vertices where
    // their frames put them); false when it holds nothing.
    bool bounds(Vector& min, Vector& max) const;

    bool hasSelectedGroup() const { return selectedGroup < groupCount; }
    bool pendingFull() const { return pendingCount() >= pendingLimit; }
    // True while a new point has an index and the pending group room for it.
    bool canPlacePoint() const { return pointCount() < pointLimit && !pendingFull(); }

    // Adds a member to the pending group; false, and nothing written, when it is full.
    bool appendPending(std::uint32_t pointIndex, Point2 mouse);
    // Records an accepted point: point pointCount() at p, pending member at `mouse`. False, and
    // nothing changed, when there is no room (see canPlacePoint) or no memory.
    bool recordPlacedPoint(Vector p, Point2 mouse);
    // The limits a point or pending member runs into: the index limit; tests lower them.
    std::uint32_t pointLimit = kMaxPoints;
    std::uint32_t pendingLimit = kMaxPending;
    // True on the first refusal after the last successful addition, so the user is told only
    // once that the model is full.
    bool firstFullRefusal();

private:
    bool m_fullReported = false;
    std::uint32_t m_points = 0;
};
