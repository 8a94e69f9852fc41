#pragma once
// The rigid-body world: one per runtime, stepped once per fixed step (0.02 s) inside the frame
// order. Bullet is its engine; no Bullet type leaves the .cpp files.
//
// One fixed step, as the runtime runs it:
//   behaviours' FixedUpdate    - game code moves transforms, adds forces, sets wheel torques
//   PhysicsStep                - colliders, bodies and shapes added, removed or rescaled since
//                                the last step are brought in; moved transforms of static and
//                                kinematic objects synced in; wheel forces; one Bullet step;
//                                poses of dynamic bodies written back to their transforms;
//                                trigger pairs that began are queued
//   AfterPhysicsStep           - the queued trigger contacts go to OnTriggerEnter
//   SafePoint / SceneUnloaded  - Bullet objects no longer used are freed here, never earlier

#include "platform/core/system.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace Engine {

class Collider;
struct RaycastHit;

namespace PhysicsDetail {
struct World;
}

class PhysicsWorld final : public System {
public:
    // One at a time. Registered with the runtime as a system by its owner (RunSystems), in the
    // run's order of systems.
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the running game, or nullptr when none was made.
    static PhysicsWorld* Current();

    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& gravity);

    // Queries behind Engine::Physics; they see every change made since the last step.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 int layerMask, RaycastHit& hit, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, bool movingOnly);

    // Figures for tests, benchmarks and --stats.
    int bodyCount() const; // rigid bodies in the simulation
    int collisionObjectCount() const;
    int pendingFreeCount() const; // records waiting for the safe point
    // Times a body was found with a non-finite pose or velocity after a step and was put back
    // to its last finite state. Stays 0 unless something is badly wrong.
    std::int64_t nonFiniteResets() const;

    void PhysicsStep(float fixedDeltaTime) override;
    void AfterPhysicsStep() override;
    void SafePoint() override;
    void SceneUnloaded(Scene& scene) override;

    PhysicsDetail::World& detail() { return *m_world; }

private:
    std::unique_ptr<PhysicsDetail::World> m_world;
    static PhysicsWorld* s_current;
};

} // namespace Engine
