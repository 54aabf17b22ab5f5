// Frame: a node of the scene tree with a local transform relative to its parent, a rotation
// and a velocity that Move applies, visuals and lights.
//
// Reference frames: every operation that takes a `reference` reads or writes its values in
// that frame's coordinates; a null reference means world coordinates (the scene root's, which
// is the world when the root has no transform). This holds for Set* and Get* alike, so
// SetPosition(nullptr, p) followed by GetPosition(nullptr) gives p back.
//
// Orientation: the frame's z axis is its direction, its y axis its up vector (left-handed,
// x = up x direction). Rotation sense: a positive angle about +y turns +z towards +x.
#pragma once

#include "platform/rm/Light.h"
#include "platform/rm/Object.h"
#include "platform/rm/Pick.h"
#include "platform/rm/Types.h"
#include "platform/rm/Visual.h"

#include <memory>
#include <vector>

namespace rm {

class VisualIndex;

class Frame : public Object {
public:
    // A new frame; with a parent, a child of it placed at its origin with its orientation.
    static std::shared_ptr<Frame> Create(const std::shared_ptr<Frame>& parent = nullptr);
    ~Frame() override;

    // Tree.
    std::shared_ptr<Frame> GetParent() const { return m_parent.lock(); }
    // The root of the tree this frame is in (itself when it has no parent).
    std::shared_ptr<Frame> GetScene();
    std::shared_ptr<const Frame> GetScene() const;
    const std::vector<std::shared_ptr<Frame>>& GetChildren() const { return m_children; }
    // Makes `child` a child of this frame, taking it from its old parent and keeping its world
    // transform. ERR_BADVALUE for a null child, the frame itself or one of its ancestors.
    Result AddChild(const std::shared_ptr<Frame>& child);
    // ERR_NOTFOUND when `child` is not a child of this frame. The child keeps its world
    // transform and becomes a root.
    Result DeleteChild(const std::shared_ptr<Frame>& child);

    // Visuals (a visual already held is not added twice). The lists returned by reference change
    // with every add and delete: copy one before deleting while going through it.
    // Adding and deleting take constant time whatever the number of visuals (a frame may hold a
    // million point markers); deleting in list order from the front or the back stays quick too.
    Result AddVisual(const std::shared_ptr<Visual>& visual);
    Result DeleteVisual(const std::shared_ptr<Visual>& visual); // ERR_NOTFOUND when absent
    const std::vector<std::shared_ptr<Visual>>& GetVisuals() const
    {
        if (m_deadVisuals)
            CompactVisuals();
        return m_visuals;
    }
    // Goes up with every visual added, deleted or changed: a holder of copies whose count is
    // unchanged need look at no visual.
    std::uint64_t VisualChanges() const { return m_visualChanges; }

    // Lights attached to this frame; they move and turn with it.
    Result AddLight(const std::shared_ptr<Light>& light);
    Result DeleteLight(const std::shared_ptr<Light>& light); // ERR_NOTFOUND when absent
    const std::vector<std::shared_ptr<Light>>& GetLights() const { return m_lights; }

    // Placement.
    Result SetPosition(const std::shared_ptr<Frame>& reference, float x, float y, float z);
    Vector GetPosition(const std::shared_ptr<Frame>& reference) const;
    // ERR_BADVALUE when either vector has no length or they are parallel.
    Result SetOrientation(const std::shared_ptr<Frame>& reference, float dx, float dy, float dz,
                          float ux, float uy, float uz);
    void GetOrientation(const std::shared_ptr<Frame>& reference, Vector& direction, Vector& up) const;

