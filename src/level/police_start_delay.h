#pragma once
// Holds the police back for a moment after the start click, so a new player sees where they are
// before they move: a police car that spawned beside the player's car would otherwise drive into
// it while the player still reads the screen. The level manager starts every police car as
// usual; their cars, configured without torque, stand and turn their wheels toward the player
// until `seconds` after the start, when this gives each car its torque and starts the car's own
// start routine again (with the car's start burst, if it has one).
//
// Nothing happens once the level is decided, nor to a police car that was stopped meanwhile.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class LevelManager;

namespace Brimvale::Core::GamePlay {

class PoliceStartDelay : public Engine::Behaviour {
public:
    // Configured values.
    Engine::Ref<LevelManager> levelManager;
    float seconds = 0.0f;         // after the start click
    float permanentTorque = 0.0f; // N*m per motor wheel the police drive with after the wait

    void FixedUpdate() override;

private:
    bool m_released = false;
};

} // namespace Brimvale::Core::GamePlay
