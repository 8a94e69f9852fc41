#include "plane/trail_turn_offset.h"

#include "platform/core/core.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>

namespace Brimvale::Core::GamePlay {

void TrailTurnOffset::FixedUpdate() {
    if (car.IsAbsent()) {
        return;
    }
    // A positive turn rate about up turns the car to its right (+x in its frame).
    const float side =
        std::clamp(car->angularVelocity().y * metresPerTurnRate, -maxMetres, maxMetres);
    transform().SetLocalPosition(offsetUnderCar + glm::vec3(side, 0.0f, 0.0f));
}

} // namespace Brimvale::Core::GamePlay
