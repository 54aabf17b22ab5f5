// Viewport: a camera's perspective view onto an area of a device.
//
// Projection: the camera looks along its +z axis. The field is half the height of the view
// (of the smaller side) at the front plane, so a camera-space point (x, y, z) appears at
//   screen x = cx + (x / z) * (front / field) * s,   screen y = cy - (y / z) * (front / field) * s
// with (cx, cy) the centre of the viewport and s half its smaller side, in pixels growing right
// and down from the device's top-left corner. Defaults: front 1.0, back 100.0, field 0.5.
#pragma once

#include "platform/rm/Device.h"
#include "platform/rm/Frame.h"
#include "platform/rm/Object.h"
#include "platform/rm/Pick.h"
#include "platform/rm/Types.h"

#include <memory>
#include <vector>

namespace rm {

class Viewport : public Object {
public:
    std::shared_ptr<Device> GetDevice() const { return m_device; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    Result SetCamera(const std::shared_ptr<Frame>& camera); // ERR_BADOBJECT for null
    std::shared_ptr<Frame> GetCamera() const { return m_camera; }
    Result SetFront(float front); // ERR_BADVALUE unless 0 < front < back
    float GetFront() const { return m_front; }
    Result SetBack(float back);   // ERR_BADVALUE unless back > front
    float GetBack() const { return m_back; }
    Result SetField(float field); // ERR_BADVALUE unless field > 0
    float GetField() const { return m_field; }

    // Clears the viewport's area of the device to the camera scene's background colour
    // (CLEAR_TARGET) and its depth buffer (CLEAR_ZBUFFER).
    Result Clear(std::uint32_t flags = CLEAR_ALL);
    // Draws the visuals of `root` and every frame below it, lit by the lights of the camera's
    // scene. ERR_BADOBJECT without a camera or root.
    Result Render(const std::shared_ptr<Frame>& root);
    // Marks an area for redrawing; the whole viewport is always redrawn, so this only checks it.
    Result ForceUpdate(int x1, int y1, int x2, int y2);

    // World point to homogeneous screen coordinates: (sx * w, sy * w, depth * w, w) with w the
    // distance along the camera's axis and depth 0 at the front plane, 1 at the back plane.
    // ERR_BADVALUE for a point in the camera's plane (w = 0).
    Result Transform(Vector4& screen, const Vector& world) const;
    // Homogeneous screen coordinates back to the world: (x, y, 0, 1) gives the world point on
    // the front plane under pixel position (x, y). ERR_BADVALUE for w = 0.
    Result InverseTransform(Vector& world, const Vector4& screen) const;

    // Everything under pixel position (x, y) of the camera's scene between the front and back
    // planes, nearest first. ERR_BADVALUE for a position outside the viewport.
    Result Pick(int x, int y, std::vector<PickHit>& hits) const;

    // Camera space to clip space for the renderer (column-major for OpenGL, x right, y up).
    void ProjectionMatrixGL(float out[16]) const;

private:
    friend class RM;
    Viewport() = default;
    float Scale() const; // (front / field) * s

    std::shared_ptr<Device> m_device;
    std::shared_ptr<Frame> m_camera;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    float m_front = 1.0f;
    float m_back = 100.0f;
    float m_field = 0.5f;
};

} // namespace rm
