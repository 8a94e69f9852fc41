#pragma once
// The player's steering: a horizontal finger drag becomes a sideways steering input for one car.
// Lifting the finger straightens the wheels. At the end of the level it lets go of the touch
// events, brakes the car and removes itself. It is also the level's record of which car is the
// player's: the level state observer and every police car read m_carToInteractWith.
//
// Input = gain * (finger x - x where it first touched) / screen width; a drag to the right is
// positive. Re-sent to the car every physics step, so a finger held still away from where it
// began keeps the car turning.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/input/touch.h"

#include <memory>

namespace Engine {
class Transform;
}

namespace Brimvale::Core::GamePlay {
class FourWheelCar;
}

namespace Brimvale::Core::UserInput {

class FourWheelCarInteractor : public Engine::Behaviour {
public:
    FourWheelCarInteractor() = default;
    FourWheelCarInteractor(const FourWheelCarInteractor&) = default;
    std::unique_ptr<Engine::Component> Clone() const override;

    // The player's car; the level manager writes it when the level scene is created.
    Engine::Ref<GamePlay::FourWheelCar> m_carToInteractWith;
    // Configured values, set by the scene builder as an editor would (OnValidate follows).
    float m_intensityOfCarInteracting = 0.0f; // gain from drag to input; never negative
    float m_weaknessOfCarInteracting = 0.0f;  // forward weight: the larger, the gentler

    // The current transform of m_carToInteractWith (absent when the car is).
    Engine::Ref<Engine::Transform> AttachedFourWheelCarTransform() const;

    void Awake() override;
    void FixedUpdate() override;
    void OnValidate() override;

private:
    void UpdateStartOfControlTouch(Engine::Touch touch);
    void InteractWithCar(Engine::Touch touch);
    void MakeCarGoForward();
    void StopInteracting();
    void RotateCar();

    Engine::Ref<Engine::Transform> m_carToInteractWithTransform; // as it was at creation
    Engine::Touch m_startOfControlTouch;
    float m_directionOfCarMoving = 0.0f;
};

} // namespace Brimvale::Core::UserInput
