#pragma once
// Small helpers the physics layer's files share. Private to the layer.

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstddef>
#include <glm/vec3.hpp>

namespace Engine::PhysicsDetail {

inline constexpr float kMinShapeExtent =
    1.0e-3f; // metres: a shape shrunk to nothing keeps this much
inline constexpr float kMaxLinearSpeed =
    1.0e5f; // m/s: far beyond any game speed, well inside float
inline constexpr int kBroadphaseAll = btBroadphaseProxy::AllFilter;
// Mesh surfaces this large (the play plane) are kept for the next load of their scene: their
// tree takes tens of milliseconds to build.
inline constexpr std::size_t kSpareSurfaceTriangles = 10000;

inline bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
inline bool Finite(const btQuaternion& q) {
    return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}

inline glm::vec3 Abs(const glm::vec3& v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

inline glm::vec3 SafeScale(const glm::vec3& scale) {
    glm::vec3 result = scale;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(result[i])) {
            result[i] = 1.0f;
        }
    }
    return result;
}

} // namespace Engine::PhysicsDetail
