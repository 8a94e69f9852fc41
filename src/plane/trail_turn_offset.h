#pragma once
// Lays the car's trail on the inside of a turn: every physics step it moves the trail object
// sideways in the car's frame, toward the side the car turns to, in proportion to the car's
// turn rate. A loop's outline then runs inside the car's own path, so the car that closes a loop
// rides just outside the pit it cuts instead of straddling its rim. Driving straight, the trail
// runs under the car's middle.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <glm/vec3.hpp>

namespace Engine {
class Rigidbody;
}

namespace Brimvale::Core::GamePlay {

class TrailTurnOffset : public Engine::Behaviour {
public:
    // Configured values.
    Engine::Ref<Engine::Rigidbody> car; // the trail's car
    glm::vec3 offsetUnderCar{0.0f};     // the trail's place in the car's frame, driving straight
    float metresPerTurnRate = 0.0f;     // m sideways per rad/s of turning
    float maxMetres = 0.0f;             // m sideways at most

    void FixedUpdate() override;
};

} // namespace Brimvale::Core::GamePlay
