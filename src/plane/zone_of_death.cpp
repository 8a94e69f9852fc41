/*
 * Watches the cars found at the start and drops each from the list once it is outside the box or
 * gone, blowing up those that still exist. Start has to come first, since it fills the list and
 * the box the fixed-step check reads and the level reference the trigger uses. The trigger leaves
 * the list alone; the check later drops entries whose car is no longer present, with no explosion.
 */
#include "plane/zone_of_death.h"

#include "car/four_wheel_car.h"
#include "level_end/level_outcome.h"
#include "plane/game_plane_bounds.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"

namespace Brimvale::Core::GamePlay {

namespace {
// Metres added to the box's height: 5000 above and 5000 below the plane's collider.
constexpr float kVerticalStretch = 10000.0f;
} // namespace

void ZoneOfDeath::Start() {
    FindCarsToDestroy();
    FindGamePlaneBounds();
    levelManager = Engine::Ref<LevelOutcome>(Engine::FindObjectOfType<LevelOutcome>());
}

void ZoneOfDeath::FindCarsToDestroy() {
    // Made once: the chosen player car and the police; the cars the level manager deactivated
    // are not found.
    m_carsToDestroyTransforms.clear();
    for (FourWheelCar* car : Engine::FindObjectsOfType<FourWheelCar>()) {
        m_carsToDestroyTransforms.emplace_back(&car->transform());
    }
}

void ZoneOfDeath::FindGamePlaneBounds() {
    m_gamePlaneBounds = GamePlaneBounds(kVerticalStretch);
}

void ZoneOfDeath::TryDestroyCars() {
    for (size_t i = 0; i < m_carsToDestroyTransforms.size();) {
        // A copy, because the erase below would invalidate a reference into the vector.
        const Engine::Ref<Engine::Transform> car = m_carsToDestroyTransforms[i];
        if (car.IsPresent() && m_gamePlaneBounds.Contains(car->position())) {
            ++i;
            continue;
        }
        // Erased before the explosion, so a car is blown up once. `i` stays put: erasing entry 1
        // of 3 moves the last one to 1.
        m_carsToDestroyTransforms.erase(m_carsToDestroyTransforms.begin() +
                                        static_cast<std::ptrdiff_t>(i));
        if (car.IsPresent()) {
            if (auto* driver = car->gameObject().GetComponent<FourWheelCar>()) {
                driver->DestructHull();
            }
        }
    }
}

void ZoneOfDeath::OnTriggerEnter(Engine::Collider& other) {
    if (other.IsDestroyed()) {
        return;
    }
    Engine::GameObject& entered = other.gameObject();
    if (entered.CompareTag("Player") || entered.CompareTag("PlayerMain")) {
        if (levelManager) {
            levelManager->WinLose(false, LevelOutcome::kWreckedPicture);
        }
    }
    if (entered.GetComponent<FourWheelCar>() != nullptr) {
        Engine::Destroy(entered); // no explosion: it fell out of sight
    }
}

} // namespace Brimvale::Core::GamePlay
