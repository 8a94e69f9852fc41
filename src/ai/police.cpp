#include "ai/police.h"

#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "level_end/level_end_signal.h"
#include "level_end/level_outcome.h"
#include "plane/zone_of_death.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"

namespace Brimvale::Core::GamePlay::AI {

Police::Police() {
    RegisterRoutine("FollowPlayer", &Police::FollowPlayer);
}

void Police::Start() {
    // By now the level manager has put the chosen car into the interactor.
    if (auto* interactor = Engine::FindObjectOfType<UserInput::FourWheelCarInteractor>();
        interactor != nullptr && interactor->m_carToInteractWith) {
        m_playerTransform =
            Engine::Ref<Engine::Transform>(&interactor->m_carToInteractWith->transform());
    }
    m_fourWheelCarToControl = Engine::Ref<FourWheelCar>(gameObject().GetComponent<FourWheelCar>());
    if (auto observer = LevelEndSignal::GetInstance()) {
        observer->OnLevelEnd.Add(this, &Police::StopFollowingPlayer);
    }
}

glm::vec3 Police::AimPoint() const {
    if (m_playerTransform.IsAbsent()) {
        return transform().position();
    }
    return m_playerTransform->position() +
           m_playerTransform->forward() * m_forwardFollowMultiplayer;
}

Engine::Routine Police::FollowPlayer() {
    co_await Engine::EndOfFrame();
    while (true) {
        if (m_playerTransform.IsAbsent()) {
            StopFollowingPlayer(); // the player's car is gone
            co_return;
        }
        if (m_fourWheelCarToControl) {
            // The car keeps this direction until the next re-check, not the moving player.
            m_fourWheelCarToControl->RotateToPoint(AimPoint());
        }
        co_await Engine::WaitForSeconds(m_intervalOfRecheckingPlayerPosition);
    }
}

void Police::OnTriggerEnter(Engine::Collider& other) {
    if (other.IsDestroyed() || m_playerTransform.IsAbsent()) {
        return;
    }
    Engine::GameObject& touched = other.gameObject();
    if (&touched == &m_playerTransform->gameObject()) {
        ArrestPlayer();
    }
    if (touched.GetComponent<ZoneOfDeath>() != nullptr) {
        LeaveLevelEnd(); // the zone removes the car itself
    }
    if (touched.GetComponent<Police>() != nullptr) {
        LeaveLevelEnd();
        // Blown up at this car's next physics step, not inside the contact: a car destroyed now
        // would vanish before the other police car heard the same contact, and only one of the
        // two would explode. Each handles the contact for itself, so both do.
        m_destructAtNextStep = true;
    }
}

void Police::FixedUpdate() {
    if (m_destructAtNextStep && m_fourWheelCarToControl) {
        m_destructAtNextStep = false;
        m_fourWheelCarToControl->DestructHull();
    }
}

void Police::ArrestPlayer() {
    if (m_playerTransform.IsPresent()) {
        if (auto* car = m_playerTransform->gameObject().GetComponent<FourWheelCar>()) {
            car->Stop();
            car->SetEnabled(false);
        }
    }
    StopFollowingPlayer();
    if (auto* manager = Engine::FindObjectOfType<LevelOutcome>()) {
        manager->WinLose(false, LevelOutcome::kBustedPicture);
    }
}

void Police::LeaveLevelEnd() {
    if (auto observer = LevelEndSignal::GetInstance()) {
        observer->OnLevelEnd.Remove(this, &Police::StopFollowingPlayer);
    }
}

void Police::StopFollowingPlayer() {
    LeaveLevelEnd(); // after the level's end the observer is gone and this does nothing
    if (m_playerFollowingRoutine) {
        StopRoutine(m_playerFollowingRoutine);
        m_playerFollowingRoutine = {};
    }
    if (m_fourWheelCarToControl) {
        m_fourWheelCarToControl->Stop();
    }
}

void Police::OnDestroy() {
    StopFollowingPlayer();
}

void Police::OnValidate() {
    if (!(m_forwardFollowMultiplayer >= 0.0f)) {
        m_forwardFollowMultiplayer = 0.0f; // NaN too
    }
}

} // namespace Brimvale::Core::GamePlay::AI
