/*
 * Validates and stores a viewport's camera and clip planes, hands clearing and drawing to the
 * device context's renderer, and converts between world points and screen positions. Transform and
 * InverseTransform share Scale and the two planes, so each undoes the other. Pick builds its ray
 * from the InverseTransform of a pixel on the front plane.
 */
#include "platform/rm/Viewport.h"

#include "platform/rm/GlContext.h"
#include "platform/rm/RayCast.h"
#include "platform/rm/Renderer.h"

#include <algorithm>
#include <cmath>

namespace rm {

Result Viewport::SetCamera(const std::shared_ptr<Frame>& camera)
{
    if (!camera)
        return ERR_BADOBJECT;
    m_camera = camera;
    return OK;
}

Result Viewport::SetFront(float front)
{
    // The negated comparisons also reject NaN, which fails every comparison.
    if (!(front > 0.0f) || !(front < m_back))
        return ERR_BADVALUE;
    m_front = front;
    return OK;
}

Result Viewport::SetBack(float back)
{
    // isfinite keeps an infinite back plane out of the depth and projection formulas.
    if (!(back > m_front) || !std::isfinite(back))
        return ERR_BADVALUE;
    m_back = back;
    return OK;
}

Result Viewport::SetField(float field)
{
    if (!(field > 0.0f) || !std::isfinite(field))
        return ERR_BADVALUE;
    m_field = field;
    return OK;
}

float Viewport::Scale() const
{
    // Gives pixels per unit of x / z. For example, front 1, field 0.5 and a 640x480 viewport give
    // 1 / 0.5 * 240 = 480.
    return m_front / m_field * (std::min(m_width, m_height) / 2.0f);
}

Result Viewport::Clear(std::uint32_t flags)
{
    if (!m_device)
        return ERR_BADOBJECT;
    // The device's target must be bound before the renderer draws; if binding fails, the call
    // returns ERR_BADDEVICE.
    if (Failed(m_device->BindTarget()))
        return ERR_BADDEVICE;
    return m_device->Context()->GetRenderer().Clear(*this, flags);
}

Result Viewport::Render(const std::shared_ptr<Frame>& root)
{
    if (!m_device || !m_camera || !root)
        return ERR_BADOBJECT;
    if (Failed(m_device->BindTarget()))
        return ERR_BADDEVICE;
    return m_device->Context()->GetRenderer().Render(*this, *root);
}

Result Viewport::ForceUpdate(int x1, int y1, int x2, int y2)
{
    if (x1 > x2 || y1 > y2)
        return ERR_BADVALUE;
    return OK;
}

Result Viewport::Transform(Vector4& screen, const Vector& world) const
{
    if (!m_camera)
        return ERR_BADOBJECT;
    const Vector c = m_camera->InverseTransform(world);
    if (std::fabs(c.z) < 1e-12f)
        return ERR_BADVALUE;
    const float w = c.z;
    const float sx = m_x + m_width / 2.0f + c.x / w * Scale();
    const float sy = m_y + m_height / 2.0f - c.y / w * Scale();
    // Maps w = front to 0 and w = back to 1. With front 1 and back 100, w = 1 gives 100 * 0 / (1 *
    // 99) = 0, and w = 100 gives 100 * 99 / (100 * 99) = 1.
    const float depth = m_back * (w - m_front) / (w * (m_back - m_front));
    screen = {sx * w, sy * w, depth * w, w};
    return OK;
}

Result Viewport::InverseTransform(Vector& world, const Vector4& screen) const
{
    if (!m_camera)
        return ERR_BADOBJECT;
    if (screen.w == 0.0f)
        return ERR_BADVALUE;
    const double sx = double(screen.x) / screen.w, sy = double(screen.y) / screen.w;
    const double depth = double(screen.z) / screen.w;
    // Solves Transform's depth formula for w: depth 0 gives z = back * front / back = front, and
    // depth 1 gives z = back.
    const double denominator = m_back - depth * (double(m_back) - m_front);
    if (std::fabs(denominator) < 1e-12)
        return ERR_BADVALUE;
    const double z = double(m_back) * m_front / denominator;
    const double scale = Scale();
    const double x = (sx - (m_x + m_width / 2.0)) / scale * z;
    const double y = -(sy - (m_y + m_height / 2.0)) / scale * z;
    world = m_camera->Transform({float(x), float(y), float(z)});
    return OK;
}

Result Viewport::Pick(int x, int y, std::vector<PickHit>& hits) const
{
    hits.clear();
    if (!m_camera)
        return ERR_BADOBJECT;
    if (x < m_x || y < m_y || x >= m_x + m_width || y >= m_y + m_height)
        return ERR_BADVALUE;
    Vector onFront;
    // A depth of 0 places the point on the front plane under the pixel.
    if (Failed(InverseTransform(onFront, {float(x), float(y), 0.0f, 1.0f})))
        return ERR_BADVALUE;
    const Matrix camera = m_camera->GetWorldTransform();
    const Vector eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
    const Vector axis{camera.m[2][0], camera.m[2][1], camera.m[2][2]};
    const Vector direction = VectorNormalize(VectorSubtract(onFront, eye));
    // Only what lies between the front and back planes is on the screen.
    const float along = VectorDotProduct(direction, axis);
    // along is the cosine between the ray and the camera's z axis. A ray that does not point
    // forward meets neither plane, so the hit list stays empty and the call still succeeds.
    if (!(along > 0.0f))
        return OK;
    // At ray parameter t the camera depth is t * along, so front / along and back / along bound
    // the part of the ray between the two planes.
    CastRay(*m_camera->GetScene(), eye, direction, m_front / along, m_back / along, hits);
    return OK;
}

void Viewport::ProjectionMatrixGL(float out[16]) const
{
    std::fill(out, out + 16, 0.0f);
    const float scale = Scale();
    out[0] = scale / (m_width / 2.0f);
    out[5] = scale / (m_height / 2.0f);
    // The matrix is column-major. out[11] copies camera z into clip w, and out[10] with out[14]
    // send z = front to -1 and z = back to +1 after the division. y is not negated here, so clip y
    // grows upward.
    out[10] = (m_back + m_front) / (m_back - m_front);
    out[11] = 1.0f;
    out[14] = -2.0f * m_back * m_front / (m_back - m_front);
}

} // namespace rm
