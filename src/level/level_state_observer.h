#pragma once
// Decides when play in a level stops. Once a second (the first time as soon as it is enabled) it
// checks, in this order: no police car is left on the play plane, the player's car is no longer
// alive, the player's car has left the play plane. The first that holds ends the level: it
// raises OnLevelEnd once and removes itself, and everything that moves during play shuts down.
//
// It shows nothing: the level manager polls IsPoliceDead every frame for the win, and the police
// and the zone of death report losses to it themselves.
//
// The play plane's box is the plane's mesh collider box, taken once when enabled, 500 m taller
// above and below: a car falling through a hole stops counting 500 m under the plane.

#include "engine_extensions/classic_behaviour_singletone.h"
#include "level_end/level_end_signal.h"
#include "platform/core/bounds.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

#include <vector>

namespace Engine {
class Transform;
}

namespace Brimvale::Core::GamePlay {

class FourWheelCar;

class LevelStateObserver
    : public EngineExtensions::ClassicBehaviourSingletone<LevelStateObserver, LevelEndSignal> {
public:
    // True once every police car counted at set-up is destroyed or outside the box. A police car
    // once dropped is never counted again, even if it comes back inside.
    bool IsPoliceDead();
    // The player's car exists and its behaviour is enabled (an arrest disables it).
    bool IsPlayerAlive();
    // The player's car stands inside the box.
    bool IsPlayerOnGamePlane();

    // Police cars still counted in play (after the last IsPoliceDead); for telemetry.
    int countedPolice() const { return static_cast<int>(m_policeTransforms.size()); }
    const Engine::Bounds& gamePlaneBounds() const { return m_gamePlaneBounds; }

protected:
    void OnEnable() override;

private:
    friend class LevelStateObserverTestAccess;

    Engine::Routine TryUpdateLevelState();
    void CalculateGameBounds();
    void FindPlayerComponents();
    void FindPoliceTransforms();
    // Raises OnLevelEnd to everyone subscribed at that moment, then removes the observer. Its
    // data stay readable through references held to it.
    void DeclareLevelEnd();

    Engine::Bounds m_gamePlaneBounds;
    Engine::Ref<Engine::Transform> m_playerTransform;
    Engine::Ref<FourWheelCar> m_playerFourWheelCar;
    std::vector<Engine::Ref<Engine::Transform>> m_policeTransforms;
    static constexpr float m_intervalOfObserving = 1.0f; // seconds between two checks
};

} // namespace Brimvale::Core::GamePlay
