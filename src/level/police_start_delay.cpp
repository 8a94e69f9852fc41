/*
 * Compares the level clock with the wait on each physics step, then makes one pass over the
 * objects tagged Cop; m_released turns later steps into early returns.
 */
#include "level/police_start_delay.h"

#include "ai/police.h"
#include "car/four_wheel_car.h"
#include "level/level_manager.h"
#include "platform/core/core.h"

namespace Brimvale::Core::GamePlay {

void PoliceStartDelay::FixedUpdate() {
    if (m_released || levelManager.IsAbsent() || !levelManager->GameStarted) {
        return;
    }
    if (levelManager->Gameover) {
        m_released = true;
        return;
    }
    if (Engine::Time::time() - levelManager->startTime() < static_cast<double>(seconds)) {
        return;
    }
    m_released = true;
    for (Engine::GameObject* cop : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        auto* car = cop->GetComponent<FourWheelCar>();
        // A car that is disabled at this moment is passed over for good, because the pass is not
        // repeated.
        if (car != nullptr && car->isActiveAndEnabled() && cop->GetComponent<AI::Police>()) {
            car->m_permanentTorque = permanentTorque;
            car->StartRoutine("Accelerate");
        }
    }
}

} // namespace Brimvale::Core::GamePlay
