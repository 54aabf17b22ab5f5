// The material editor's preview: a textured box in a small scene of its own render host that
// always shows the current material's colour, material values and texture.
#pragma once

#include "model/MaterialRecord.h"
#include "view/SceneView.h"

#include <cstdint>
#include <memory>

class QWidget;

class CMaterialPreview {
public:
    CMaterialPreview(QWidget* messageOwner, view::LoopContext& loops) : m_owner(messageOwner), m_host(loops) {}

    // The render host whose frame loop runs while the editor is open.
    CSceneView& Host() { return m_host; }
    // Builds the box (white, power 1.0, no texture) in the host's scene; says why when it cannot.
    bool BuildBox();
    bool HasBox() const { return m_box != nullptr; }
    const std::shared_ptr<rm::MeshBuilder>& Box() const { return m_box; }

    // ARGB colour of the box.
    void SetColour(std::uint32_t argb);
    // A new material from the record (and its texture when it names one).
    void ShowRecord(const MaterialRecord& record);
    // The first face's material gets the record's power / triples and is given to the box again.
    void UpdateMaterial(const MaterialRecord& record);
    // Loads a texture for the box; false (the box unchanged) when the file does not load.
    bool ShowTexture(const std::string& path);
    // Clear: a new frame and box as on the first paint.
    void Rebuild();
    // One frame, when the scene is up.
    void Render();

private:
    QWidget* m_owner;
    CSceneView m_host;
    std::shared_ptr<rm::Frame> m_boxFrame;
    std::shared_ptr<rm::MeshBuilder> m_box;
};

// The ARGB colour of a record's colour bytes.
std::uint32_t RecordArgb(const MaterialRecord& record);
