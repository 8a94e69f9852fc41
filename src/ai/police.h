#pragma once
// The pursuit brain of one police car, on the car's own object. Once the level starts it re-aims
// its car, every m_intervalOfRecheckingPlayerPosition seconds, at a point
// m_forwardFollowMultiplayer metres ahead of the player's car; between re-checks the car keeps the
// direction it took. Contacts: touching the player's car arrests it (a lost level, end picture 2),
// touching another police car blows this one up, touching the zone of death only unhooks it from
// the level end.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

#include <glm/vec3.hpp>

namespace Engine {
class Collider;
class Transform;
} // namespace Engine

namespace Brimvale::Core::GamePlay {
class FourWheelCar;
}

namespace Brimvale::Core::GamePlay::AI {

class Police : public Engine::Behaviour {
public:
    Police();

    // Configured values, set by the scene builder as an editor would (OnValidate follows).
    float m_intervalOfRecheckingPlayerPosition = 0.0f; // seconds between two re-aims
    float m_forwardFollowMultiplayer = 0.0f;           // metres ahead of the player; never < 0

    // The running pursuit; the level manager keeps the handle here when it starts
    // "FollowPlayer" by name, so the stop can end it.
    Engine::RoutineHandle m_playerFollowingRoutine;

    // The point the next re-aim steers at: the player's position plus its forward vector times
    // m_forwardFollowMultiplayer.
    glm::vec3 AimPoint() const;

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnDestroy() override;
    void OnValidate() override;

private:
    Engine::Routine FollowPlayer();
    // Safe to run any number of times: leaves OnLevelEnd, ends the pursuit, brakes the car.
    void StopFollowingPlayer();
    void ArrestPlayer();
    void LeaveLevelEnd();

    Engine::Ref<FourWheelCar> m_fourWheelCarToControl;
    Engine::Ref<Engine::Transform> m_playerTransform;
    bool m_destructAtNextStep = false; // touched another police car
};

} // namespace Brimvale::Core::GamePlay::AI
