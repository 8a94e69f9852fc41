#pragma once
// Follows exactly one finger at a time and turns its life into three events: a new touch, a
// move of it, its end. The only game code that reads raw touches.

#include "engine_extensions/classic_behaviour_singletone.h"
#include "platform/core/event.h"
#include "platform/input/touch.h"

#include <cstdint>
#include <functional>

namespace Brimvale::Core::UserInput {

class OneTouchObserver : public EngineExtensions::ClassicBehaviourSingletone<OneTouchObserver> {
public:
    Engine::Event<> OnTouchEnd;               // the observed touch ended, or observing stopped
    Engine::Event<Engine::Touch> OnNewTouch;  // a touch became the observed one
    Engine::Event<Engine::Touch> OnTouchMove; // the observed touch moved this frame

    // Stops observing until the behaviour is enabled again, and says so with OnTouchEnd.
    void StopRegistratingTouches();

protected:
    void OnEnable() override;

private:
    void Update() override;

    void TryChangeObservableTouch(); // waiting
    void TryObserveTouch();          // observing
    bool IsNewTouchAvailable(Engine::Touch& firstNewTouch) const;
    bool IsTouchWithRequestedFingerIDAvailable(std::int32_t requestedFingerID,
                                               Engine::Touch& touchWithRequestedFingerID) const;
    void ChangeObservableTouch(const Engine::Touch& newObservableTouch);
    void HandleTouchMoving(const Engine::Touch& movedTouch);
    void EndObservingTouch();

    std::function<void()> m_state; // the step of the current state; empty when stopped
    std::int32_t m_currentObservableTouchFingerID = -1;
};

} // namespace Brimvale::Core::UserInput
