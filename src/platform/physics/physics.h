#pragma once
// Queries against the running physics world, as game code calls them.

#include "platform/core/layers.h"

#include <glm/vec3.hpp>
#include <vector>

namespace Engine {

class Collider;
class Mesh;
class Rigidbody;
class Transform;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f; // from the ray's origin, in world units
    Collider* collider = nullptr;

    // The body on the collider's own object, or nullptr.
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

namespace Physics {

// Longest ray a query traces; longer (or infinite) lengths are cut to it.
inline constexpr float MaxRayDistance = 1.0e6f;

// The nearest collider on a layer in `layerMask` that the ray from `origin` along `direction`
// meets within `maxDistance`. Triggers are hit unless `hitTriggers` is false. A zero or
// non-finite direction, origin or length hits nothing. Without a physics world: an error.
bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask,
             RaycastHit& hit, bool hitTriggers = true);
bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
             float maxDistance = MaxRayDistance, int layerMask = Layers::AllLayers);

// Every enabled collider touching or inside the sphere, on all layers, triggers included; each
// collider once. With `movingOnly`, colliders without a rigid body (the ground, walls) are left
// out before their shapes are tested: a sphere over the play plane's mesh would otherwise test
// every triangle inside it.
std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                     bool movingOnly = false);

// Starts building, off the main thread, the collision tree of `mesh` as it is now: the next mesh
// collider built with the same vertices and triangles takes that tree instead of building it in
// the world's step. For a large surface known before its scene is built. Does nothing without a
// world, when this content is being prepared already, or when the world keeps a surface of the
// same triangles to take back (a reload). The scene's unload drops a tree nothing took.
void PrepareSurface(const Mesh& mesh);

glm::vec3 gravity();
void SetGravity(const glm::vec3& gravity);

} // namespace Physics
} // namespace Engine
