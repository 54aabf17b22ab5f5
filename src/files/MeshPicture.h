// A picture of a mesh drawn on the CPU: the file manager's thumbnail, made without any display
// (no X, no Wayland, no OpenGL context), so it works wherever the program runs.
#pragma once

#include "model/MeshImage.h"

#include <QImage>

// Draws `mesh` framed in a picture of at most `size` x `size` pixels (the longer side is `size`),
// seen from the front, a little from above and from the left: each face in its material's diffuse
// colour (light grey without one), flat shaded by one light from the viewer's side, on a
// transparent background. A mesh without faces shows its points. A null picture when the mesh
// has nothing to show (no vertex with finite coordinates) or `size` is below 1.
QImage DrawMeshPicture(const MeshImage& mesh, int size);
