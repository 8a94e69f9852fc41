#pragma once
// Carries the camera: trails the player's car at a fixed offset in the car's frame, turned to
// its heading, closing the same share of the gap every physics step.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

#include <glm/vec3.hpp>

namespace Brimvale::Core::GamePlay {

class PlayerCarSeeker : public Engine::Behaviour {
public:
    glm::vec3 m_bias{0.0f};        // wanted offset from the car: car axes, world units
    float m_speedOfSeeking = 0.0f; // share of the remaining gap per step, used clamped to [0, 1]
    Engine::Ref<Engine::Transform> m_playerTransform; // set by the level manager

    // The level started: follow every physics step until the level ends.
    void StartSeeking();
    // During the level's first second: one step toward the car whatever `seek` says.
    void LookPlayerOnStart();

    void FixedUpdate() override { Seek(); }

private:
    void StopSeeking();
    void Seek();
    void PoseStep();

    Engine::Transform* m_transform = nullptr;
    bool seek = false;
};

} // namespace Brimvale::Core::GamePlay
