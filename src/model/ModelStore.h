// The model members of the main window: counts, the pending group, the point and group stores,
// the material table and the choices of the material page. Pages and dialogs reach them through
// the main window and edit them in place.
#pragma once

#include "geometry/Geometry.h"
#include "model/MaterialRecord.h"
#include "model/ClipTexture.h"
#include "model/GroupStore.h"
#include "model/PointStore.h"
#include "model/StartValues.h"
#include "platform/rm/MeshBuilder.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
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

struct ModelStore {
    // The pending group, the placement buffer and the point indices that reach it share this limit.
    static constexpr std::uint32_t kMaxPending = 10000;
    static constexpr std::uint32_t kMaxPoints = CClipTexture::kPlacementCapacity;
    static constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

    // Points placed since start-up or the last Open: the index the next point gets.
    std::uint32_t pointCount = 0;
    // The pending group: point indices and the view positions they were placed or picked at.
    std::array<std::uint32_t, kMaxPending> pendingPoints{};
    std::array<Point2, kMaxPending> pendingMouse{};
    std::uint32_t pendingCount = 0;
    std::uint32_t groupCount = 0;
    // Minimum per-axis step between dragged points.
    float pointSpacing = start::kPointSpacing;
    std::int32_t spacingSliderPos = start::kSpacingSliderPos;
    // Reference point of the spacing rule.
    Vector lastPlaced{};
    CQTZXYZARRAY pointStore;
    CQTZGROUPSTORE groupStore;
    // Any value not below groupCount means no group.
    std::uint32_t selectedGroup = kNoGroup;
    std::int32_t selectedPoint = 0;
    ColourF frontColour;
    ColourF backColour;
    std::int32_t sidedness = kSidednessUnset;
    std::string frontTextureName;
    std::string backTextureName;
    // Rows of the material table; -1 = none.
    std::int32_t frontMaterialIndex = -1;
    std::int32_t backMaterialIndex = -1;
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

    ModelStore();
    ModelStore(const ModelStore&) = delete;
    ModelStore& operator=(const ModelStore&) = delete;

    // The values dialog initialisation gives (the stores are left as they are).
    void setDialogStartValues();

    bool hasSelectedGroup() const { return selectedGroup < groupCount; }
    bool pendingFull() const { return pendingCount >= kMaxPending; }
    // True while a new point has room in the placement buffer and the pending group.
    bool canPlacePoint() const { return pointCount < kMaxPoints && !pendingFull(); }

    // Adds a member to the pending group; false, and nothing written, when it is full.
    bool appendPending(std::uint32_t pointIndex, Point2 mouse);
    // Records an accepted point: placement buffer entry at pointCount, pending member at `mouse`,
    // both counts raised. False, and nothing changed, when there is no room (see canPlacePoint).
    bool recordPlacedPoint(CClipTexture& placement, Vector p, Point2 mouse);
    // True on the first refusal after the last successful addition, so the user is told only
    // once that the model is full.
    bool firstFullRefusal();

private:
    bool m_fullReported = false;
};
