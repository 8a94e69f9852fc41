// A car's end: the explosion, the removal, and the lost level when it is the player's.

#include "car/four_wheel_car.h"
#include "level_end/level_outcome.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/transform.h"

namespace Brimvale::Core::GamePlay {

void FourWheelCar::FindLevelManager() {
    levelManager = Engine::Ref<LevelOutcome>(Engine::FindObjectOfType<LevelOutcome>());
}

void FourWheelCar::DestructHull() {
    if (IsDestroyed()) {
        return; // a second report in the same step (zone and police) must not explode twice
    }
    if (gameObject().CompareTag("PlayerMain")) {
        if (levelManager) {
            levelManager->WinLose(false, LevelOutcome::kWreckedPicture);
        } else {
            Engine::Log::Error("The player's car " + name() +
                               " was destroyed without a level manager to tell");
        }
    }
    if (m_destructParticles != nullptr) {
        Engine::Instantiate(*m_destructParticles, Own().position(),
                            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        Engine::Log::Error("The car " + name() + " has no explosion to leave behind");
    }
    Engine::Destroy(gameObject());
}

} // namespace Brimvale::Core::GamePlay
