/*
 * Turns touch events into steering calls on one car. A new touch sets the origin, each move
 * computes a steering value from it and applies it at once, and FixedUpdate applies the kept value
 * again until the end of the touch zeroes it. StopInteracting is the way out, reached from the
 * level end signal or from a steering call that finds the car absent.
 */
#include "input/four_wheel_car_interactor.h"

#include "car/four_wheel_car.h"
#include "input/one_touch_observer.h"
#include "level_end/level_end_signal.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"

#include <cmath>

namespace Brimvale::Core::UserInput {

using GamePlay::LevelEndSignal;

std::unique_ptr<Engine::Component> FourWheelCarInteractor::Clone() const {
    return std::make_unique<FourWheelCarInteractor>(*this);
}

Engine::Ref<Engine::Transform> FourWheelCarInteractor::AttachedFourWheelCarTransform() const {
    if (m_carToInteractWith.IsAbsent()) {
        return {};
    }
    return Engine::Ref<Engine::Transform>(&m_carToInteractWith->transform());
}

void FourWheelCarInteractor::Awake() {
    m_carToInteractWithTransform = AttachedFourWheelCarTransform();
    if (const Engine::Ref<OneTouchObserver> touches = OneTouchObserver::GetInstance()) {
        touches->OnNewTouch.Add(this, &FourWheelCarInteractor::UpdateStartOfControlTouch);
        touches->OnTouchMove.Add(this, &FourWheelCarInteractor::InteractWithCar);
        touches->OnTouchEnd.Add(this, &FourWheelCarInteractor::MakeCarGoForward);
    }
    if (const Engine::Ref<LevelEndSignal> level = LevelEndSignal::GetInstance()) {
        level->OnLevelEnd.Add(this, &FourWheelCarInteractor::StopInteracting);
    }
}

void FourWheelCarInteractor::UpdateStartOfControlTouch(Engine::Touch touch) {
    // All later moves of this finger are measured from where it first touched.
    m_startOfControlTouch = touch;
}

void FourWheelCarInteractor::InteractWithCar(Engine::Touch touch) {
    // Dividing by the screen width makes the same fraction of the screen steer alike at any
    // resolution. With a gain of 2 on a screen 1000 wide, a finger that went from 300 to 550 gives
    // 2 * (250 / 1000) = 0.5.
    const float drag = touch.position.x - m_startOfControlTouch.position.x;
    m_directionOfCarMoving =
        m_intensityOfCarInteracting * (drag / static_cast<float>(Engine::Screen::width()));
    RotateCar();
}

void FourWheelCarInteractor::FixedUpdate() {
    RotateCar();
}

void FourWheelCarInteractor::RotateCar() {
    if (m_carToInteractWith.IsAbsent()) {
        StopInteracting(); // the car is gone: nothing to steer, nothing to brake
        return;
    }
    m_carToInteractWith->RotateInRightLeftDirection(m_directionOfCarMoving,
                                                    m_weaknessOfCarInteracting);
}

void FourWheelCarInteractor::MakeCarGoForward() {
    // Without this reset the next FixedUpdate would send the old drag again and undo GoForward.
    m_directionOfCarMoving = 0.0f;
    // A car destroyed since the last step is left alone; the next step stops this interactor.
    if (m_carToInteractWith.IsPresent()) {
        m_carToInteractWith->GoForward();
    }
}

void FourWheelCarInteractor::StopInteracting() {
    // Touch moves, physics steps and the level end signal can all lead here; without this test a
    // second call would brake the car and destroy this component again.
    if (IsDestroyed()) {
        return; // stopped already
    }
    if (const Engine::Ref<OneTouchObserver> touches = OneTouchObserver::GetInstance()) {
        touches->OnTouchMove.Remove(this, &FourWheelCarInteractor::InteractWithCar);
        touches->OnTouchEnd.Remove(this, &FourWheelCarInteractor::MakeCarGoForward);
        touches->OnNewTouch.Remove(this, &FourWheelCarInteractor::UpdateStartOfControlTouch);
    }
    if (m_carToInteractWith.IsPresent()) {
        m_carToInteractWith->Stop();
    }
    // The subscription to OnLevelEnd stays; a destroyed subscriber is never called.
    Engine::Destroy(*this);
}

void FourWheelCarInteractor::OnValidate() {
    // NaN compares false with every number, so the test for a negative value alone would let it
    // through into each steering value.
    if (m_intensityOfCarInteracting < 0.0f || std::isnan(m_intensityOfCarInteracting)) {
        m_intensityOfCarInteracting = 0.0f;
    }
}

} // namespace Brimvale::Core::UserInput
