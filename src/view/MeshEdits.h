// Keyboard edits of the final mesh: turning it about its bounding box's centre in one of the
// three axis planes, and scaling it about the world origin. Faces, normals, point markers and the
// model's stored points do not follow.
#pragma once

class CSceneView;

enum class MeshPlane { YZ, XZ, XY };

void RotateFinalMesh(CSceneView* host, MeshPlane plane, float angle);
void ScaleFinalMesh(CSceneView* host, float sx, float sy, float sz);
