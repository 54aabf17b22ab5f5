// Camera motions of the keyboard commands. A motion is not a step: it gives the frame a velocity
// or a rotation that every rendered frame applies once, until StopMotion. All vectors are in
// world coordinates.
#pragma once

#include "platform/rm/Frame.h"

#include <memory>

class CSceneView;

using FramePtr = std::shared_ptr<rm::Frame>;

// No rotation (about (0, 1, 0) by 0) and no velocity.
void StopMotion(const FramePtr& frame);
// Velocity along the frame's direction, up vector, or right-hand side (up x direction), times k.
void FlyForward(const FramePtr& frame, float k);
void FlyVertical(const FramePtr& frame, float k);
void FlySideways(const FramePtr& frame, float k);
// Rotation about a world axis by `angle` radians per time unit.
void TurnAbout(const FramePtr& frame, const rm::Vector& axis, float angle);

// Swings the camera around the grid's centre, which keeps its place in the world: tilting about
// the grid's right axis, turning about its up axis, or rolling about the view direction (which
// leaves the camera where it is).
enum class OrbitMotion { Tilt, Turn, Roll };
void OrbitGrid(CSceneView* host, OrbitMotion motion, float angle);

// Preset view 1 to 6: the camera on an axis, `grid distance` from the origin, looking at the
// scene root's origin.
void PresetView(CSceneView* host, int view);

// Frames the model: the camera keeps its direction and moves along it until the final mesh's
// bounding sphere just fits the view (its centre in the middle), for models a few pixels wide
// or far beyond the grid alike. The back plane moves out when the model would reach past it.
// False (nothing moved) without a camera or without points.
bool FrameModel(CSceneView* host);
