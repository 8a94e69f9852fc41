/*
 * Ends the level by polling a snapshot of the scene. OnEnable takes the plane's box, the player's
 * car and the police list, then starts the routine that tests them. The snapshot must come first,
 * because an empty police list counts as all police dead and would end the level at once. The list
 * is shared state: IsPoliceDead shortens it for the routine here and for outside callers alike.
 */
#include "level/level_state_observer.h"

#include "ai/police.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "plane/game_plane_bounds.h"
#include "platform/core/find.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace Brimvale::Core::GamePlay {

namespace {
// The car interactor, the wheel view updaters, the trail, every police car and the camera
// follower subscribe to OnLevelEnd through the signal.
[[maybe_unused]] const bool kIsTheLevelEndSignal = LevelEndSignal::SetSource(
    [] { return Engine::Ref<LevelEndSignal>(LevelStateObserver::GetInstance()); });

// The box reaches this far above and below the plane's collider (metres, total added height).
constexpr float kVerticalStretch = 1000.0f;
} // namespace

void LevelStateObserver::OnEnable() {
    ClassicBehaviourSingletone::OnEnable();
    CalculateGameBounds();
    FindPlayerComponents();
    FindPoliceTransforms();
    StartRoutine(TryUpdateLevelState());
}

Engine::Routine LevelStateObserver::TryUpdateLevelState() {
    while (true) {
        if (IsPoliceDead() || !IsPlayerAlive() || !IsPlayerOnGamePlane()) {
            DeclareLevelEnd();
            co_return;
        }
        co_await Engine::WaitForSeconds(m_intervalOfObserving);
    }
}

void LevelStateObserver::CalculateGameBounds() {
    m_gamePlaneBounds = GamePlaneBounds(kVerticalStretch);
}

void LevelStateObserver::FindPlayerComponents() {
    // Cleared first, so that enabling the observer again without a player car does not leave it
    // watching the earlier one.
    m_playerTransform.Reset();
    m_playerFourWheelCar.Reset();
    auto* interactor = Engine::FindObjectOfType<UserInput::FourWheelCarInteractor>();
    if (interactor == nullptr || interactor->m_carToInteractWith.IsAbsent()) {
        return; // no player: the first check ends the level
    }
    m_playerTransform =
        Engine::Ref<Engine::Transform>(&interactor->m_carToInteractWith->transform());
    m_playerFourWheelCar =
        Engine::Ref<FourWheelCar>(m_playerTransform->gameObject().GetComponent<FourWheelCar>());
}

void LevelStateObserver::FindPoliceTransforms() {
    m_policeTransforms.clear();
    // The search runs only at enabling, so a police car created later is not counted and does not
    // hold back the win.
    for (AI::Police* police : Engine::FindObjectsOfType<AI::Police>()) {
        m_policeTransforms.emplace_back(&police->transform());
    }
}

bool LevelStateObserver::IsPoliceDead() {
    for (size_t i = 0; i < m_policeTransforms.size();) {
        const Engine::Ref<Engine::Transform>& police = m_policeTransforms[i];
        // Absence is tested first, since a destroyed car has no position to read. Erasing moves
        // the next entry into slot i, so i advances only when an entry is kept: if B of A, B, C is
        // dropped at i = 1, C is tested next at i = 1. The reference police must not be used after
        // the erase.
        if (police.IsAbsent() || !m_gamePlaneBounds.Contains(police->position())) {
            m_policeTransforms.erase(m_policeTransforms.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return m_policeTransforms.empty();
}

bool LevelStateObserver::IsPlayerAlive() {
    return m_playerTransform.IsPresent() && m_playerFourWheelCar.IsPresent() &&
           m_playerFourWheelCar->enabled();
}

bool LevelStateObserver::IsPlayerOnGamePlane() {
    return m_playerTransform.IsPresent() &&
           m_gamePlaneBounds.Contains(m_playerTransform->position());
}

void LevelStateObserver::DeclareLevelEnd() {
    // Raised before the destroy, so the handlers run while the observer is still present.
    OnLevelEnd.Raise();
    Engine::Destroy(*this);
}

} // namespace Brimvale::Core::GamePlay
