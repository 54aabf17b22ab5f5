// CEditController: the one road by which user actions change the model. The main window and the
// pages call one function per user action; the controller changes the model store and the scene
// of the render host, and tells
//   - the status area what to show, through IEditStatusSink (the main window implements it), and
//   - everyone who lists the model (the pages), through the model observers, what changed.
// It opens no dialog: where the user is to be told something, its functions return a result and
// the caller (app or panels code) asks through the modal seam. A later undo stack hooks in here.
//
// Placement and picking (edit/Picking.h) are the controller's helpers for the mouse.
#pragma once

#include "model/ModelStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CSceneView;

// The status-area readouts the controller changes.
class IEditStatusSink {
public:
    virtual ~IEditStatusSink() = default;
    // The spacing readout ("Spacing: %.6f") after the point spacing changed.
    virtual void ShowPointSpacing(float spacing) = 0;
};

// What changed in the model; the pages refresh the rows it names.
struct ModelChange {
    enum class Kind {
        PointMoved,    // point `index` has new coordinates (final-mesh vertex and marker)
        PointsAdded,   // points from `index` on were added
        GroupsChanged, // the group list changed
        ModelReplaced, // everything was replaced (New, Open): refresh every row
    };
    Kind kind = Kind::ModelReplaced;
    std::uint32_t index = 0;
};

class CEditController {
public:
    CEditController(ModelStore& model, IEditStatusSink* status);
    CEditController(const CEditController&) = delete;
    CEditController& operator=(const CEditController&) = delete;

    // The render host whose scene the edits change; none until the main window's first paint.
    void AttachView(CSceneView* view) { m_view = view; }
    CSceneView* View() const { return m_view; }
    ModelStore& Model() { return m_model; }
    const ModelStore& Model() const { return m_model; }

    // --- point spacing (the point spacing dialog) ---
    float PointSpacing() const { return m_model.pointSpacing; }
    std::int32_t SpacingSliderPos() const { return m_model.spacingSliderPos; }
    // Sets the minimum step between dragged points and the dialog's bar position, and shows it.
    void SetPointSpacing(float spacing, std::int32_t sliderPos);

    // --- the nudge panel ---
    // Moves the selected point's marker and its final-mesh vertex by (dx, dy, dz). The point
    // store, the placement buffer and the groups keep the old position. Returns the point's index
    // when the vertex moved (observers are told PointMoved), nothing otherwise.
    std::optional<std::uint32_t> NudgeSelectedPoint(float dx, float dy, float dz);

    // --- observers ---
    using Observer = std::function<void(const ModelChange&)>;
    // Adds an observer; it is called after every change, in the order they were added.
    void AddObserver(Observer observer);
    void Notify(const ModelChange& change) const;

private:
    ModelStore& m_model;
    IEditStatusSink* m_status = nullptr;
    CSceneView* m_view = nullptr;
    std::vector<Observer> m_observers;
};
