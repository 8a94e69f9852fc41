/*
 * Moves its object toward a pose fixed in the player's car's frame, once per FixedUpdate while
 * seeking. StartSeeking caches the transform and subscribes to the level's end, which calls
 * StopSeeking to unsubscribe and destroy the component. LookPlayerOnStart caches the transform
 * itself, so it works before StartSeeking.
 */
#include "camera/player_car_seeker.h"

#include "level_end/level_end_signal.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

#include <glm/gtc/quaternion.hpp>

namespace Brimvale::Core::GamePlay {

void PlayerCarSeeker::StartSeeking() {
    m_transform = &transform();
    if (auto observer = LevelEndSignal::GetInstance()) {
        observer->OnLevelEnd.Add(this, &PlayerCarSeeker::StopSeeking);
    }
    seek = true;
}

void PlayerCarSeeker::StopSeeking() {
    if (auto observer = LevelEndSignal::GetInstance()) {
        observer->OnLevelEnd.Remove(this, &PlayerCarSeeker::StopSeeking);
    }
    seek = false;
    Engine::Destroy(*this); // the object stays in its last pose
}

void PlayerCarSeeker::LookPlayerOnStart() {
    if (m_playerTransform.IsAbsent()) {
        return;
    }
    m_transform = &transform();
    PoseStep();
}

void PlayerCarSeeker::Seek() {
    if (seek && m_playerTransform.IsPresent()) {
        PoseStep();
    }
}

void PlayerCarSeeker::PoseStep() {
    Engine::Transform& self = *m_transform;
    Engine::Transform& car = *m_playerTransform;
    // Saved before the reparenting below, which overwrites the pose the blend has to start from.
    const glm::vec3 startPosition = self.position();
    const glm::quat startRotation = self.rotation();

    // The wanted pose: the bias in the car's frame, heading zeroed relative to the car.
    self.SetParent(&car, true);
    const glm::vec3 local = self.localEulerAngles();
    self.SetLocalEulerAngles({local.x, 0.0f, local.z});
    const glm::vec3 scale = car.lossyScale();
    // Dividing by the car's mean scale keeps the offset in world units: at scale 2 the local
    // offset is half of m_bias.
    self.SetLocalPosition(m_bias * 3.0f / (scale.x + scale.y + scale.z));
    self.SetParent(nullptr, true);
    const glm::vec3 wantedPosition = self.position();
    const glm::quat wantedRotation = self.rotation();

    // A share of 0.1 moves a camera 10 m away by 1 m; at 1 it snaps to the wanted pose.
    const float share = Engine::Math::Clamp01(m_speedOfSeeking);
    self.SetPosition(startPosition + (wantedPosition - startPosition) * share);
    self.SetRotation(glm::slerp(startRotation, wantedRotation, share));
}

} // namespace Brimvale::Core::GamePlay
