#pragma once
// The geometry the renderer culls with: a view's frustum against world boxes.

#include "platform/core/bounds.h"

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

// Planes as (normal, distance): inside where dot(normal, p) + distance >= 0.
struct Frustum {
    std::array<glm::vec4, 6> planes;

    // From a view-projection, for GL's -1..1 clip volume.
    explicit Frustum(const glm::mat4& viewProj);
    bool Intersects(const Bounds& box) const;
};

bool Finite(const glm::vec3& v);
// The world box around a local box moved by `model`.
Bounds TransformBounds(const Bounds& local, const glm::mat4& model);

} // namespace Engine
