#pragma once
// A pit cut as a closed loop cuts it, round a point of the level's plane: the black hole over the
// ring first, then the cut. `announce` runs between the two with the hole and the ring, where
// the trail raises its event.

#include "plane/black_hole.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/game_object.h"
#include "scenes/level/level_scene.h"

#include <cmath>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace Testing {

inline void CutPitAround(const glm::vec3& at, float radius = 9.0f,
                         const std::function<void(Brimvale::Core::GamePlay::BlackHole&,
                                                  const std::vector<glm::vec2>&)>& announce = {}) {
    std::vector<glm::vec2> ring;
    for (int i = 0; i < 24; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 24.0f;
        ring.emplace_back(at.x + radius * std::cos(angle), at.z + radius * std::sin(angle));
    }
    auto& hole =
        Engine::GameObject::Create("Hole").AddComponent<Brimvale::Core::GamePlay::BlackHole>();
    hole.SetupVertices(ring);
    hole.ConfiguratePhysics(Brimvale::Core::Configurations::BlackHolePhysicsInformation(
        Scenes::LevelValues{}.trail.blackHole));
    if (announce) {
        announce(hole, ring);
    }
    Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor::GetInstance()->DestructPlane(ring);
}

} // namespace Testing
