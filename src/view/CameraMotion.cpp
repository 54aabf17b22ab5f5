#include "view/CameraMotion.h"

#include "view/SceneView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void StopMotion(const FramePtr& frame)
{
    if (!frame)
        return;
    // rm result ignored: valid frames; a refused motion leaves the camera as it was
    (void)frame->SetRotation(nullptr, 0, 1, 0, 0);
    (void)frame->SetVelocity(nullptr, 0, 0, 0, false);
}

namespace {

enum class Heading { Forward, Up, Right };

// Velocity of k along one of the frame's own axes, in world coordinates.
void FlyAlong(const FramePtr& frame, Heading heading, float k)
{
    if (!frame)
        return;
    rm::Vector direction, up;
    frame->GetOrientation(nullptr, direction, up);
    const rm::Vector v = heading == Heading::Forward ? direction
        : heading == Heading::Up                     ? up
                                                     : rm::VectorCrossProduct(up, direction);
    // rm result ignored: valid frames; a refused motion leaves the camera as it was
    (void)frame->SetVelocity(nullptr, v.x * k, v.y * k, v.z * k, false);
}

} // namespace

void FlyForward(const FramePtr& frame, float k) { FlyAlong(frame, Heading::Forward, k); }
void FlyVertical(const FramePtr& frame, float k) { FlyAlong(frame, Heading::Up, k); }
void FlySideways(const FramePtr& frame, float k) { FlyAlong(frame, Heading::Right, k); }

void TurnAbout(const FramePtr& frame, const rm::Vector& axis, float angle)
{
    if (frame)
        // rm result ignored: valid frames; a refused motion leaves the camera as it was
        (void)frame->SetRotation(nullptr, axis.x, axis.y, axis.z, angle);
}

void OrbitGrid(CSceneView* host, OrbitMotion motion, float angle)
{
    if (!host || !host->Camera() || !host->GridFrame())
        return;
    const FramePtr& camera = host->Camera();
    const rm::Vector centre = host->GridFrame()->GetPosition(nullptr);
    rm::Vector cameraDirection, cameraUp, gridDirection, gridUp;
    camera->GetOrientation(nullptr, cameraDirection, cameraUp);
    host->GridFrame()->GetOrientation(nullptr, gridDirection, gridUp);
    const float d = host->GridDistance();

    auto placeBehindCentre = [&](const rm::Vector& n) {
        const rm::Vector p = rm::VectorSubtract(centre, rm::VectorScale(n, d));
        // rm result ignored: valid frames; a refused motion leaves the camera as it was
        (void)camera->SetPosition(nullptr, p.x, p.y, p.z);
    };
    switch (motion) {
    case OrbitMotion::Tilt: {
        const rm::Vector axis = rm::VectorCrossProduct(gridUp, gridDirection);
        const rm::Vector n = rm::VectorRotate(gridDirection, axis, angle);
        const rm::Vector m = rm::VectorRotate(gridUp, axis, angle);
        placeBehindCentre(n);
        // rm result ignored: valid frames; a refused motion leaves the camera as it was
        (void)camera->SetOrientation(nullptr, n.x, n.y, n.z, m.x, m.y, m.z);
        break;
    }
    case OrbitMotion::Turn: {
        const rm::Vector n = rm::VectorRotate(gridDirection, gridUp, angle);
        placeBehindCentre(n);
        // rm result ignored: valid frames; a refused motion leaves the camera as it was
        (void)camera->SetOrientation(nullptr, n.x, n.y, n.z, gridUp.x, gridUp.y, gridUp.z);
        break;
    }
    case OrbitMotion::Roll: {
        const rm::Vector m = rm::VectorRotate(cameraUp, cameraDirection, angle);
        // rm result ignored: valid frames; a refused motion leaves the camera as it was
        (void)camera->SetOrientation(nullptr, cameraDirection.x, cameraDirection.y, cameraDirection.z, m.x, m.y, m.z);
        break;
    }
    }
}

bool FrameModel(CSceneView* host)
{
    if (!host || !host->Camera())
        return false;
    rm::Box box;
    if (const ModelStore* model = host->Model()) {
        Vector min, max;
        if (!model->bounds(min, max))
            return false;
        box = {{min.x, min.y, min.z}, {max.x, max.y, max.z}};
    } else if (!host->FinalMesh() || rm::Failed(host->FinalMesh()->GetBox(box))) {
        return false;
    }
    // The model's points and kept meshes are in the scene root's coordinates (the final mesh hangs
    // there, the kept frames in the scene group at its origin).
    const rm::Frame* holder = host->SceneRoot().get();
    const rm::Vector centre = holder ? holder->Transform(rm::VectorScale(rm::VectorAdd(box.min, box.max), 0.5f))
                                     : rm::VectorScale(rm::VectorAdd(box.min, box.max), 0.5f);
    const float radius = std::max(0.5f * rm::VectorModulus(rm::VectorSubtract(box.max, box.min)), 0.5f);
    if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return false;
    rm::Viewport* viewport = host->Viewport().get();
    // The view's half height at distance d is d * field / front; a margin of a tenth all round.
    const float front = viewport ? viewport->GetFront() : 1.0f, field = viewport ? viewport->GetField() : 0.5f;
    const float distance = std::max(1.1f * radius * front / field, front + 1.1f * radius);
    rm::Vector direction, up;
    host->Camera()->GetOrientation(nullptr, direction, up);
    const rm::Vector at = rm::VectorSubtract(centre, rm::VectorScale(direction, distance));
    StopMotion(host->Camera());
    // rm result ignored: the camera is valid; a refused move leaves it where it was
    (void)host->Camera()->SetPosition(nullptr, at.x, at.y, at.z);
    if (viewport && distance + radius > viewport->GetBack())
        (void)viewport->SetBack(2.0f * (distance + radius)); // beyond the front plane: accepted
    host->Invalidate();
    return true;
}

void PresetView(CSceneView* host, int view)
{
    if (!host || !host->Camera() || view < 1 || view > 6)
        return;
    struct Preset {
        rm::Vector axis;
        int constraint;
    };
    static constexpr Preset kPresets[6] = {
        {{0, 0, -1}, rm::CONSTRAIN_Z}, {{0, 0, 1}, rm::CONSTRAIN_Z},  {{-1, 0, 0}, rm::CONSTRAIN_X},
        {{1, 0, 0}, rm::CONSTRAIN_X},  {{0, -1, 0}, rm::CONSTRAIN_Y}, {{0, 1, 0}, rm::CONSTRAIN_Y},
    };
    const Preset& preset = kPresets[view - 1];
    const FramePtr& camera = host->Camera();
    const float d = host->GridDistance();
    // rm result ignored: valid frames; a refused motion leaves the camera as it was
    (void)camera->SetPosition(nullptr, preset.axis.x * d, preset.axis.y * d, preset.axis.z * d);
    (void)camera->LookAt(host->SceneRoot(), nullptr, preset.constraint);
    if (view == 4) {
        // Looking along -x leaves the camera upside down: a half turn about the world x axis.
        constexpr float pi = std::numbers::pi_v<float>;
        // rm result ignored: valid frames; a refused motion leaves the camera as it was
        (void)camera->SetRotation(nullptr, pi, 0, 0, 1.0f);
        (void)camera->Move(pi);
        StopMotion(camera);
    }
    host->SetPresetView(float(view));
}
