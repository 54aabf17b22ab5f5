/*
 * Implements the scene-tree node: parent and child links, a local row-vector transform composed
 * with the parent's world transform, the motion Move applies, visual and light lists, and ray
 * picking. Children are owned through shared pointers in m_children while the parent is held
 * weakly. Each reference-taking method goes through world coordinates: ReferenceToWorld brings
 * values in, and RigidInverse(ParentWorld()) carries them to parent coordinates, in which m_local,
 * the rotation axis and the velocity are stored. Deleted visuals leave null entries counted by
 * m_deadVisuals, removed when GetVisuals next runs, while m_visualChanges and the optional
 * VisualIndex follow every add, delete and change.
 */
#include "platform/rm/Frame.h"

#include "platform/rm/RayCast.h"
#include "platform/rm/VisualIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rm {
namespace {

// For rows 0 to 2 this is an axis of the frame; for row 3 it is the translation.
Vector Row(const Matrix& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

void SetRow(Matrix& m, int i, const Vector& v)
{
    m.m[i][0] = v.x;
    m.m[i][1] = v.y;
    m.m[i][2] = v.z;
}

// Row-vector matrix turning vectors about the unit axis n by theta (Rodrigues).
Matrix RotationMatrix(const Vector& n, double theta)
{
    // Example with n = (0,1,0) and theta = pi/2: c = 0, s = 1, so row 2 becomes (1,0,0), turning
    // +z towards +x as the header's rotation sense says.
    const double c = std::cos(theta), s = std::sin(theta), t = 1 - c;
    const double x = n.x, y = n.y, z = n.z;
    Matrix r;
    // Row i is the image of basis vector i.
    r.m[0][0] = float(t * x * x + c);     r.m[0][1] = float(t * x * y + s * z); r.m[0][2] = float(t * x * z - s * y);
    r.m[1][0] = float(t * x * y - s * z); r.m[1][1] = float(t * y * y + c);     r.m[1][2] = float(t * y * z + s * x);
    r.m[2][0] = float(t * x * z + s * y); r.m[2][1] = float(t * y * z - s * x); r.m[2][2] = float(t * z * z + c);
    return r;
}

// Rebuilds orthonormal rows from the direction (z) and up (y) rows; repeated small turns
// would otherwise let the rows drift apart.
void Orthonormalize(Matrix& m)
{
    // z is only normalized, so the direction is kept as it is; up is the row that gets adjusted,
    // through x and then y, and row 3 is left untouched.
    const Vector z = VectorNormalize(Row(m, 2));
    const Vector x = VectorNormalize(VectorCrossProduct(Row(m, 1), z));
    const Vector y = VectorCrossProduct(z, x);
    SetRow(m, 0, x);
    SetRow(m, 1, y);
    SetRow(m, 2, z);
}

bool IsZero(const Vector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

} // namespace

std::shared_ptr<Frame> Frame::Create(const std::shared_ptr<Frame>& parent)
{
    // The constructor is private, so the frame is built with new rather than std::make_shared.
    std::shared_ptr<Frame> frame(new Frame());
    if (parent) { // a new frame starts at its parent's origin, turned as its parent
        frame->m_parent = parent;
        // The parent's list keeps the child alive while the child holds its parent weakly, so the
        // two never keep each other alive.
        parent->m_children.push_back(frame);
    }
    return frame;
}

std::shared_ptr<Frame> Frame::GetScene()
{
    std::shared_ptr<Frame> frame = SharedAs<Frame>();
    // A parent that has already been destroyed locks to null, which also ends the walk.
    while (auto parent = frame->GetParent())
        frame = parent;
    return frame;
}

std::shared_ptr<const Frame> Frame::GetScene() const
{
    std::shared_ptr<const Frame> frame = SharedAs<Frame>();
    while (auto parent = frame->GetParent())
        frame = parent;
    return frame;
}

Result Frame::AddChild(const std::shared_ptr<Frame>& child)
{
    if (!child)
        return ERR_BADVALUE;
    // Walks from this frame up through its ancestors: adopting this frame or any of them would
    // close a loop in the tree.
    for (const Frame* f = this; f; f = f->m_parent.lock().get())
        if (f == child.get())
            return ERR_BADVALUE;
    // Already a child here: returning keeps m_children free of duplicates.
    if (child->GetParent().get() == this)
        return OK;
    // The world transform is read while the old parent chain is still in place; once the parent
    // changes, SetWorldTransform solves for the new local transform.
    const Matrix world = child->GetWorldTransform();
    if (auto old = child->GetParent())
        std::erase(old->m_children, child);
    child->m_parent = SharedAs<Frame>();
    m_children.push_back(child);
    child->SetWorldTransform(world);
    return OK;
}

Result Frame::DeleteChild(const std::shared_ptr<Frame>& child)
{
    if (!child || child->GetParent().get() != this)
        return ERR_NOTFOUND;
    // Read before the link goes, as in AddChild.
    const Matrix world = child->GetWorldTransform();
    std::erase(m_children, child);
    // With no parent, ParentWorld is the default Matrix, so the next line stores the world
    // transform as the local one.
    child->m_parent.reset();
    child->SetWorldTransform(world);
    return OK;
}

Frame::~Frame()
{
    // Visuals record their holders by raw pointer, so each one must forget this frame before it
    // goes; null entries left by deletes are skipped.
    for (const auto& visual : m_visuals)
        if (visual)
            visual->ForgetHolder(this);
}

Result Frame::AddVisual(const std::shared_ptr<Visual>& visual)
{
    if (!visual)
        return ERR_BADOBJECT;
    // The visual knows the frames that hold it, so a second add is found without a search.
    if (visual->HeldBy(this))
        return OK;
    visual->AddHolder(this);
    m_visuals.push_back(visual);
    ++m_visualChanges;
    if (m_index)
        m_index->Added(visual.get());
    return OK;
}

Result Frame::DeleteVisual(const std::shared_ptr<Visual>& visual)
{
    if (!visual || !visual->HeldBy(this))
        return ERR_NOTFOUND;
    visual->ForgetHolder(this);
    if (m_index)
        m_index->Deleted(visual.get());
    ++m_visualChanges;
    // Visuals are mostly deleted from the end or, going through a copy of the list, from the
    // start: look at the last entry, then from the first live one on.
    std::size_t at = m_visuals.size();
    if (!m_visuals.empty() && m_visuals.back() == visual) {
        at = m_visuals.size() - 1;
    } else {
        // Entries before m_firstLive are all null, so the search can start there.
        for (std::size_t i = m_firstLive; i < m_visuals.size(); ++i)
            if (m_visuals[i] == visual) {
                at = i;
                break;
            }
    }
    if (at == m_visuals.size())
        return ERR_NOTFOUND; // cannot happen: the holder list and this list agree
    // Popping the last entry and then any nulls before it keeps m_deadVisuals equal to the number
    // of null entries: [A, null, B] minus B becomes [A] with the count going from 1 to 0.
    if (at + 1 == m_visuals.size()) {
        m_visuals.pop_back();
        while (!m_visuals.empty() && !m_visuals.back()) { // dropping empties at the end
            m_visuals.pop_back();
            --m_deadVisuals;
        }
    } else {
        // A middle entry is only emptied, so no other entry moves.
        m_visuals[at].reset();
        ++m_deadVisuals;
    }
    // Example: [A, B, C] minus A gives [null, B, C], one dead entry, and m_firstLive moves from 0
    // to 1.
    while (m_firstLive < m_visuals.size() && !m_visuals[m_firstLive])
        ++m_firstLive;
    if (m_firstLive >= m_visuals.size()) { // all gone
        m_visuals.clear();
        m_deadVisuals = 0;
        m_firstLive = 0;
    }
    return OK;
}

void Frame::NoteVisualChanged(const Visual* visual) const
{
    // Const and callable by Visual (a friend) since it touches only mutable members.
    ++m_visualChanges;
    if (m_index)
        m_index->Changed(visual);
}

bool Frame::VisualsNearRay(const Vector& origin, const Vector& direction, float tMin, float tMax,
                           std::vector<const Visual*>& out) const
{
    // Below this many visuals testing every box is as quick as asking an index.
    constexpr std::size_t kIndexFrom = 256;
    // GetVisuals removes null entries first, so the index is built over live visuals only.
    const auto& visuals = GetVisuals();
    if (visuals.size() < kIndexFrom) {
        // Below the threshold any index is dropped, and the caller is told to test every visual.
        m_index.reset();
        return false;
    }
    // A missing index or one that reports itself unusable is rebuilt from the whole list.
    if (!m_index || !m_index->Usable())
        m_index = std::make_unique<VisualIndex>(visuals);
    m_index->Query(origin, direction, tMin, tMax, out);
    return true;
}

void Frame::CompactVisuals() const
{
    // Keeps the order of the live visuals; the counters are reset because no null entries remain.
    std::erase(m_visuals, nullptr);
    m_deadVisuals = 0;
    m_firstLive = 0;
}

Result Frame::AddLight(const std::shared_ptr<Light>& light)
{
    if (!light)
        return ERR_BADOBJECT;
    // A linear search keeps a light from being listed twice.
    if (std::find(m_lights.begin(), m_lights.end(), light) == m_lights.end())
        m_lights.push_back(light);
    return OK;
}

Result Frame::DeleteLight(const std::shared_ptr<Light>& light)
{
    // std::erase returns how many entries it removed, so zero means the light was absent.
    return light && std::erase(m_lights, light) > 0 ? OK : ERR_NOTFOUND;
}

Matrix Frame::ParentWorld() const
{
    const auto parent = GetParent();
    // A root has no parent, so the default Matrix serves as its parent's world.
    return parent ? parent->GetWorldTransform() : Matrix{};
}

// Row-vector order, local first and then the parent's world; each call walks the whole chain up to
// the root.
Matrix Frame::GetWorldTransform() const { return MatrixMultiply(m_local, ParentWorld()); }

Matrix Frame::ReferenceToWorld(const std::shared_ptr<Frame>& reference) const
{
    return reference ? reference->GetWorldTransform() : Matrix{};
}

void Frame::SetWorldTransform(const Matrix& world)
{
    // Since world = local * parentWorld, local = world * inverse(parentWorld); orthonormalizing
    // removes the rounding the product brings.
    m_local = MatrixMultiply(world, RigidInverse(ParentWorld()));
    Orthonormalize(m_local);
}

Result Frame::SetPosition(const std::shared_ptr<Frame>& reference, float x, float y, float z)
{
    // Reference coordinates to world and then to parent coordinates; only the translation row is
    // written, so the rotation rows stay as they were.
    const Vector world = TransformPoint({x, y, z}, ReferenceToWorld(reference));
    const Vector local = TransformPoint(world, RigidInverse(ParentWorld()));
    m_local.m[3][0] = local.x;
    m_local.m[3][1] = local.y;
    m_local.m[3][2] = local.z;
    return OK;
}

Vector Frame::GetPosition(const std::shared_ptr<Frame>& reference) const
{
    const Matrix world = GetWorldTransform();
    // Row 3 of the world transform is the frame's origin in world coordinates.
    return TransformPoint(Row(world, 3), RigidInverse(ReferenceToWorld(reference)));
}

Result Frame::SetOrientation(const std::shared_ptr<Frame>& reference, float dx, float dy, float dz,
                             float ux, float uy, float uz)
{
    const Matrix toWorld = ReferenceToWorld(reference);
    const Vector dir = TransformDirection({dx, dy, dz}, toWorld);
    const Vector up = TransformDirection({ux, uy, uz}, toWorld);
    // A zero direction has nothing to point along.
    if (VectorModulus(dir) < 1e-12f)
        return ERR_BADVALUE;
    const Vector z = VectorNormalize(dir);
    const Vector side = VectorCrossProduct(up, z);
    // The threshold grows with the length of up and is at least 1e-6, catching a zero up or one
    // parallel to the direction: up (0,1,0) and z (0,0,1) give side (1,0,0), which passes.
    if (VectorModulus(side) < 1e-6f * std::max(1.0f, VectorModulus(up)))
        return ERR_BADVALUE;
    const Vector x = VectorNormalize(side);
    // y is rebuilt from z and x, so the given up need not be perpendicular to the direction.
    const Vector y = VectorCrossProduct(z, x);
    // The new axes are stored in parent coordinates; the translation row is left untouched.
    const Matrix toParent = RigidInverse(ParentWorld());
    SetRow(m_local, 0, TransformDirection(x, toParent));
    SetRow(m_local, 1, TransformDirection(y, toParent));
    SetRow(m_local, 2, TransformDirection(z, toParent));
    return OK;
}

void Frame::GetOrientation(const std::shared_ptr<Frame>& reference, Vector& direction, Vector& up) const
{
    const Matrix world = GetWorldTransform();
    const Matrix toReference = RigidInverse(ReferenceToWorld(reference));
    // Rows 2 and 1 are the direction and the up vector.
    direction = TransformDirection(Row(world, 2), toReference);
    up = TransformDirection(Row(world, 1), toReference);
}

Result Frame::SetRotation(const std::shared_ptr<Frame>& reference, float ax, float ay, float az, float theta)
{
    const Vector axis{ax, ay, az};
    if (IsZero(axis)) {
        // A zero axis is only accepted with a zero angle; the stored zero axis makes MoveOnce skip
        // the turn.
        if (theta != 0)
            return ERR_BADVALUE;
        m_rotationAxis = axis;
        m_rotationAngle = 0;
        return OK;
    }
    const Vector world = TransformDirection(axis, ReferenceToWorld(reference));
    // The axis is stored normalized and in parent coordinates.
    m_rotationAxis = VectorNormalize(TransformDirection(world, RigidInverse(ParentWorld())));
    m_rotationAngle = theta;
    return OK;
}

void Frame::GetRotation(const std::shared_ptr<Frame>& reference, Vector& axis, float& theta) const
{
    // Back from parent coordinates to world, then into the reference's.
    const Vector world = TransformDirection(m_rotationAxis, ParentWorld());
    axis = TransformDirection(world, RigidInverse(ReferenceToWorld(reference)));
    theta = m_rotationAngle;
}

Result Frame::SetVelocity(const std::shared_ptr<Frame>& reference, float vx, float vy, float vz,
                          bool withRotation)
{
    const Vector world = TransformDirection({vx, vy, vz}, ReferenceToWorld(reference));
    // Stored in parent coordinates, so the velocity stays fixed relative to the parent when the
    // parent moves.
    m_velocity = TransformDirection(world, RigidInverse(ParentWorld()));
    m_velocityWithRotation = withRotation;
    return OK;
}

Vector Frame::GetVelocity(const std::shared_ptr<Frame>& reference) const
{
    const Vector world = TransformDirection(m_velocity, ParentWorld());
    return TransformDirection(world, RigidInverse(ReferenceToWorld(reference)));
}

void Frame::MoveOnce(float delta)
{
    if (m_rotationAngle != 0 && !IsZero(m_rotationAxis)) {
        // The turn is the angle per time unit times delta: 0.5 radians per unit with delta 2 turns
        // by 1 radian.
        const Matrix turn = RotationMatrix(VectorNormalize(m_rotationAxis), double(m_rotationAngle) * delta);
        const Vector position = Row(m_local, 3);
        for (int i = 0; i < 3; ++i)
            SetRow(m_local, i, TransformDirection(Row(m_local, i), turn));
        SetRow(m_local, 3, position);
        Orthonormalize(m_local);
        // The velocity turns by the same amount, keeping its angle to the frame's axes.
        if (m_velocityWithRotation)
            m_velocity = TransformDirection(m_velocity, turn);
    }
    // The translation comes after the turn, so a velocity turned with the frame already applies in
    // this step.
    m_local.m[3][0] += m_velocity.x * delta;
    m_local.m[3][1] += m_velocity.y * delta;
    m_local.m[3][2] += m_velocity.z * delta;
}

Result Frame::Move(float delta)
{
    // The parent moves first and each child then applies its own motion; children's transforms are
    // relative to their parent, so they are carried along by its motion as well.
    MoveOnce(delta);
    for (const auto& child : m_children)
        child->Move(delta);
    return OK;
}

Result Frame::LookAt(const std::shared_ptr<Frame>& target, const std::shared_ptr<Frame>& reference,
                     int constraint)
{
    // Constraint values outside CONSTRAIN_Z through CONSTRAIN_X are rejected.
    if (!target || constraint < CONSTRAIN_Z || constraint > CONSTRAIN_X)
        return ERR_BADVALUE;
    const Vector d = VectorSubtract(target->GetPosition(reference), GetPosition(reference));
    // Coincident origins give no direction, so the orientation is left as it is.
    if (VectorModulus(d) < 1e-12f)
        return OK;
    const Vector n = VectorNormalize(d);
    // The frame's turn is split into two turns about the reference's axes other than the
    // constrained one; the up vector follows from the two angles.
    Vector up;
    if (constraint == CONSTRAIN_Z) {
        // Pitch a about x, then heading b about y.
        const double a = std::asin(std::clamp(-double(n.y), -1.0, 1.0));
        // Looking straight up or down leaves the heading undefined, so b is 0: n = (0,-1,0) gives
        // a = pi/2 and up = (0,0,1).
        const double b = std::hypot(n.x, n.z) < 1e-7 ? 0.0 : std::atan2(n.x, n.z);
        up = {float(std::sin(a) * std::sin(b)), float(std::cos(a)), float(std::sin(a) * std::cos(b))};
    } else if (constraint == CONSTRAIN_Y) {
        // a about x, then b about z.
        const double a = std::acos(std::clamp(double(n.z), -1.0, 1.0));
        // Example: n = (0,0,1) gives a = 0, b = 0 and up = (0,1,0).
        const double b = std::hypot(n.x, n.y) < 1e-7 ? 0.0 : std::atan2(n.x, -n.y);
        up = {float(-std::cos(a) * std::sin(b)), float(std::cos(a) * std::cos(b)), float(std::sin(a))};
    } else {
        // a about y, then b about z.
        const double b = std::hypot(n.x, n.y) < 1e-7 ? 0.0 : std::atan2(n.y, n.x);
        // Example: n = (-1,0,0) gives b = pi and up = (0,-1,0), the upside-down case the header
        // describes.
        up = {float(-std::sin(b)), float(std::cos(b)), 0.0f};
    }
    // SetOrientation turns n and up from reference coordinates into parent coordinates.
    return SetOrientation(reference, n.x, n.y, n.z, up.x, up.y, up.z);
}

Vector Frame::Transform(const Vector& local) const { return TransformPoint(local, GetWorldTransform()); }

Vector Frame::InverseTransform(const Vector& world) const
{
    // World to local through the inverse of the full world transform.
    return TransformPoint(world, RigidInverse(GetWorldTransform()));
}

Result Frame::SetSceneBackground(Color color)
{
    // The colour lives on the root only, so every frame of the tree reads the same one.
    GetScene()->m_background = color;
    return OK;
}

Result Frame::SetSceneBackgroundRGB(float r, float g, float b)
{
    return SetSceneBackground(CreateColorRGB(r, g, b));
}

Color Frame::GetSceneBackground() const { return GetScene()->m_background; }

Result Frame::RayPick(const std::shared_ptr<Frame>& reference, const Vector& origin, const Vector& direction,
                      std::vector<PickHit>& hits) const
{
    // Cleared first, so hits is empty on an error as well.
    hits.clear();
    const Matrix toWorld = ReferenceToWorld(reference);
    const Vector d = TransformDirection(direction, toWorld);
    if (VectorModulus(d) < 1e-12f)
        return ERR_BADVALUE;
    // With the direction normalized, tMin and tMax measure world distance; tMin of 0 leaves out
    // hits behind the origin.
    CastRay(*this, TransformPoint(origin, toWorld), VectorNormalize(d), 0.0f,
            std::numeric_limits<float>::max(), hits);
    return OK;
}

} // namespace rm