    // Motion, applied by Move: the frame turns about `axis` (through its own origin) by `theta`
    // radians per time unit. ERR_BADVALUE for a zero axis with a non-zero angle.
    Result SetRotation(const std::shared_ptr<Frame>& reference, float ax, float ay, float az, float theta);
    void GetRotation(const std::shared_ptr<Frame>& reference, Vector& axis, float& theta) const;
    // The frame's origin moves by the velocity per time unit; with `withRotation` the velocity
    // turns with the frame's rotation at every Move.
    Result SetVelocity(const std::shared_ptr<Frame>& reference, float vx, float vy, float vz,
                       bool withRotation);
    Vector GetVelocity(const std::shared_ptr<Frame>& reference) const;
    bool GetVelocityWithRotation() const { return m_velocityWithRotation; }
    // Applies rotation and velocity `delta` times to this frame and, in turn, to each frame
    // below it.
    Result Move(float delta);

    // Turns the frame to face the origin of `target`, computed in `reference` coordinates.
    // The constraint names the reference axis the frame does not turn about:
    //   CONSTRAIN_Z: turns about x and y only, so the frame's x axis stays level (up leans
    //                towards the reference's +y);
    //   CONSTRAIN_Y: turns about x and z only: the frame's x axis stays in the reference x-y
    //                plane;
    //   CONSTRAIN_X: turns about y and z only: the frame's y axis stays in the reference x-y
    //                plane, and a frame looking along -x ends upside down.
    // Nothing changes when the target is at the frame's own origin. ERR_BADVALUE for a null
    // target or an unknown constraint.
    Result LookAt(const std::shared_ptr<Frame>& target, const std::shared_ptr<Frame>& reference,
                  int constraint);

    // Points between this frame's coordinates and world coordinates.
    Vector Transform(const Vector& local) const;
    Vector InverseTransform(const Vector& world) const;
    // Local transform relative to the parent, and the frame-to-world transform.
    const Matrix& GetTransform() const { return m_local; }
    Matrix GetWorldTransform() const;

    // Background colour of the scene this frame is in (set on and read from the root).
    Result SetSceneBackground(Color color);
    Result SetSceneBackgroundRGB(float r, float g, float b);
    Color GetSceneBackground() const;

    // Casts a ray (origin and direction in `reference` coordinates) against the faces of every
    // mesh visual in this frame's subtree: one hit per visual and holding frame, nearest first.
    // Hits behind the origin are left out. ERR_BADVALUE for a zero direction.
    Result RayPick(const std::shared_ptr<Frame>& reference, const Vector& origin,
                   const Vector& direction, std::vector<PickHit>& hits) const;

    // For ray casts through a frame of many visuals (point markers): the visuals whose boxes a
    // ray in this frame's coordinates (unit direction) may meet between tMin and tMax, in list
    // order, found through a spatial index the frame keeps up to date. False when the frame
    // holds too few visuals for an index to pay: test them all.
    bool VisualsNearRay(const Vector& origin, const Vector& direction, float tMin, float tMax,
                        std::vector<const Visual*>& out) const;

private:
    Frame() = default;
    Matrix ReferenceToWorld(const std::shared_ptr<Frame>& reference) const;
    Matrix ParentWorld() const;
    void SetWorldTransform(const Matrix& world);
    void MoveOnce(float delta);
    void CompactVisuals() const;
    friend class Visual;
    void NoteVisualChanged(const Visual* visual) const;

    std::weak_ptr<Frame> m_parent;
    std::vector<std::shared_ptr<Frame>> m_children;
    // Deleted visuals leave an empty entry until the list is next read, so that deleting many
    // one after another does not move the rest each time; m_firstLive is where the live entries
    // start.
    mutable std::vector<std::shared_ptr<Visual>> m_visuals;
    mutable std::size_t m_deadVisuals = 0;
    mutable std::size_t m_firstLive = 0;
    mutable std::unique_ptr<VisualIndex> m_index; // made by the first ray cast that needs it
    mutable std::uint64_t m_visualChanges = 0;
    std::vector<std::shared_ptr<Light>> m_lights;
    Matrix m_local;                   // orthonormal rotation rows plus translation
    Vector m_rotationAxis{0, 1, 0};   // in parent coordinates
    float m_rotationAngle = 0;
    Vector m_velocity;                // in parent coordinates
    bool m_velocityWithRotation = false;
    Color m_background = 0xFF000000;
};

} // namespace rm
