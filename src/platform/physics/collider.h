#pragma once
// Collision shapes on scene objects. A collider on an object that carries a rigid body, or on a
// child of such an object (with no body of its own in between), moves with that body; any other
// collider is static and follows its transform when game code moves it. Every shape follows the
// transform's lossy scale, also when it changes each step.
//
// A trigger collider makes no contact response; when a contact with another collider begins,
// OnTriggerEnter(other) runs on the behaviours of both objects, after the step, once per pair.
// At least one of the two must move with a rigid body (static pairs never meet).

#include "platform/core/block_bounds.h"
#include "platform/core/bounds.h"
#include "platform/core/component.h"
#include "platform/core/mesh.h"

#include <glm/vec3.hpp>

namespace Engine {

class Rigidbody;

namespace PhysicsDetail {
struct ColliderRecord;
struct World;
} // namespace PhysicsDetail

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool isTrigger);

    // Surface friction (Coulomb coefficient, 0 and up) and bounciness (0 to 1).
    float friction() const { return m_friction; }
    void SetFriction(float friction);
    float bounciness() const { return m_bounciness; }
    void SetBounciness(float bounciness);

    // World-space box around the shape as it stands now.
    virtual Bounds bounds() const;

    // The rigid body on this collider's own object, or nullptr (also for a collider on a child
    // of a body's object, which moves with that body but has none attached).
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider() = default;
    Collider(const Collider& other);

    // The shape changed: rebuilt before the next step or query.
    void ShapeChanged();

    // Box in the object's local space (unscaled) holding the shape; for bounds().
    virtual Bounds LocalBounds() const = 0;

private:
    friend struct PhysicsDetail::ColliderRecord;
    friend struct PhysicsDetail::World;

    bool m_isTrigger = false;
    float m_friction = 0.6f;
    float m_bounciness = 0.0f;
    PhysicsDetail::ColliderRecord* m_record = nullptr;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;
    std::unique_ptr<Component> Clone() const override;

    // Object-local, before scale.
    const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    const glm::vec3& size() const { return m_size; }
    void SetSize(const glm::vec3& size); // negative parts are taken as positive

protected:
    Bounds LocalBounds() const override;

private:
    glm::vec3 m_center{0.0f};
    glm::vec3 m_size{1.0f};
};

class SphereCollider final : public Collider {
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;
    std::unique_ptr<Component> Clone() const override;

    const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    // Scaled by the largest part of the lossy scale.
    float radius() const { return m_radius; }
    void SetRadius(float radius);

    Bounds bounds() const override;

protected:
    Bounds LocalBounds() const override;

private:
    glm::vec3 m_center{0.0f};
    float m_radius = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider&) = default;
    std::unique_ptr<Component> Clone() const override;

    const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    // End to end, caps included; never less than twice the radius.
    float height() const { return m_height; }
    void SetHeight(float height);
    // Local axis of the capsule: 0 x, 1 y, 2 z.
    int direction() const { return m_direction; }
    void SetDirection(int axis);

    Bounds bounds() const override;

protected:
    Bounds LocalBounds() const override;

private:
    glm::vec3 m_center{0.0f};
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

// A triangle surface from a mesh. The collider keeps the vertices it was given: moving the
// mesh's vertices changes nothing until the mesh is assigned again, which rebuilds the surface
// (a refit of the same triangles when only vertices moved) and wakes bodies resting on it.
class MeshCollider final : public Collider {
public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& other);
    ~MeshCollider() override;
    std::unique_ptr<Component> Clone() const override;

    const MeshPtr& sharedMesh() const { return m_sharedMesh; }
    // A mesh whose vertices are not finite is refused with an error; nullptr clears the surface.
    void SetSharedMesh(MeshPtr mesh);

    // Times the surface was built or refitted; for tests.
    int rebuildCount() const { return m_rebuildCount; }

protected:
    Bounds LocalBounds() const override;

private:
    friend struct PhysicsDetail::World;
    friend struct PhysicsDetail::ColliderRecord;

    MeshPtr m_sharedMesh;
    // The surface as assigned: a snapshot, so later edits of the mesh wait for the next
    // assignment.
    std::vector<glm::vec3> m_vertices;
    std::vector<std::int32_t> m_triangles;
    Bounds m_localBounds;
    BlockBounds m_blockBounds;          // of m_vertices, so a cut measures only what it moved
    std::uint64_t m_surfaceVersion = 0; // grows with every assignment
    std::uint64_t m_meshVersion = 0;    // m_sharedMesh's version the snapshot holds
    // What the world has not built yet: new triangles or vertex count, or else the vertices
    // [m_movedFirst, m_movedEnd) moved, within the box m_movedLow..m_movedHigh of their old and
    // new places. Lets a cut refit only the part of the tree it touched.
    bool m_topologyChanged = true;
    std::size_t m_movedFirst = 0;
    std::size_t m_movedEnd = 0;
    glm::vec3 m_movedLow{0.0f};
    glm::vec3 m_movedHigh{0.0f};
    int m_rebuildCount = 0;
};

} // namespace Engine
