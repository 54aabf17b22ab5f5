// The short flash the pages give markers so the user sees which points a row names.
#pragma once

#include <memory>
#include <vector>

class CSceneView;
namespace rm {
class MeshBuilder;
}

// Shows `markers` in wireframe for one rendered frame, optionally recoloured (red, or green when
// already red), pauses briefly, then puts their looks back and renders again. The final mesh is
// left solid, unlit and flat.
void FlashMarkers(CSceneView& view, const std::vector<std::shared_ptr<rm::MeshBuilder>>& markers, bool recolour);
