#pragma once
// Removes cars that left the play plane, two ways at once. Every physics step it blows up each
// watched car outside a box around the plane (the plane collider's box, 5000 m taller above and
// below): explosion, removal, and a lost level for the player's car. And its object carries a
// trigger volume under the plane: a car entering it is removed at once without explosion, and a
// player-tagged object entering it makes the level lost (end picture 1).
//
// It keeps working after the level's end: cars falling later are still removed.

#include "platform/core/behaviour.h"
#include "platform/core/bounds.h"
#include "platform/core/ref.h"

#include <vector>

namespace Engine {
class Collider;
class Transform;
} // namespace Engine

class LevelOutcome;

namespace Brimvale::Core::GamePlay {

class ZoneOfDeath : public Engine::Behaviour {
public:
    void Start() override;
    void FixedUpdate() override { TryDestroyCars(); }
    void OnTriggerEnter(Engine::Collider& other) override;

    // The cars still watched, and the box they must stay in; for tests and telemetry.
    const std::vector<Engine::Ref<Engine::Transform>>& watchedCars() const {
        return m_carsToDestroyTransforms;
    }
    const Engine::Bounds& gamePlaneBounds() const { return m_gamePlaneBounds; }

private:
    void FindCarsToDestroy();
    void FindGamePlaneBounds();
    void TryDestroyCars();

    std::vector<Engine::Ref<Engine::Transform>> m_carsToDestroyTransforms;
    Engine::Bounds m_gamePlaneBounds;
    Engine::Ref<LevelOutcome> levelManager;
};

} // namespace Brimvale::Core::GamePlay
